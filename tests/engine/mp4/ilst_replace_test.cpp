// Replacing a key's items in the ilst: the atom stays where it was, a list is
// one atom with a data atom per value, and writing the same values again
// gives the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "engine/mp4/mp4_keys.h"
#include "item_names.h"
#include "save_helpers.h"

namespace tagsmith::engine::mp4::testing {
namespace {

constexpr std::string_view kItunes = "com.apple.iTunes";

// One item atom as stored: its name (freeform: "----:mean:name") and the
// payload of each data atom.
struct Atom {
  std::string name;
  std::vector<Bytes> data;
  bool operator==(const Atom&) const = default;
};

std::vector<Atom> atoms_of(const Mp4Ilst& tag) {
  std::vector<Atom> atoms;
  for (const IlstItem& item : tag.items()) {
    Atom atom;
    atom.name = stored_name(item);
    for (const DataAtom& data : item.data) atom.data.push_back(to_bytes(tag.bytes(data.payload)));
    atoms.push_back(std::move(atom));
  }
  return atoms;
}

struct Loaded {
  ReadResult result;
  Mp4Ilst& tag() { return dynamic_cast<Mp4Ilst&>(*result.tags.at(0)); }
};
Loaded load(const Bytes& file) {
  auto result = read_bytes(file);
  EXPECT_TRUE(result && result->tags.size() == 1);
  return {result ? std::move(*result) : ReadResult{}};
}
Loaded load(std::initializer_list<Bytes> items) {
  return load(m4a_with_items(items));
}

// The ilst as rendered, and read again from a file that holds it.
Bytes rendered(const NativeTag& tag) {
  auto bytes = tag.render({});
  EXPECT_TRUE(bytes) << bytes.error().text();
  return bytes ? *bytes : Bytes{};
}
Loaded reread(const NativeTag& tag) {
  return load(cat({ftyp(), moov({mvhd(), udta_with(rendered(tag))}), box("mdat", Bytes(16, 0))}));
}

std::vector<TagItem> texts(ItemKey key, std::initializer_list<const char*> values) {
  std::vector<TagItem> items;
  for (const char* value : values) items.push_back(text_item(key, value));
  return items;
}

Bytes trkn(uint16_t number, uint16_t total) {
  return cat({be16(0), be16(number), be16(total), be16(0)});
}

TEST(Mp4IlstReplace, AReplacedKeyKeepsThePlaceOfItsFirstAtomAndNewKeysGoLast) {
  const std::initializer_list<Bytes> stored = {
      item(kTitle, {utf8_data("Old title")}), item(kArtist, {utf8_data("Old artist")}),
      item(kAlbum, {utf8_data("Album")}),     item(kArtist, {utf8_data("Second artist atom")}),
      item("xyzw", {data_atom(0, Bytes{7})}),
  };
  struct Case {
    const char* name;
    ItemKey key;
    std::vector<TagItem> items;
    std::vector<Atom> expected;
  };
  const Atom title{std::string(kTitle), {text("Old title")}};
  const Atom album{std::string(kAlbum), {text("Album")}};
  const Atom unknown{"xyzw", {Bytes{7}}};
  const Case cases[] = {
      {"one value",
       ItemKey::TrackArtist,
       texts(ItemKey::TrackArtist, {"Ann, Ben"}),
       {title, {std::string(kArtist), {text("Ann, Ben")}}, album, unknown}},
      {"two values: one atom, two data atoms",
       ItemKey::TrackArtist,
       texts(ItemKey::TrackArtist, {"Ann", "Ben"}),
       {title, {std::string(kArtist), {text("Ann"), text("Ben")}}, album, unknown}},
      {"no values: removed", ItemKey::TrackArtist, {}, {title, album, unknown}},
      {"a key not stored: a new atom at the end",
       ItemKey::Comment,
       texts(ItemKey::Comment, {"Note"}),
       {title,
        {std::string(kArtist), {text("Old artist")}},
        album,
        {std::string(kArtist), {text("Second artist atom")}},
        unknown,
        {std::string(kComment), {text("Note")}}}},
      {"a list not stored: one freeform atom at the end",
       ItemKey::AlbumArtists,
       texts(ItemKey::AlbumArtists, {"Earth, Wind & Fire", "Kool & the Gang"}),
       {title,
        {std::string(kArtist), {text("Old artist")}},
        album,
        {std::string(kArtist), {text("Second artist atom")}},
        unknown,
        {"----:com.apple.iTunes:ALBUMARTISTS",
         {text("Earth, Wind & Fire"), text("Kool & the Gang")}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = load(stored);
    loaded.tag().replace_items(c.key, c.items);
    Loaded back = reread(loaded.tag());
    EXPECT_EQ(atoms_of(back.tag()), c.expected);
    std::vector<std::string> values;
    for (const TagItem& each : c.items) values.push_back(*each.text());
    EXPECT_EQ(texts_of(back.tag().to_generic(), c.key), values);
  }
}

// Picard and mutagen store a list as one freeform atom with a data atom per
// value; each reads as one item, never split at commas.
TEST(Mp4IlstReplace, FreeformListsAreOneAtomWithADataAtomPerValue) {
  const Bytes artists = freeform(
      kItunes, "ARTISTS", {utf8_data("Crosby, Stills, Nash & Young"), utf8_data("Neil Young")});
  const Bytes album_artists =
      freeform(kItunes, "ALBUMARTISTS", {utf8_data("A"), utf8_data("B"), utf8_data("C")});
  Loaded loaded = load({artists, item(kTitle, {utf8_data("T")}), album_artists});
  const GenericTag view = loaded.tag().to_generic();
  EXPECT_EQ(texts_of(view, ItemKey::TrackArtists),
            (std::vector<std::string>{"Crosby, Stills, Nash & Young", "Neil Young"}));
  EXPECT_EQ(texts_of(view, ItemKey::AlbumArtists), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(loaded.tag().holds(ItemKey::TrackArtists));
  EXPECT_TRUE(loaded.tag().holds(ItemKey::AlbumArtists));

  // The same values: the tag as stored, byte for byte.
  const Bytes before = rendered(loaded.tag());
  loaded.tag().replace_items(
      ItemKey::TrackArtists,
      texts(ItemKey::TrackArtists, {"Crosby, Stills, Nash & Young", "Neil Young"}));
  EXPECT_EQ(rendered(loaded.tag()), before);

  // Fewer values and more: the atom keeps its place, its mean and its name.
  loaded.tag().replace_items(ItemKey::TrackArtists, texts(ItemKey::TrackArtists, {"Neil Young"}));
  loaded.tag().replace_items(ItemKey::AlbumArtists,
                             texts(ItemKey::AlbumArtists, {"A", "B", "C", "D"}));
  const std::vector<Atom> expected{
      {"----:com.apple.iTunes:ARTISTS", {text("Neil Young")}},
      {std::string(kTitle), {text("T")}},
      {"----:com.apple.iTunes:ALBUMARTISTS", {text("A"), text("B"), text("C"), text("D")}},
  };
  EXPECT_EQ(atoms_of(reread(loaded.tag()).tag()), expected);
}

TEST(Mp4IlstReplace, WhatTheAtomHoldsBesideItsValuesIsKept) {
  // A freeform name in another case, a child that is no data atom, and a
  // data atom with a locale: replaced by its own value it stays as stored;
  // a new value replaces the data atoms only.
  const Bytes odd_child = box("itif", Bytes{1, 2, 3, 4});
  const Bytes stored_atom =
      freeform(kItunes, "artists", {odd_child, data_atom(1, text("Ann"), 0x656E0000)});
  Loaded loaded = load({stored_atom, item(kTitle, {utf8_data("T")})});
  const Bytes before = rendered(loaded.tag());
  loaded.tag().replace_items(ItemKey::TrackArtists, texts(ItemKey::TrackArtists, {"Ann"}));
  EXPECT_EQ(rendered(loaded.tag()), before);

  loaded.tag().replace_items(ItemKey::TrackArtists, texts(ItemKey::TrackArtists, {"Ann", "Ben"}));
  const Bytes expected =
      ilst({freeform(kItunes, "artists",
                     {odd_child, data_atom(1, text("Ann"), 0x656E0000), utf8_data("Ben")}),
            item(kTitle, {utf8_data("T")})});
  EXPECT_EQ(rendered(loaded.tag()), expected);
}

TEST(Mp4IlstReplace, AGenreNumberIsReplacedByTextInItsPlace) {
  Loaded loaded = load({item(kTitle, {utf8_data("T")}), item("gnre", {data_atom(0, be16(8))}),
                        item(kAlbum, {utf8_data("A")}), item(kGenre, {utf8_data("Rock")})});
  EXPECT_TRUE(loaded.tag().holds(ItemKey::Genre));
  loaded.tag().replace_items(ItemKey::Genre, texts(ItemKey::Genre, {"Jazz"}));
  const std::vector<Atom> expected{
      {std::string(kTitle), {text("T")}},
      {std::string(kGenre), {text("Jazz")}},
      {std::string(kAlbum), {text("A")}},
  };
  EXPECT_EQ(atoms_of(reread(loaded.tag()).tag()), expected);
}

// trkn and disk hold two keys each: a part is written into the pair where it
// is stored, and a pair that keeps its values keeps its bytes.
TEST(Mp4IlstReplace, APairPartIsWrittenWhereThePairIsStored) {
  struct Case {
    const char* name;
    Bytes stored_pair;
    ItemKey key;
    std::vector<TagItem> items;
    std::optional<Bytes> expected_payload;  // nothing: the atom goes
  };
  const Case cases[] = {
      {"number beside the total", trkn(3, 10), ItemKey::TrackNumber,
       texts(ItemKey::TrackNumber, {"4"}), trkn(4, 10)},
      {"the number alone", trkn(3, 0), ItemKey::TrackNumber, texts(ItemKey::TrackNumber, {"5"}),
       trkn(5, 0)},
      {"the total removed", trkn(3, 10), ItemKey::TrackTotal, {}, trkn(3, 0)},
      {"the only part removed", trkn(3, 0), ItemKey::TrackNumber, {}, std::nullopt},
      {"a total added", trkn(3, 0), ItemKey::TrackTotal, texts(ItemKey::TrackTotal, {"9"}),
       trkn(3, 9)},
      {"not a number: the part goes", trkn(3, 10), ItemKey::TrackNumber,
       texts(ItemKey::TrackNumber, {"x"}), trkn(0, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded =
        load({item("trkn", {data_atom(0, c.stored_pair)}), item(kTitle, {utf8_data("T")})});
    loaded.tag().replace_items(c.key, c.items);
    std::vector<Atom> expected{{std::string(kTitle), {text("T")}}};
    if (c.expected_payload) expected.insert(expected.begin(), {"trkn", {*c.expected_payload}});
    EXPECT_EQ(atoms_of(reread(loaded.tag()).tag()), expected);
  }

  // The same number again: the stored bytes, whatever their length (a
  // six-byte trkn, as some taggers write it).
  const Bytes short_trkn = item("trkn", {data_atom(0, cat({be16(0), be16(3), be16(10)}))});
  Loaded same = load({short_trkn, item(kTitle, {utf8_data("T")})});
  const Bytes before = rendered(same.tag());
  same.tag().replace_items(ItemKey::TrackNumber, texts(ItemKey::TrackNumber, {"3"}));
  same.tag().replace_items(ItemKey::TrackTotal, texts(ItemKey::TrackTotal, {"10"}));
  EXPECT_EQ(rendered(same.tag()), before);
}

// What a save of a record does: every field replaced, the front cover
// replaced. A second save of the same record gives the same ilst.
void write_record(NativeTag& tag) {
  tag.replace_items(ItemKey::TrackTitle, texts(ItemKey::TrackTitle, {"New title"}));
  tag.replace_items(ItemKey::TrackArtist, texts(ItemKey::TrackArtist, {"Ann, Ben"}));
  tag.replace_items(ItemKey::TrackArtists, texts(ItemKey::TrackArtists, {"Ann", "Ben"}));
  tag.replace_items(ItemKey::AlbumArtist, texts(ItemKey::AlbumArtist, {"Band"}));
  tag.replace_items(ItemKey::AlbumArtists, {});
  tag.replace_items(ItemKey::Genre, texts(ItemKey::Genre, {"Jazz"}));
  tag.replace_items(ItemKey::TrackNumber, texts(ItemKey::TrackNumber, {"3"}));
  tag.replace_items(ItemKey::TrackTotal, texts(ItemKey::TrackTotal, {"12"}));
  tag.replace_items(ItemKey::DiscNumber, texts(ItemKey::DiscNumber, {"1"}));
  tag.replace_items(ItemKey::Comment, texts(ItemKey::Comment, {"Note"}));
  tag.remove_pictures([](uint32_t type) { return type == 3; });
  tag.add_picture(png_picture(3, 0xC0), PicturePlace::First);
}

TEST(Mp4IlstReplace, WritingTheSameRecordTwiceGivesTheSameIlst) {
  const std::initializer_list<Bytes> foreign = {
      item("covr", {data_atom(13, Bytes{0xFF, 0xD8}), data_atom(14, Bytes{1})}),
      item("trkn", {data_atom(0, trkn(1, 0))}),
      item(kTitle, {utf8_data("Old")}),
      item("disk", {data_atom(0, cat({be16(0), be16(2), be16(2)}))}),
      item("gnre", {data_atom(0, be16(8))}),
      freeform(kItunes, "ALBUMARTISTS", {utf8_data("X"), utf8_data("Y")}),
      freeform(kItunes, "iTunNORM", {utf8_data(" 0000")}),
      item(kArtist, {utf8_data("Old artist")}),
  };
  Loaded first = load(foreign);
  write_record(first.tag());
  const Bytes once = rendered(first.tag());
  Loaded second = reread(first.tag());
  write_record(second.tag());
  EXPECT_EQ(rendered(second.tag()), once);

  // Every stored atom kept its place; the new ones came last.
  std::vector<std::string> names;
  for (const Atom& atom : atoms_of(second.tag())) names.push_back(atom.name);
  const std::vector<std::string> expected{"covr",
                                          "trkn",
                                          std::string(kTitle),
                                          "disk",
                                          std::string(kGenre),
                                          "----:com.apple.iTunes:iTunNORM",
                                          std::string(kArtist),
                                          "----:com.apple.iTunes:ARTISTS",
                                          "aART",
                                          std::string(kComment)};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(atoms_of(second.tag())[3].data, std::vector<Bytes>{cat({be16(0), be16(1), be16(2)})});
}

TEST(Mp4IlstReplace, HoldsSaysWhetherAnAtomReadsAsTheKey) {
  Loaded loaded = load({item(kTitle, {utf8_data("T")}), item("trkn", {data_atom(0, trkn(0, 9))}),
                        item(kAlbum, {}), item("gnre", {data_atom(0, be16(0))}),
                        item("xyzw", {utf8_data("?")})});
  const GenericTag view = loaded.tag().to_generic();
  for (ItemKey key : known_item_keys()) {
    SCOPED_TRACE(item_key_name(key));
    EXPECT_EQ(loaded.tag().holds(key), view.first(key) != nullptr);
  }
  EXPECT_TRUE(loaded.tag().holds(ItemKey::TrackTotal));
  EXPECT_FALSE(loaded.tag().holds(ItemKey::TrackNumber));
}

// MP4 stores no picture type: every covr picture is a front cover, so a
// cover replaces them all, in the covr atom's place, and leaves every other
// atom as stored. All the pictures replaced likewise go there.
TEST(Mp4IlstReplace, ANewCoverTakesThePlaceOfTheCovrAtom) {
  const Bytes title = item(kTitle, {utf8_data("T")});
  const Bytes album = item(kAlbum, {utf8_data("A")});
  const Bytes covers = item("covr", {data_atom(13, Bytes{1}), data_atom(14, Bytes{2})});
  {
    Loaded loaded = load({title, covers, album});
    loaded.tag().remove_pictures([](uint32_t type) { return type == 3; });
    loaded.tag().replace_items(ItemKey::Comment, texts(ItemKey::Comment, {"C"}));
    loaded.tag().add_picture(png_picture(1, 9), PicturePlace::First);
    const Bytes expected = ilst(
        {title, item("covr", {data_atom(14, Bytes{9})}), album, item(kComment, {utf8_data("C")})});
    EXPECT_EQ(rendered(loaded.tag()), expected);
  }
  {
    Loaded loaded = load({title, covers, album});
    loaded.tag().remove_pictures([](uint32_t) { return true; });
    loaded.tag().replace_items(ItemKey::TrackTitle, {});
    loaded.tag().add_picture(png_picture(1, 7), PicturePlace::Last);
    loaded.tag().add_picture(png_picture(1, 8), PicturePlace::Last);
    const Bytes expected =
        ilst({item("covr", {data_atom(14, Bytes{7}), data_atom(14, Bytes{8})}), album});
    EXPECT_EQ(rendered(loaded.tag()), expected);
  }
  {
    // Removed and none added: the others as stored.
    Loaded loaded = load({title, covers, album});
    loaded.tag().remove_pictures([](uint32_t) { return true; });
    EXPECT_EQ(rendered(loaded.tag()), ilst({title, album}));
  }
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
