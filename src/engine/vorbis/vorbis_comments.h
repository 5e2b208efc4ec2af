// Vorbis comments: the primary tag of FLAC, Ogg Vorbis, Opus and Speex.
#pragma once

namespace tagsmith::engine {}  // namespace tagsmith::engine
