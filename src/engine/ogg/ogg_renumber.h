// Renumbering the pages of a logical stream that follow its header pages,
// for a save that changes how many header pages there are.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/edit/edit_plan.h"
#include "engine/error.h"
#include "engine/io/byte_stream.h"

namespace tagsmith::engine {

// Candidate pages checked while looking for the next page behind damage,
// counted by their length: past this the search gives up.
inline constexpr uint64_t kMaxOggResyncBytes = uint64_t{16} << 20;

// From `start` on, every page of the stream `serial` gets `delta` added to
// its sequence number (modulo 2^32) and its checksum updated for that change
// alone (ogg_crc_zeros: the page is not read again, and a page whose
// checksum was wrong stays wrong by the same bits): one splice of the 8
// bytes of the sequence number and the checksum per page, appended to
// `splices`, which is all a plan holds per page (about 80 bytes with the
// vector's own). Granule positions and every other byte stay as they are;
// pages of other streams are passed over untouched.
//
// The walk ends at the end of the data (`size` bytes), at a page cut short
// by it, after the stream's last page (the end-of-stream flag) and at a page
// of the stream that begins a stream (a later link of a chain that uses the
// serial number again). Where the bytes are no page, it looks for the next
// page with a right checksum, as a decoder does, and stops when there is none
// or when kMaxOggResyncBytes of candidates did not check.
Result<void> renumber_later_pages(ByteStream& source, uint64_t start, uint64_t size,
                                  uint32_t serial, uint32_t delta, std::vector<Splice>& splices);

}  // namespace tagsmith::engine
