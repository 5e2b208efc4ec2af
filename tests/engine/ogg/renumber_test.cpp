// Renumbering the pages after the header pages: which pages get new numbers,
// that their checksums follow, and that every other byte stays.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "engine/edit/apply_plan.h"
#include "engine/io/memory_stream.h"
#include "engine/ogg/ogg_renumber.h"
#include "ogg/ogg_builder.h"
#include "ogg/ogg_structure.h"
#include "support/counting_stream.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

// The serial number handed to renumber_later_pages; pages with kOther must come through unchanged.
constexpr uint32_t kOurs = 0x1234;
constexpr uint32_t kOther = 0x7777;
constexpr uint8_t kEnds = 0x04;

// Builds the parts of a page whose body holds one packet end. The granule position follows from
// the sequence number, 3000 for page 2.
PageParts page(uint32_t serial, uint32_t sequence, uint8_t type = 0, size_t body = 300) {
  PageParts parts{type, serial, sequence, 1000u * (sequence + 1), {}, Bytes(body, 0x5A)};
  // Ends with a value below 255, adding a 0 where needed: 300 gives 255, 45 and 510 gives 255,
  // 255, 0. A page has room for 255 values, so the body may be at most 65024 bytes.
  for (size_t left = body;; left -= 255) {
    parts.lacing.push_back(static_cast<uint8_t>(std::min<size_t>(left, 255)));
    if (left < 255) break;
  }
  return parts;
}

// A piece of the data: a page, bytes that are no page, or a page whose
// checksum is wrong.
struct Piece {
  std::variant<PageParts, Bytes> content;
  // What the test expects of the piece: new sequence number and checksum if true, the same bytes
  // if false.
  bool renumbered = false;
  bool bad_checksum = false;
};

// The bad_checksum flag has no effect on a piece of plain bytes. On a page, the XOR with a nonzero
// value is certain to change the first checksum byte.
Bytes piece_bytes(const Piece& piece) {
  if (const auto* junk = std::get_if<Bytes>(&piece.content)) return *junk;
  Bytes out = page_bytes(std::get<PageParts>(piece.content));
  if (piece.bad_checksum) out[22] ^= 0x5A;
  return out;
}

// Takes the page by value, so clearing the checksum field leaves the caller's bytes alone.
uint32_t checksum_of(Bytes page) {
  std::fill(page.begin() + 22, page.begin() + 26, 0);
  return ogg_crc(page);
}

struct RenumberCase {
  std::string name;
  std::vector<Piece> pieces;
  // Added modulo 2^32, which lets a large value stand for a step down.
  uint32_t delta = 3;
};

TEST(OggRenumber, EveryLaterPageOfTheStreamAndNoOtherBytesChange) {
  // After the pattern come 60 zero bytes, so the would-be header has serial number 0, not kOurs.
  Bytes fake_page = bytes_of("OggS");  // a capture pattern in the damage
  append(fake_page, Bytes(60, 0));
  // The header is whole, but the body ends 10 bytes before the length its lacing gives.
  Bytes cut = page_bytes(page(kOurs, 2));
  cut.resize(cut.size() - 10);

  // The delta 0xFFFFFFFE acts as -2: pages 2 and 3 become 0 and 1. In that case the second body
  // has 70000 % 65025 = 4975 bytes.
  const std::vector<RenumberCase> cases{
      {"every page of the stream",
       {{page(kOurs, 2), true}, {page(kOurs, 3), true}, {page(kOurs, 4, kEnds), true}}},
      {"fewer pages before them",
       {{page(kOurs, 2), true}, {page(kOurs, 3, 0, 70000 % 65025), true}},
       0xFFFFFFFEu},
      {"other streams are passed over",
       {{page(kOurs, 2), true},
        {page(kOther, 5)},
        {page(kOurs, 3), true},
        {page(kOther, 6, kEnds)},
        {page(kOurs, 4, kEnds), true}}},
      {"the end of the stream ends the walk",
       {{page(kOurs, 2), true}, {page(kOurs, 3, kEnds), true}, {page(kOurs, 4)}}},
      {"a later link of a chain with the same serial number",
       {{page(kOurs, 2), true}, {page(kOurs, 0, kBeginsStream)}, {page(kOurs, 1)}}},
      {"a wrong checksum stays wrong by the same bits",
       {{page(kOurs, 2), true}, {page(kOurs, 3), true, true}, {page(kOurs, 4), true}}},
      {"damage between pages",
       {{page(kOurs, 2), true}, {Bytes(100, 0x33)}, {page(kOurs, 3), true}}},
      {"a capture pattern in the damage",
       {{page(kOurs, 2), true}, {fake_page}, {page(kOurs, 3), true}}},
      {"a page cut short by the end", {{page(kOurs, 2), true}, {cut}}},
      {"damage at the end", {{page(kOurs, 2), true}, {Bytes(30, 0)}}},
  };
  for (const RenumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file;
    std::vector<size_t> offsets;
    for (const Piece& piece : c.pieces) {
      // The old offsets also find the pieces in the saved bytes, because the size is asserted to
      // be unchanged.
      offsets.push_back(file.size());
      append(file, piece_bytes(piece));
    }
    SpanStream source(file);
    // The plan starts without splices; the walk adds them to the plan's own list, which is then
    // applied.
    EditPlan plan{file.size(), {}};
    auto renumbered = renumber_later_pages(source, 0, file.size(), kOurs, c.delta, plan.splices);
    ASSERT_TRUE(renumbered) << renumbered.error().text();
    const Bytes saved = apply_plan_to_bytes(file, plan).value();
    ASSERT_EQ(saved.size(), file.size());

    for (size_t i = 0; i < c.pieces.size(); ++i) {
      const Piece& piece = c.pieces[i];
      const Bytes old = piece_bytes(piece);
      const Bytes now(saved.begin() + static_cast<std::ptrdiff_t>(offsets[i]),
                      saved.begin() + static_cast<std::ptrdiff_t>(offsets[i] + old.size()));
      if (!piece.renumbered) {
        EXPECT_EQ(now, old) << "piece " << i;
        continue;
      }
      Bytes expected = old;
      const uint32_t sequence = le32(old, 18) + c.delta;
      for (size_t b = 0; b < 4; ++b) expected[18 + b] = static_cast<uint8_t>(sequence >> (8 * b));
      // For a page that was right, the XOR of stored and computed checksum is 0 and the plain new
      // checksum is expected. For the spoiled page it is 0x5A in the lowest byte, and the new
      // checksum must be off by just that.
      const uint32_t checksum =
          checksum_of(expected) ^ (le32(old, 22) ^ checksum_of(old));  // the old error kept
      for (size_t b = 0; b < 4; ++b) expected[22 + b] = static_cast<uint8_t>(checksum >> (8 * b));
      EXPECT_EQ(now, expected) << "piece " << i;
    }
  }
}

TEST(OggRenumber, AFailingReadFailsTheWalk) {
  Bytes file;
  // Makes 38 pages of 27 + 20 + 5000 = 5047 bytes, 191786 in all, so that the walk has enough
  // before it to reach the read that fails.
  for (uint32_t sequence = 2; sequence < 40; ++sequence) {
    append(file, page_bytes(page(kOurs, sequence, 0, 5000)));
  }
  SpanStream inner(file);
  CountingStream source(inner);
  source.fail_read_number(2);
  std::vector<Splice> splices;
  auto renumbered = renumber_later_pages(source, 0, file.size(), kOurs, 1, splices);
  ASSERT_FALSE(renumbered);
  // The failure has to come out as an I/O error and not pass for the end of the data or for
  // damage, which the walk accepts.
  EXPECT_EQ(renumbered.error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace tagsmith::engine
