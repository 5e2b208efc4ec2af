// How a save cuts the new header pages and how much padding the comment
// packet gets, so that it writes as little as it can:
//
// 1. When padding of at most kMaxOggFitPadding bytes (or as much as was
//    stored, if that is more) makes the new pages exactly as long as the
//    old ones, on as many pages, the old pages are kept: each new page has
//    the lacing values its old page had as far as the new packets allow.
//    Then only the header pages are written and nothing after them moves.
// 2. Otherwise the encoders' layout of 255 lacing values a page, with the
//    padding as stored unless that costs a page; the data after the pages
//    moves, and when the number of pages changes, the later pages are
//    renumbered. So a tag that shrank by much shrinks the file.
//
// The padding never takes the comment packet past `max_packet` bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ogg/ogg_header_pages.h"
#include "engine/ogg/ogg_packets.h"

namespace tagsmith::engine {

inline constexpr uint64_t kMaxOggFitPadding = uint64_t{64} << 10;

// Sets input.segments_per_page and the padding of the first packet (the
// comment packet, whose padding_source holds the padding stored) for the
// pages that replace `old_pages`.
void fit_header_layout(OggHeaderInput& input, const std::vector<OggPageRecord>& old_pages,
                       uint64_t max_packet);

}  // namespace tagsmith::engine
