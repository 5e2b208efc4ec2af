// APE tags whose header disagrees with their sound footer, at the end of
// MPEG audio, WavPack, Musepack and Monkey's Audio: the footer decides where
// the items start, and the "APETAGEX" block right before them is the tag's
// header whatever its fields say. A clear takes it away with the tag, and a
// write replaces it; neither leaves 32 stray bytes behind the audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ape/ape_model.h"
#include "engine/framed/framed_layout.h"
#include "engine/generic/generic_tag.h"
#include "support/fixtures.h"
#include "support/saving.h"

namespace tagsmith::engine::testing {
namespace {

constexpr size_t kBlock = 32;

uint32_t le32(const Data& bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}
void put_le32(Data& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Where the tag at the end of `file` has its header, from its footer.
size_t header_offset(const Data& file) {
  const size_t footer = file.size() - kBlock;
  EXPECT_EQ(std::memcmp(file.data() + footer, "APETAGEX", 8), 0);
  return file.size() - le32(file, footer + 12) - kBlock;
}

enum class Damage { Size, Count, Flags, Everything };
struct DamageCase {
  const char* name;
  Damage damage;
};
constexpr DamageCase kDamages[] = {
    {"the header's size one larger", Damage::Size},
    {"the header's item count one larger", Damage::Count},
    {"the header's flags cleared", Damage::Flags},
    {"every field of the header damaged", Damage::Everything},
};

Data damaged(Data file, Damage damage) {
  const size_t header = header_offset(file);
  EXPECT_EQ(std::memcmp(file.data() + header, "APETAGEX", 8), 0);
  switch (damage) {
    case Damage::Size: put_le32(file, header + 12, le32(file, header + 12) + 1); break;
    case Damage::Count: put_le32(file, header + 16, le32(file, header + 16) + 1); break;
    case Damage::Flags: put_le32(file, header + 20, 0); break;
    case Damage::Everything: std::fill(file.begin() + header + 8, file.begin() + header + 32, 0xFF);
  }
  return file;
}

std::vector<std::string> titles(const ReadResult& result) {
  std::vector<std::string> out;
  const NativeTag* tag = result.find(TagFormat::Ape);
  if (!tag) return out;
  for (const TagItem& item : tag->to_generic().items) {
    if (item.key == ItemKey::TrackTitle && item.text()) out.push_back(*item.text());
  }
  return out;
}

size_t count_of(const Data& bytes, std::string_view what) {
  size_t found = 0;
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), what.begin(), what.end())) != bytes.end(); ++at) {
    ++found;
  }
  return found;
}

// The tag of one damaged file starts at its header; the clear and the write
// keep the bytes before it, and after them comes nothing (clear) or exactly
// one new tag. (In MPEG audio the APE tag is a secondary tag, which saves
// keep as read: there the place of the tag is what counts.)
void expect_saves_leave_no_stray_header(const Data& file, const std::string& title,
                                        bool primary = true) {
  const size_t header = header_offset(file);
  const Data audio(file.begin(), file.begin() + static_cast<ptrdiff_t>(header));
  ASSERT_EQ(count_of(audio, "APETAGEX"), 0u);

  auto read = read_data(file);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(titles(*read), std::vector<std::string>{title});
  const auto* layout = dynamic_cast<const FramedLayout*>(read->layout.get());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->ranges().ape, (ByteRange{header, file.size() - header}));
  if (!primary) return;

  ReadResult cleared = std::move(*read);
  cleared.insert(
      std::make_unique<ApeTag>(ApeVersion::V2, kApeHasHeaderFlag, true, std::vector<ApeItem>{}));
  auto without = save_both(cleared, file);
  ASSERT_TRUE(without) << without.error().text();
  EXPECT_EQ(*without, audio) << "a clear leaves exactly the audio";
  auto reread = read_data(*without);
  ASSERT_TRUE(reread) << reread.error().text();
  EXPECT_EQ(reread->find(TagFormat::Ape), nullptr);

  auto again = read_data(file);
  ASSERT_TRUE(again);
  again->find(TagFormat::Ape)->insert_item(text_item(ItemKey::TrackTitle, "New title"));
  auto written = save_both(*again, file);
  ASSERT_TRUE(written) << written.error().text();
  ASSERT_GT(written->size(), audio.size());
  EXPECT_TRUE(std::equal(audio.begin(), audio.end(), written->begin()));
  // One header and one footer.
  EXPECT_EQ(count_of(*written, "APETAGEX"), 2u);
  EXPECT_EQ(header_offset(*written), audio.size());
  auto written_read = read_data(*written);
  ASSERT_TRUE(written_read) << written_read.error().text();
  EXPECT_EQ(titles(*written_read), std::vector<std::string>{"New title"});
}

// The committed fixtures, one damage each, made by the real tools.
TEST(ApeHeaderDamage, FixturesOfEveryTypeSaveWithoutAStrayHeader) {
  for (const char* name : {"damaged/ape-header-size.mp3", "damaged/ape-header-count.wv",
                           "damaged/ape-header-flags.mpc", "damaged/ape-header-damaged.ape"}) {
    SCOPED_TRACE(name);
    const bool mpeg = std::string_view(name).ends_with(".mp3");
    expect_saves_leave_no_stray_header(fixture_bytes(name), "APE Title", !mpeg);
  }
}

// Every damage on the intact files of the four types.
TEST(ApeHeaderDamage, EveryDamageOfTheHeaderOnEveryType) {
  const Data intact_mp3 = fixture_bytes("damaged/ape-header-size.mp3");
  const std::pair<const char*, const char*> bases[] = {{"wv/tags.wv", "WavPack Title"},
                                                       {"mpc/sv8-tags.mpc", "APE Title"},
                                                       {"ape/v3990-tags.ape", "APE Title"}};
  for (const auto& [base, title] : bases) {
    const Data intact = fixture_bytes(base);
    for (const DamageCase& d : kDamages) {
      SCOPED_TRACE(std::string(base) + ": " + d.name);
      expect_saves_leave_no_stray_header(damaged(intact, d.damage), title);
    }
  }
  // The MP3 fixture with its header put right first.
  Data mp3 = intact_mp3;
  const size_t header = header_offset(mp3);
  put_le32(mp3, header + 12, le32(mp3, mp3.size() - kBlock + 12));
  for (const DamageCase& d : kDamages) {
    SCOPED_TRACE(std::string("mp3: ") + d.name);
    expect_saves_leave_no_stray_header(damaged(mp3, d.damage), "APE Title", false);
  }
}

}  // namespace
}  // namespace tagsmith::engine::testing
