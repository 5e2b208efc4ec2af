#include "engine/ogg/ogg_header_fit.h"

#include <algorithm>
#include <optional>
#include <span>

namespace tagsmith::engine {
namespace {

constexpr uint64_t kMaxSegments = 255;

// `lacing` values on the pages of `old`, each taking its old count where
// the pages after it can still hold the rest and get one value each.
std::optional<std::vector<size_t>> cuts_following(uint64_t lacing,
                                                  std::span<const OggPageRecord> old) {
  const uint64_t pages = old.size();
  if (pages == 0 || lacing < pages || lacing > kMaxSegments * pages) return std::nullopt;
  std::vector<size_t> cuts;
  cuts.reserve(old.size());
  uint64_t left = lacing;
  for (size_t i = 0; i + 1 < old.size(); ++i) {
    const uint64_t after = pages - 1 - i;
    uint64_t count = std::clamp<uint64_t>(old[i].segments.size(), 1, kMaxSegments);
    count = std::min(count, left - after);
    count = std::max(count, left > kMaxSegments * after ? left - kMaxSegments * after : 1);
    cuts.push_back(static_cast<size_t>(count));
    left -= count;
  }
  cuts.push_back(static_cast<size_t>(left));
  return cuts;
}

}  // namespace

void fit_header_layout(OggHeaderInput& input, const std::vector<OggPageRecord>& old_pages,
                       uint64_t max_packet) {
  OggHeaderPacket& comment = input.packets.front();
  const uint64_t content = comment.bytes.size();
  const uint64_t max_padding = max_packet > content ? max_packet - content : 0;
  const uint64_t stored = std::min<uint64_t>(comment.padding_source.size(), max_padding);
  const uint64_t max_fit = std::min(max_padding, std::max(stored, kMaxOggFitPadding));
  uint64_t old_bytes = 0;
  for (const OggPageRecord& page : old_pages) old_bytes += page.size;

  // The pages of the comment packet and those after it, if the old ones are
  // kept: after the identification packet's and before the rest's.
  const uint64_t identification_pages = (input.identification.size() / 255 + 1 + 254) / 255;
  const uint64_t rest_pages = input.rest_segments.empty() ? 0 : 1;
  std::span<const OggPageRecord> kept;
  if (old_pages.size() > identification_pages + rest_pages) {
    kept = std::span(old_pages).subspan(identification_pages,
                                        old_pages.size() - identification_pages - rest_pages);
  }
  const auto natural_shape = [&](uint64_t padding) {
    comment.padding = padding;
    input.segments_per_page.clear();
    return header_shape(input);
  };
  const auto keep_pages_with = [&](uint64_t padding) {
    comment.padding = padding;
    auto cuts = cuts_following(header_lacing(input.packets), kept);
    if (!cuts) return false;
    input.segments_per_page = std::move(*cuts);
    return true;
  };

  if (!kept.empty()) {
    // With the page count fixed, each byte of padding lengthens the pages
    // by one or two bytes: the first padding that reaches the old length is
    // the only one that can match it.
    const auto kept_bytes = [&](uint64_t padding) {
      const OggHeaderShape shape = natural_shape(padding);
      return shape.bytes - shape.pages * OggPage::kHeaderSize +
             old_pages.size() * OggPage::kHeaderSize;
    };
    uint64_t low = 0;
    uint64_t high = std::min(old_bytes, max_fit);
    while (low < high) {
      const uint64_t middle = low + (high - low) / 2;
      if (kept_bytes(middle) >= old_bytes) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    if (kept_bytes(low) == old_bytes && keep_pages_with(low)) return;
  }
  const uint64_t bare_pages = natural_shape(0).pages;
  if (natural_shape(stored).pages != bare_pages) natural_shape(0);
}

}  // namespace tagsmith::engine
