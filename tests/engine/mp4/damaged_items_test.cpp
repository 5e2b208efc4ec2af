// Damage inside ilst: a damaged item is skipped (and kept as bytes) in the
// best-attempt mode and fails a strict read; damage above ilst always fails.
#include <gtest/gtest.h>

#include "engine/mp4/mp4_errors.h"
#include "item_names.h"
#include "read_helpers.h"

namespace tagsmith::engine::mp4::testing {
namespace {

// Bytes of a box with a size field that says `size`, whatever follows.
Bytes raw_box(uint32_t size, std::string_view type, const Bytes& payload) {
  // The size field is written as given and not derived, so the box really holds 8 bytes plus the
  // payload. raw_box(64, "data", eight bytes) is 16 bytes long and claims 64.
  return cat({be32(size), text(type), payload});
}

// `atom` goes into an otherwise sound ilst; `detail` is what a strict read must report after its
// "MP4 Atom: " prefix.
struct DamagedItem {
  const char* name;
  Bytes atom;
  std::string_view detail;
};

// The damage sits inside each item, whose own size is right, so the walk over the ilst can still
// step to the next one. A child claiming 64 bytes has 16, and a child claiming 4 bytes is smaller
// than its own 8-byte header.
std::vector<DamagedItem> damaged_items() {
  return {
      {"data atom without locale", item(kAlbum, {box("data", be32(1))}), detail::kBadData},
      {"child past the item", item(kAlbum, {raw_box(64, "data", cat({be32(1), be32(0)}))}),
       detail::kPastParent},
      {"child smaller than its header", item(kAlbum, {raw_box(4, "data", Bytes(8, 0))}),
       detail::kSizeBelowHeader},
      {"name without version and flags",
       box("----", cat({full_box("mean", 0, text("com.apple.iTunes")), box("name", Bytes{0}),
                        utf8_data("x")})),
       detail::kBadMeanName},
      {"freeform without name",
       box("----", cat({full_box("mean", 0, text("com.apple.iTunes")), utf8_data("x")})),
       detail::kFreeformIncomplete},
  };
}

TEST(Mp4DamagedItems, ADamagedItemIsSkippedAndItsNeighboursAreRead) {
  for (const DamagedItem& c : damaged_items()) {
    SCOPED_TRACE(c.name);
    // The damaged atom stands between two titles: reading "after" proves that the walk went on
    // past it.
    const Bytes file = m4a_with_items(
        {item(kTitle, {utf8_data("before")}), c.atom, item(kTitle, {utf8_data("after")})});
    auto result = read_bytes(file);
    ASSERT_TRUE(result) << result.error().text();
    const auto& ilst = static_cast<const Mp4Ilst&>(*result->tags.at(0));
    EXPECT_EQ(texts_of(ilst.to_generic(), ItemKey::TrackTitle),
              (std::vector<std::string>{"before", "after"}));
    // For the album cases this shows that no half-read value gets into the generic view.
    EXPECT_TRUE(texts_of(ilst.to_generic(), ItemKey::AlbumTitle).empty());
    // The damaged atom stays in the model, byte for byte, for a later save.
    ASSERT_EQ(ilst.items().size(), 3u);
    // Index 1 is the damaged atom, because the model keeps the items in file order.
    EXPECT_FALSE(ilst.items()[1].intact);
    EXPECT_EQ(to_bytes(ilst.bytes(ilst.items()[1].header)), c.atom);
  }
}

TEST(Mp4DamagedItems, ADamagedItemFailsAStrictRead) {
  ReadOptions strict;
  strict.parsing_mode = ParsingMode::Strict;
  for (const DamagedItem& c : damaged_items()) {
    SCOPED_TRACE(c.name);
    auto result = read_bytes(m4a_with_items({item(kTitle, {utf8_data("T")}), c.atom}), strict);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::Mp4Atom);
    EXPECT_EQ(result.error().text(), "MP4 Atom: " + std::string(c.detail));
  }
}

TEST(Mp4DamagedItems, AnItemPastTheEndOfIlstEndsTheItemsButKeepsTheRest) {
  // The literal is split because \x takes as many hex digits as follow, and the "a" of "alb" is
  // one.
  const Bytes broken = raw_box(500,
                               "\xA9"
                               "alb",
                               utf8_data("lost"));
  const Bytes file = m4a_with_items({item(kTitle, {utf8_data("T")}), broken});
  auto result = read_bytes(file);
  ASSERT_TRUE(result) << result.error().text();
  const auto& ilst = static_cast<const Mp4Ilst&>(*result->tags.at(0));
  EXPECT_EQ(texts_of(ilst.to_generic(), ItemKey::TrackTitle), std::vector<std::string>{"T"});
  EXPECT_EQ(ilst.to_generic().items.size(), 1u);
  // The title and the unreadable rest: without a usable size there is no next item to step to, so
  // the rest becomes one item.
  ASSERT_EQ(ilst.items().size(), 2u);
  EXPECT_FALSE(ilst.items()[1].intact);
  EXPECT_EQ(to_bytes(ilst.bytes(ilst.items()[1].header)), broken);

  ReadOptions strict;
  strict.parsing_mode = ParsingMode::Strict;
  auto strict_result = read_bytes(file, strict);
  ASSERT_FALSE(strict_result);
  EXPECT_EQ(strict_result.error().text(), "MP4 Atom: Atom extends past its parent");
}

TEST(Mp4DamagedItems, DamageAboveIlstFailsTheRead) {
  // A sound ilst for the case where a sibling in udta is broken: the read must fail although the
  // tag itself is fine.
  const Bytes good_ilst = ilst({item(kTitle, {utf8_data("T")})});
  struct Case {
    const char* name;
    Bytes moov_box;
  };
  const Case cases[] = {
      {"ilst past meta",
       moov({mvhd(), box("udta", box("meta", cat({be32(0), hdlr(), raw_box(400, "ilst", {})})))})},
      {"meta past udta", moov({mvhd(), box("udta", raw_box(400, "meta", be32(0)))})},
      {"udta child smaller than its header",
       moov({mvhd(), box("udta", cat({raw_box(3, "free", {}), meta(good_ilst)}))})},
      {"meta too short for its version and flags", moov({mvhd(), box("udta", box("meta", {}))})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read with the default options, so these failures do not come from strict mode.
    auto result = read_bytes(cat({ftyp(), c.moov_box}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::Mp4Atom) << result.error().text();
  }
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
