// Every APE tag of the fixtures, read, rendered and read again: nothing is
// lost, and a tag already in the form we write comes out byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/ape/ape_footer.h"
#include "engine/ape/ape_model.h"
#include "engine/ape/ape_tag.h"
#include "engine/io/memory_stream.h"
#include "support/fixtures.h"

namespace tagsmith::engine {
namespace {

using Bytes = std::vector<uint8_t>;

struct StoredTag {
  std::unique_ptr<ApeTag> tag;
  Bytes bytes;  // as stored, header included
};

// The APE tag at the end of the data, or before an ID3v1 tag there.
std::optional<StoredTag> stored_ape_tag(const Bytes& data) {
  for (uint64_t after : {uint64_t{0}, uint64_t{128}}) {
    if (data.size() < after) break;
    const uint64_t end = data.size() - after;
    MemoryStream stream(data);
    auto found = read_ape_tag_ending_at(stream, end, ReadOptions{});
    if (!found || !*found) continue;
    StoredTag stored;
    stored.tag.reset(dynamic_cast<ApeTag*>((*found)->tag.release()));
    stored.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>((*found)->start),
                        data.begin() + static_cast<std::ptrdiff_t>(end));
    return stored;
  }
  return std::nullopt;
}

std::unique_ptr<ApeTag> read_rendered(const Bytes& bytes) {
  MemoryStream stream(bytes);
  auto found = read_ape_tag_ending_at(stream, bytes.size(), ReadOptions{});
  EXPECT_TRUE(found) << found.error().text();
  if (!found || !*found) return nullptr;
  EXPECT_EQ((*found)->start, 0u);
  return std::unique_ptr<ApeTag>(dynamic_cast<ApeTag*>((*found)->tag.release()));
}

// Whether the stored tag is what rendering writes: APEv2, header and
// footer, no tag flags but the header's, zero reserved bytes.
bool in_written_form(const StoredTag& stored) {
  if (stored.tag->version() != ApeVersion::V2 || !stored.tag->has_header()) return false;
  const auto footer = parse_ape_block(std::span(stored.bytes).last(ApeFooter::kSize));
  return footer && footer->flags == kApeHasHeaderFlag &&
         footer->reserved == std::array<uint8_t, 8>{};
}

std::vector<std::string> fixtures_with_ape_tags() {
  std::vector<std::string> found;
  for (const char* folder : {"ape", "mpc", "wv", "mp3", "aac"}) {
    const std::filesystem::path dir = testing::fixture_path(folder);
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const std::string relative = std::string(folder) + "/" + entry.path().filename().string();
      if (stored_ape_tag(testing::fixture_bytes(relative))) found.push_back(relative);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(ApeRoundTrip, EveryFixtureTagReadsBackAsItWasRead) {
  const std::vector<std::string> fixtures = fixtures_with_ape_tags();
  // The tagged fixtures of every APE container are among them.
  for (const char* folder : {"ape/", "mpc/", "wv/", "mp3/"}) {
    EXPECT_TRUE(std::any_of(fixtures.begin(), fixtures.end(), [&](const std::string& f) {
      return f.rfind(folder, 0) == 0;
    })) << folder;
  }
  size_t unchanged = 0;
  for (const std::string& fixture : fixtures) {
    SCOPED_TRACE(fixture);
    const std::optional<StoredTag> stored = stored_ape_tag(testing::fixture_bytes(fixture));
    ASSERT_TRUE(stored);
    auto bytes = stored->tag->render(WriteOptions{});
    ASSERT_TRUE(bytes) << bytes.error().text();
    const auto again = read_rendered(*bytes);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->version(), ApeVersion::V2);
    EXPECT_TRUE(again->has_header());
    EXPECT_EQ(again->to_generic().items, stored->tag->to_generic().items);
    ASSERT_EQ(again->items().size(), stored->tag->items().size());
    for (size_t i = 0; i < again->items().size(); ++i) {
      const ApeItem& before = stored->tag->items()[i];
      const ApeItem& after = again->items()[i];
      EXPECT_EQ(after.key, before.key);
      EXPECT_EQ(after.value, before.value);
      EXPECT_EQ(after.type, before.type);
      // APEv1 items have no flags of their own.
      EXPECT_EQ(after.flags, stored->tag->version() == ApeVersion::V1 ? 0u : before.flags);
    }
    if (in_written_form(*stored)) {
      EXPECT_EQ(*bytes, stored->bytes);
      ++unchanged;
    }
  }
  // Taggers write APEv2 with header and footer: the byte comparison is made.
  EXPECT_GT(unchanged, 0u);
}

}  // namespace
}  // namespace tagsmith::engine
