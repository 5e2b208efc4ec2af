#include "engine/vorbis/vorbis_comments.h"
