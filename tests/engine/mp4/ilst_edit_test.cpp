// The write side of the ilst model: edits by generic key, pictures, and the
// rendered ilst, read back through the reader.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/mp4/mp4_keys.h"
#include "engine/mp4/number_pair.h"
#include "engine/text/encoding.h"
#include "item_names.h"
#include "save_helpers.h"

namespace tagsmith::engine::mp4::testing {
namespace {

// One item atom as stored: its name (freeform: "----:mean:name"), and the
// type code and payload of each data atom.
struct Atom {
  // Raw bytes, not UTF-8: names such as kTitle begin with the single byte 0xA9.
  std::string name;
  std::vector<std::pair<uint32_t, Bytes>> data;
  bool operator==(const Atom&) const = default;
};

// Flattens the items in stored order so that a test can compare them with one ==. Locales and
// children other than data atoms are left out, so tests about untouched bytes compare the rendered
// ilst instead.
std::vector<Atom> atoms_of(const Mp4Ilst& tag) {
  std::vector<Atom> atoms;
  for (const IlstItem& item : tag.items()) {
    Atom atom;
    atom.name = stored_name(item);
    for (const DataAtom& data : item.data) {
      atom.data.emplace_back(data.type_code, to_bytes(tag.bytes(data.payload)));
    }
    atoms.push_back(std::move(atom));
  }
  return atoms;
}

// The file with the tag's rendered ilst in place of its own, read again.
Bytes file_with(const NativeTag& tag) {
  auto ilst_box = tag.render({});
  EXPECT_TRUE(ilst_box) << ilst_box.error().text();
  // After a failed render an empty ilst stands in, so that the error is reported by the check
  // above and never dereferenced.
  return cat({ftyp(), moov({mvhd(), udta_with(ilst_box ? *ilst_box : Bytes{})}),
              box("mdat", Bytes(16, 0))});
}

struct Reread {
  ReadResult result;
  // Both steps throw when the reread went wrong: at(0) without a tag, the cast when the tag is of
  // another type. The reference lives as long as this object, which owns the result.
  const Mp4Ilst& tag() const { return dynamic_cast<const Mp4Ilst&>(*result.tags.at(0)); }
  GenericTag view() const { return tag().to_generic(); }
};

// Renders the tag, wraps it in a small file and parses that, so expectations are checked against
// what a reader gets and not against the edited model.
Reread reread(const NativeTag& tag) {
  auto result = read_bytes(file_with(tag));
  EXPECT_TRUE(result && result->tags.size() == 1);
  return {result ? std::move(*result) : ReadResult{}};
}

// The ilst of a file built from `items`, ready to edit.
struct Loaded {
  ReadResult result;
  // Hands out the base type, so edits go through the NativeTag interface. The Loaded object must
  // outlive the reference.
  NativeTag& tag() { return *result.tags.at(0); }
};
// An empty list is allowed: the file then has an ilst without items, which must still be read as
// one tag.
Loaded load(std::initializer_list<Bytes> items) {
  auto result = read_bytes(m4a_with_items(items));
  EXPECT_TRUE(result && result->tags.size() == 1);
  return {result ? std::move(*result) : ReadResult{}};
}

// The payloads of the pairs: trkn has two more reserved bytes than disk.
Bytes trkn(uint16_t number, uint16_t total) {
  // trkn(5, 12) is 00 00 00 05 00 0C 00 00, eight bytes; disk(1, 2) below is 00 00 00 01 00 02,
  // six bytes.
  return cat({be16(0), be16(number), be16(total), be16(0)});
}
Bytes disk(uint16_t number, uint16_t total) {
  return cat({be16(0), be16(number), be16(total)});
}

TEST(Mp4IlstEdit, EveryWriteNameOfTheKeyTableReadsBackAsItsKey) {
  for (ItemKey key : known_item_keys()) {
    const auto write_name = key_table().write_name(key);
    Mp4Ilst tag;
    SCOPED_TRACE(item_key_name(key));
    // A key is accepted exactly when the table has a name to write it under; the others have
    // nothing to read back and are skipped.
    EXPECT_EQ(tag.accepts(key), write_name.has_value());
    if (!write_name) continue;
    // Number and total keys need digits, since text that is not a number is not stored in a pair.
    const bool pair = pair_slot(key).has_value();
    tag.append_item(text_item(key, pair ? "7" : "value"));
    const auto back = reread(tag);
    EXPECT_EQ(texts_of(back.view(), key), std::vector<std::string>{pair ? "7" : "value"});
    // One item in all: the atom must not read as a second key as well. For a pair, the half that
    // was not set stays 0 and gives no item.
    ASSERT_EQ(back.view().items.size(), 1u);
    const auto atoms = atoms_of(back.tag());
    ASSERT_EQ(atoms.size(), 1u);
    // The name is converted for the failure message because a lone 0xA9 byte is not valid UTF-8.
    EXPECT_TRUE(key_table().matches(atoms[0].name, *write_name))
        << latin1_to_utf8(text(atoms[0].name));
    ASSERT_EQ(atoms[0].data.size(), 1u);
    // Text as UTF-8 (type 1); pairs as iTunes writes them: the implicit type,
    // eight bytes for trkn and six for disk.
    const auto& [type_code, payload] = atoms[0].data[0];
    EXPECT_EQ(type_code, pair ? data_type::kImplicit : data_type::kUtf8);
    if (pair) {
      EXPECT_EQ(payload.size(), atoms[0].name == "trkn" ? 8u : 6u);
    }
  }
}

TEST(Mp4IlstEdit, TextIsUtf8AndFreeformAtomsCarryTheItunesMeanAndTheName) {
  Mp4Ilst tag;
  // The literal breaks before "e", which \x9F would otherwise take as another hex digit. The text
  // mixes two-byte and three-byte UTF-8 sequences, and the last character has no place in Latin-1.
  tag.append_item(text_item(ItemKey::TrackTitle,
                            "Gr\xC3\xBC\xC3\x9F"
                            "e \xE2\x98\x83"));
  tag.append_item(text_item(ItemKey::TrackArtists, "Ann, Ben"));
  const auto back = reread(tag);
  // "Ann, Ben" stays one value in one data atom: the comma does not split it.
  const std::vector<Atom> expected{
      {std::string(kTitle),
       {{1, text("Gr\xC3\xBC\xC3\x9F"
                 "e \xE2\x98\x83")}}},
      {"----:com.apple.iTunes:ARTISTS", {{1, text("Ann, Ben")}}},
  };
  EXPECT_EQ(atoms_of(back.tag()), expected);
}

// Number and total are halves of one payload, so setting or removing one has to carry the other
// over. Inserting 3 into 5 of 12 must give 3 of 12, not 3 of 0.
TEST(Mp4IlstEdit, NumberAndTotalShareTheirPairInBothDirections) {
  using Op = std::function<void(NativeTag&)>;
  // These helpers return closures that run later, from the case table, so key and value are
  // captured by copy; references to the parameters would dangle by then.
  auto remove = [](ItemKey key) -> Op { return [key](NativeTag& tag) { tag.remove_items(key); }; };
  auto append = [](ItemKey key, std::string value) -> Op {
    return [key, value](NativeTag& tag) { tag.append_item(text_item(key, value)); };
  };
  auto insert = [](ItemKey key, std::string value) -> Op {
    return [key, value](NativeTag& tag) { tag.insert_item(text_item(key, value)); };
  };
  struct Case {
    const char* name;
    // Without a value the file has just the title, and the edit has to create the pair atom
    // itself.
    std::optional<Bytes> stored;  // the pair atom the file has
    std::vector<Op> ops;
    std::vector<Atom> expected;  // after the title
  };
  const std::string t = "trkn";
  const Bytes track_5_of_12 = item("trkn", {data_atom(0, trkn(5, 12))});
  // Insert replaces the half in place, while append keeps a half that is already set and opens a
  // new pair: 7 appended to 5 of 12 gives 5 of 12 and then 7 of 0. An existing atom keeps its type
  // code, as 21 in the disk case, and a pair with both halves 0 is dropped.
  const Case cases[] = {
      {"a new number keeps the total",
       track_5_of_12,
       {insert(ItemKey::TrackNumber, "3")},
       {{t, {{0, trkn(3, 12)}}}}},
      {"a new total keeps the number",
       track_5_of_12,
       {insert(ItemKey::TrackTotal, "20")},
       {{t, {{0, trkn(5, 20)}}}}},
      {"removing the number keeps the total",
       track_5_of_12,
       {remove(ItemKey::TrackNumber)},
       {{t, {{0, trkn(0, 12)}}}}},
      {"removing both parts removes the atom",
       track_5_of_12,
       {remove(ItemKey::TrackTotal), remove(ItemKey::TrackNumber)},
       {}},
      {"a total alone makes a pair without number",
       std::nullopt,
       {append(ItemKey::TrackTotal, "12")},
       {{t, {{0, trkn(0, 12)}}}}},
      {"number and total go into one disk atom",
       std::nullopt,
       {insert(ItemKey::DiscNumber, "1"), insert(ItemKey::DiscTotal, "2")},
       {{"disk", {{0, disk(1, 2)}}}}},
      {"a part goes into the stored form of the pair",
       item("disk", {data_atom(21, disk(0, 2))}),
       {insert(ItemKey::DiscNumber, "1")},
       {{"disk", {{21, disk(1, 2)}}}}},
      {"appending a number that is set adds a data atom",
       track_5_of_12,
       {append(ItemKey::TrackNumber, "7")},
       {{t, {{0, trkn(5, 12)}, {0, trkn(7, 0)}}}}},
      {"the disc pair leaves the track pair alone",
       track_5_of_12,
       {remove(ItemKey::DiscNumber), remove(ItemKey::DiscTotal)},
       {{t, {{0, trkn(5, 12)}}}}},
      {"the largest value is stored",
       std::nullopt,
       {append(ItemKey::TrackNumber, "65535"), append(ItemKey::TrackTotal, "+007")},
       {{t, {{0, trkn(65535, 7)}}}}},
      // 0 means "not set" in the pair: it leaves the part unset (a number
      // above 65535 fails the save: see below).
      {"zero leaves the part unset",
       track_5_of_12,
       {insert(ItemKey::TrackNumber, "0"), insert(ItemKey::TrackTotal, "0")},
       {}},
      {"text that is not a number is not stored",
       std::nullopt,
       {append(ItemKey::TrackNumber, "3/12"), append(ItemKey::TrackTotal, " 4")},
       {}},
  };
  const Bytes title = item(kTitle, {utf8_data("T")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = c.stored ? load({title, *c.stored}) : load({title});
    // The operations run in order on the same tag, so a later one sees the earlier result: disc
    // number 1 makes 1 of 0, then total 2 makes it 1 of 2.
    for (const Op& op : c.ops) op(loaded.tag());
    // The title is expected in each case, which shows that editing a pair leaves its neighbour
    // alone.
    std::vector<Atom> expected{{std::string(kTitle), {{1, text("T")}}}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(atoms_of(reread(loaded.tag()).tag()), expected);
  }
}

// A pair holds 16 bits: a larger number fails the save with the key, the
// value and the limit named, instead of being stored as another number or
// left out. Also when the tag had no atom at all, and whatever else the
// same edit stored.
TEST(Mp4IlstEdit, ANumberThePairCannotHoldFailsTheRender) {
  struct Case {
    ItemKey key;
    const char* text;
    const char* message;
  };
  // 65536 is the smallest value that fails; cut to 16 bits it would become 0, which means "not
  // set", and 70000 would become 4464. The message quotes the text as it was given, so "+0100000"
  // keeps its sign and zeros.
  const Case cases[] = {
      {ItemKey::TrackNumber, "65536",
       "Mp4: the track number 65536 is too large for an MP4 trkn atom (at most 65535)"},
      {ItemKey::TrackTotal, "70000",
       "Mp4: the track total 70000 is too large for an MP4 trkn atom (at most 65535)"},
      {ItemKey::DiscNumber, "4294967295",
       "Mp4: the disc number 4294967295 is too large for an MP4 disk atom (at most 65535)"},
      {ItemKey::DiscTotal, "+0100000",
       "Mp4: the disc total +0100000 is too large for an MP4 disk atom (at most 65535)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Run without and with a stored trkn atom. For the disc keys that atom belongs to the other
    // pair and must not hide the error.
    for (bool stored : {false, true}) {
      Loaded loaded = stored ? load({item("trkn", {pair_data(5, 12)})}) : load({});
      loaded.tag().remove_items(c.key);
      loaded.tag().append_item(text_item(c.key, c.text));
      // A later edit that succeeds must not clear the failure recorded for the number.
      loaded.tag().append_item(text_item(ItemKey::TrackTitle, "kept"));
      EXPECT_FALSE(loaded.tag().is_empty());
      // The edits above go through without a report; the oversized number comes up here, when the
      // ilst is rendered.
      auto rendered = loaded.tag().render({});
      ASSERT_FALSE(rendered);
      EXPECT_EQ(rendered.error().kind(), ErrorKind::EncodeFailed);
      EXPECT_EQ(rendered.error().text(), c.message);
    }
  }
  // The largest number and a run of leading zeros are no such case.
  EXPECT_FALSE(pair_part_too_large("65535"));
  // Ten digits but still 65535: the check has to go by value, not by length.
  EXPECT_FALSE(pair_part_too_large("0000065535"));
  // Not a number at all, so it is left out of the pair instead of failing the save.
  EXPECT_FALSE(pair_part_too_large("3/12"));
  EXPECT_TRUE(pair_part_too_large("65536"));
}

TEST(Mp4IlstEdit, RemovingAKeyRemovesEveryAtomThatReadsAsIt) {
  struct Case {
    const char* name;
    ItemKey key;
    // May hold several atoms joined together; they are placed in the ilst as they are, between the
    // kept ones.
    Bytes removed;  // atoms that read as the key
  };
  const Case cases[] = {
      {"genre as text and as a number", ItemKey::Genre,
       cat({item(kGenre, {utf8_data("Rock")}), item("gnre", {data_atom(0, be16(18))})})},
      {"freeform names in any case", ItemKey::TrackArtists,
       cat({freeform("com.apple.iTunes", "ARTISTS", {utf8_data("A")}),
            freeform("COM.APPLE.ITUNES", "artists", {utf8_data("B")})})},
      {"several atoms and data atoms", ItemKey::TrackTitle,
       cat({item(kTitle, {utf8_data("A"), utf8_data("B")}),
            item(kTitle, {data_atom(0, text("C"))})})},
  };
  // Atoms that read as other keys, or as none.
  const Bytes kept_before = item("aART", {utf8_data("Band")});
  // Near misses for the removals: ARTISTS under a foreign mean, an atom with an unknown name, and
  // an album whose data atom cannot be read. None of them may be taken for the key.
  const Bytes kept_after = cat({freeform("com.example.tool", "ARTISTS", {utf8_data("Foreign")}),
                                item("xyzw", {box("abcd", Bytes{1, 2})}),
                                item("\xA9"
                                     "alb",
                                     {box("data", be32(1))})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = load({kept_before, c.removed, kept_after});
    loaded.tag().remove_items(c.key);
    // Comparing whole rendered bytes shows that the survivors keep their content and order, and
    // that nothing is left where the removed atoms were.
    EXPECT_EQ(*loaded.tag().render({}), ilst({kept_before, kept_after}));
  }
}

TEST(Mp4IlstEdit, AppendingAddsADataAtomToTheAtomOfTheKey) {
  Loaded loaded = load({item(kTitle, {utf8_data("A")}), item("aART", {utf8_data("Band")}),
                        freeform("com.apple.iTunes", "ARTISTS", {utf8_data("X")})});
  loaded.tag().append_item(text_item(ItemKey::TrackTitle, "B"));
  loaded.tag().append_item(text_item(ItemKey::TrackArtists, "Y"));
  // The file has no comment atom, so this one is created after the stored atoms, while the two
  // values above join the atoms they find.
  loaded.tag().append_item(text_item(ItemKey::Comment, "C"));
  const std::vector<Atom> expected{
      {std::string(kTitle), {{1, text("A")}, {1, text("B")}}},
      {"aART", {{1, text("Band")}}},
      {"----:com.apple.iTunes:ARTISTS", {{1, text("X")}, {1, text("Y")}}},
      {"\xA9"
       "cmt",
       {{1, text("C")}}},
  };
  EXPECT_EQ(atoms_of(reread(loaded.tag()).tag()), expected);
}

TEST(Mp4IlstEdit, GenreIsWrittenAsTextWhateverItWasStoredAs) {
  Loaded loaded = load({item("gnre", {data_atom(0, be16(18))}), item(kTitle, {utf8_data("T")})});
  // The numeric gnre atom also reads as the genre, so it has to go, or the file would carry two
  // genres. The text atom is added after the title and not in the old place.
  loaded.tag().insert_item(text_item(ItemKey::Genre, "Rock"));
  const std::vector<Atom> expected{{std::string(kTitle), {{1, text("T")}}},
                                   {std::string(kGenre), {{1, text("Rock")}}}};
  EXPECT_EQ(atoms_of(reread(loaded.tag()).tag()), expected);
}

TEST(Mp4IlstEdit, KeysWithoutAnAtomAreNotAccepted) {
  Mp4Ilst tag;
  for (ItemKey key : {ItemKey::Year, ItemKey::OriginalReleaseDate, ItemKey::Unknown}) {
    SCOPED_TRACE(item_key_name(key));
    EXPECT_FALSE(tag.accepts(key));
    // Both calls must do nothing for a key that is not accepted; the checks after the loop would
    // find any atom they left behind.
    tag.insert_item(text_item(key, "2024"));
    tag.append_item(text_item(key, "2024"));
  }
  EXPECT_TRUE(tag.is_empty());
  // An empty tag still renders an ilst box, just one without items, and not an empty byte string.
  EXPECT_EQ(*tag.render({}), ilst({}));
}

TEST(Mp4IlstEdit, AtomsTheEditsDoNotTouchAreWrittenAsStored) {
  // A 64-bit size, an extra child, a data atom with a locale, an unknown
  // atom and a damaged one: all come back byte for byte, in their places.
  const Bytes odd_title = box64(kTitle, cat({utf8_data("T"), box("xtra", Bytes{9})}));
  const Bytes with_locale = item("aART", {data_atom(1, text("Band"), 0x656E0000)});
  const Bytes unknown = item("xyzw", {box("abcd", Bytes{1, 2})});
  const Bytes damaged = item(
      "\xA9"
      "alb",
      {box("data", be32(1))});
  const Bytes comment = item(
      "\xA9"
      "cmt",
      {utf8_data("old")});
  Loaded loaded = load({odd_title, with_locale, unknown, damaged, comment});
  // Compared as bytes because atoms_of would not show a lost locale, a dropped extra child or a
  // 64-bit size rewritten as a 32-bit one.
  EXPECT_EQ(*loaded.tag().render({}), ilst({odd_title, with_locale, unknown, damaged, comment}));
  // Changing one atom must not cause the others to be rebuilt: the result differs from the stored
  // ilst in the comment alone.
  loaded.tag().insert_item(text_item(ItemKey::Comment, "new"));
  EXPECT_EQ(*loaded.tag().render({}), ilst({odd_title, with_locale, unknown, damaged,
                                            item("\xA9"
                                                 "cmt",
                                                 {utf8_data("new")})}));
}

TEST(Mp4IlstEdit, NewAtomsGoBeforeADamagedRestOfTheIlst) {
  // An item header that claims more than the ilst holds ends the walk: the
  // rest is kept as it is, and a new atom after it would be lost in it.
  const Bytes title = item(kTitle, {utf8_data("T")});
  // The header claims 500 bytes where far fewer follow, so this has to stay the last thing in the
  // ilst.
  const Bytes rest = cat({be32(500),
                          text("\xA9"
                               "alb"),
                          utf8_data("cut")});
  Loaded loaded = load({title, rest});
  // The title and the whole rest as one item; this makes sure the rest was kept before the edit is
  // tried.
  ASSERT_EQ(dynamic_cast<const Mp4Ilst&>(loaded.tag()).items().size(), 2u);
  loaded.tag().append_item(text_item(ItemKey::Comment, "C"));
  const Bytes comment = item(
      "\xA9"
      "cmt",
      {utf8_data("C")});
  EXPECT_EQ(*loaded.tag().render({}), ilst({title, comment, rest}));
  // The rest is still broken in the new file, yet the comment is found because the walk reaches it
  // first.
  EXPECT_EQ(texts_of(reread(loaded.tag()).view(), ItemKey::Comment), std::vector<std::string>{"C"});
}

TEST(Mp4IlstEdit, AnAtomSizedToTheEndGetsItsSizeWhenAtomsFollowIt) {
  const Bytes title = item(kTitle, {utf8_data("T")});
  // A size field of 0 means that the box runs to the end of what holds it, which is right just as
  // long as nothing follows.
  const Bytes to_end = box_to_end("aART", utf8_data("Band"));
  Loaded loaded = load({title, to_end});
  loaded.tag().append_item(text_item(ItemKey::Comment, "C"));
  // Left at size 0, aART would swallow the new comment, so it is expected with its real size.
  EXPECT_EQ(*loaded.tag().render({}), ilst({title, item("aART", {utf8_data("Band")}),
                                            item("\xA9"
                                                 "cmt",
                                                 {utf8_data("C")})}));
}

TEST(Mp4IlstEdit, CoverPicturesCarryTheirFormatInTheTypeCodeAndNothingElse) {
  struct Case {
    std::optional<MimeType> mime;
    uint32_t type_code;
  };
  // Formats without a code of their own here, and pictures without a MIME type, are stored with
  // type code 0.
  const Case cases[] = {
      {MimeType::known(MimeType::Kind::Jpeg), 13},
      {MimeType::known(MimeType::Kind::Png), 14},
      {MimeType::known(MimeType::Kind::Bmp), 27},
      {MimeType::known(MimeType::Kind::Gif), 12},
      {MimeType::known(MimeType::Kind::Tiff), 0},
      {MimeType::parse("image/webp"), 0},
      {std::nullopt, 0},
  };
  // All the pictures go into one covr atom, a data atom for each, in the order they were added.
  Mp4Ilst tag;
  Atom expected{"covr", {}};
  for (const Case& c : cases) {
    Picture picture;
    picture.type_code = 4;  // back cover: not stored
    picture.mime = c.mime;
    picture.description = "not stored";
    // The first byte repeats the expected code, so a payload stored under another format's code
    // shows up. The bytes are no real image, so the code has to come from the MIME type.
    picture.data = {static_cast<uint8_t>(c.type_code), 1, 2};
    tag.add_picture(picture, PicturePlace::Last);
    expected.data.emplace_back(c.type_code, picture.data.to_vector());
  }
  const auto back = reread(tag);
  EXPECT_EQ(atoms_of(back.tag()), std::vector<Atom>{expected});
  // The loop keeps the temporary view alive, because its range is a member of that view.
  for (const Picture& picture : back.view().pictures) EXPECT_EQ(picture.description, std::nullopt);
}

// MP4 covers have no stored picture type, so both old covers are seen as type 3. The first
// predicate therefore removes both, and the second matches neither and leaves them behind the new
// picture.
TEST(Mp4IlstEdit, EveryCoverIsAFrontCoverSoAFrontCoverReplacesThemAll) {
  const Bytes covers = item("covr", {data_atom(13, Bytes{1}), data_atom(14, Bytes{2})});
  const Bytes title = item(kTitle, {utf8_data("T")});
  struct Case {
    const char* name;
    // Gets a picture's type code and returns true if that picture is to be removed.
    std::function<bool(uint32_t)> which;
    std::vector<Atom> expected;
  };
  const Atom title_atom{std::string(kTitle), {{1, text("T")}}};
  const Case cases[] = {
      // The new covr atom takes the place of the one removed.
      {"front covers",
       [](uint32_t code) { return code == 3; },
       {{"covr", {{14, Bytes{9}}}}, title_atom}},
      {"other pictures",
       [](uint32_t code) { return code != 3; },
       {{"covr", {{14, Bytes{9}}, {13, Bytes{1}}, {14, Bytes{2}}}}, title_atom}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = load({covers, title});
    // Removal comes before the addition: the new picture is of type 3 too, and the first predicate
    // would take it away again.
    loaded.tag().remove_pictures(c.which);
    Picture picture;
    picture.type_code = 3;
    picture.mime = MimeType::known(MimeType::Kind::Png);
    picture.data = {9};
    loaded.tag().add_picture(picture, PicturePlace::First);
    EXPECT_EQ(atoms_of(reread(loaded.tag()).tag()), c.expected);
  }
}

// The stored JPEG keeps code 13 between two PNGs with 14, since the format belongs to each data
// atom and not to covr.
TEST(Mp4IlstEdit, APictureGoesFirstOrLastInCovr) {
  Loaded loaded = load({item("covr", {data_atom(13, Bytes{1})})});
  Picture first = png_picture(1, 0xF0);
  Picture last = png_picture(1, 0x1A);
  loaded.tag().add_picture(first, PicturePlace::First);
  loaded.tag().add_picture(last, PicturePlace::Last);
  const std::vector<Atom> expected{
      {"covr", {{14, Bytes{0xF0}}, {13, Bytes{1}}, {14, Bytes{0x1A}}}}};
  EXPECT_EQ(atoms_of(reread(loaded.tag()).tag()), expected);
}

TEST(Mp4IlstEdit, ATagIsEmptyOnlyWithoutAnyAtom) {
  Mp4Ilst tag;
  EXPECT_TRUE(tag.is_empty());
  EXPECT_EQ(*tag.render({}), ilst({}));
  // An empty text is still stored as an atom, so the tag counts as non-empty until the key is
  // removed.
  tag.append_item(text_item(ItemKey::TrackTitle, ""));
  EXPECT_FALSE(tag.is_empty());
  tag.remove_items(ItemKey::TrackTitle);
  EXPECT_TRUE(tag.is_empty());

  Loaded unknown = load({item("xyzw", {box("abcd", Bytes{1})})});
  // No key and no picture predicate reaches an atom with an unknown name, so after removing all
  // that can be named the tag still has content to keep.
  for (ItemKey key : known_item_keys()) unknown.tag().remove_items(key);
  unknown.tag().remove_pictures([](uint32_t) { return true; });
  EXPECT_FALSE(unknown.tag().is_empty());
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
