#include <gtest/gtest.h>

#include <optional>

#include "engine/vorbis/base64.h"
#include "vorbis/comment_builder.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::bytes_of;

struct Base64Case {
  std::string_view text;
  std::optional<std::string_view> decoded;  // nullopt: undecodable
};

TEST(Base64, DecodesPaddedAndUnpaddedTextAndRefusesEverythingElse) {
  const Base64Case cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      {"Zg", "f"},  // padding left out
      {"Zm8", "fo"},
      {"Z", std::nullopt},  // a single character carries no byte
      {"Zm9vY", std::nullopt},
      {"Zg=", std::nullopt},  // padding that does not complete the group
      {"Zm9v=", std::nullopt},
      {"Zg===", std::nullopt},
      {"====", std::nullopt},
      {"Zm=v", std::nullopt},    // padding inside the text
      {"Zm9v\n", std::nullopt},  // no white space
      {"Zm9 v", std::nullopt},
      {"Zm-_", std::nullopt},  // the URL-safe alphabet is not base64 here
      {"Zm9v\xC3\xA9", std::nullopt},
  };
  for (const Base64Case& c : cases) {
    const auto decoded = decode_base64(c.text);
    if (c.decoded) {
      ASSERT_TRUE(decoded) << c.text;
      EXPECT_EQ(*decoded, bytes_of(*c.decoded)) << c.text;
    } else {
      EXPECT_FALSE(decoded) << c.text;
    }
  }
}

TEST(Base64, EveryByteValueSurvivesAtEveryGroupPhase) {
  Bytes all(256);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(255 - i);
  // Dropping 0, 1 or 2 leading bytes moves the remaining bytes to another place in their group of
  // three. The lengths 256, 255 and 254 also leave 1, 0 and 2 bytes for the last group, which
  // covers each kind of padding.
  for (size_t cut = 0; cut < 3; ++cut) {
    const Bytes input(all.begin() + static_cast<std::ptrdiff_t>(cut), all.end());
    const auto decoded = decode_base64(testing::encode_base64(input));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, input);
  }
}

TEST(Base64, EncodesWithPaddingAndDecodesBackAtEveryLength) {
  const std::pair<std::string_view, std::string_view> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(encode_base64(bytes_of(plain)), encoded) << plain;
  }
  Bytes all(256);
  // The factor 7 is odd, so i * 7 + 3 modulo 256 takes each byte value exactly once.
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 7 + 3);
  for (size_t length = 0; length <= all.size(); ++length) {
    const Bytes input(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    const std::string text = encode_base64(input);
    // The qualified call is the helper's encoder, the unqualified one the encoder under test.
    EXPECT_EQ(text, testing::encode_base64(input)) << length;
    EXPECT_EQ(decode_base64(text), input) << length;
  }
}

// A picture and the fields before it are encoded as one text without being
// joined: the same text at every split point and every length phase.
TEST(Base64, TwoPartsEncodeAsTheirConcatenation) {
  Bytes all(20);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 37 + 11);
  for (size_t length = 0; length <= all.size(); ++length) {
    const Bytes input(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    const std::string whole = testing::encode_base64(input);  // the test's own encoder
    ASSERT_EQ(whole.size(), base64_size(length));
    for (size_t split = 0; split <= length; ++split) {
      const std::span<const uint8_t> bytes(input);
      std::string text(whole.size(), '?');
      encode_base64_to(bytes.first(split), bytes.subspan(split), text.data());
      EXPECT_EQ(text, whole) << "length " << length << ", split " << split;
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine
