// Every base64 decoder this processor runs against the scalar one: the same
// bytes for every valid text and the same refusal for every invalid one,
// wherever in a vector step or in the scalar end the fault sits.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "engine/vorbis/base64.h"
#include "engine/vorbis/base64_decoders.h"
#include "vorbis/comment_builder.h"

namespace tagsmith::engine {

// Names the decoder in test names and failure messages.
void PrintTo(Base64Decoder decoder, std::ostream* out) {
  *out << base64_decoder_name(decoder);
}

namespace {

using testing::Bytes;

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

Bytes random_bytes(size_t size, std::mt19937& random) {
  Bytes out(size);
  for (uint8_t& byte : out) byte = static_cast<uint8_t>(random());
  return out;
}

std::string without_padding(std::string text) {
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

std::optional<Bytes> scalar(std::string_view text) {
  return decode_base64_with(Base64Decoder::Scalar, text);
}

class Base64DecoderTest : public ::testing::TestWithParam<Base64Decoder> {
 protected:
  std::optional<Bytes> decode(std::string_view text) const {
    return decode_base64_with(GetParam(), text);
  }
};

TEST_P(Base64DecoderTest, RestoresRandomBytesOfEveryLengthFromAnyStartAddress) {
  std::mt19937 random(1);
  for (size_t size = 0; size <= 600; ++size) {
    const Bytes input = random_bytes(size, random);
    const std::string padded = testing::encode_base64(input);
    // The text starts at a changing distance from an aligned address.
    const size_t shift = size % 64;
    for (const std::string& text : {padded, without_padding(padded)}) {
      const std::string buffer = std::string(shift, 'A') + text;
      const auto decoded = decode(std::string_view(buffer).substr(shift));
      ASSERT_TRUE(decoded) << text;
      ASSERT_EQ(*decoded, input) << text;
    }
  }
  for (const size_t size : {100000, (1 << 20) + 1}) {
    const Bytes input = random_bytes(size, random);
    EXPECT_EQ(decode(testing::encode_base64(input)), input) << size;
  }
}

TEST_P(Base64DecoderTest, TranslatesEveryCharacterInEveryPlaceOfAGroup) {
  // The alphabet over and over, shifted so that each character takes each of
  // the four places of a group in turn.
  std::string repeated;
  for (int i = 0; i < 9; ++i) repeated += kAlphabet;
  for (size_t shift = 0; shift < 4; ++shift) {
    const std::string_view text = std::string_view(repeated).substr(shift, 512);
    const auto expected = scalar(text);
    ASSERT_TRUE(expected);
    EXPECT_EQ(decode(text), expected) << shift;
  }
}

TEST_P(Base64DecoderTest, RefusesEveryForeignCharacterAtEveryPosition) {
  std::mt19937 random(2);
  // Lengths whose ends leave 0, 2 and 3 characters to the last group, so
  // that faults land in every vector step and in the scalar end.
  for (const size_t length : {256, 130, 99}) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += kAlphabet[random() % kAlphabet.size()];
    ASSERT_TRUE(scalar(text));
    for (int value = 0; value < 256; ++value) {
      const char c = static_cast<char>(value);
      if (kAlphabet.find(c) != std::string_view::npos) continue;
      for (size_t at = 0; at < length; ++at) {
        std::string bad = text;
        bad[at] = c;
        const auto expected = scalar(bad);
        // Only '=' at the end can be taken for padding.
        if (c != '=' || at + 2 < length) {
          ASSERT_FALSE(expected) << value << " at " << at;
        }
        ASSERT_EQ(decode(bad), expected) << length << ": " << value << " at " << at;
      }
    }
  }
}

TEST_P(Base64DecoderTest, TreatsPaddingAndLengthsAfterALongTextAsTheScalarDecoderDoes) {
  const std::string body = testing::encode_base64(Bytes(96, 0x5C));  // 128 characters
  struct Ending {
    std::string_view text;
    bool decodes;
  };
  const Ending endings[] = {
      {"", true},       {"Zg==", true},    {"Zm8=", true},  {"Zg", true},        {"Zm8", true},
      {"Z", false},     {"Z=", false},     {"Z==", false},  {"Zg=", false},      {"Zm8==", false},
      {"Zg===", false}, {"=", false},      {"==", false},   {"====", false},     {"Zm=v", false},
      {"Zm9v=", false}, {"Zm9v\n", false}, {"Zm-_", false}, {"\xC3\xA9", false},
  };
  for (const Ending& ending : endings) {
    const std::string text = body + std::string(ending.text);
    const auto expected = scalar(text);
    EXPECT_EQ(expected.has_value(), ending.decodes) << ending.text;
    EXPECT_EQ(decode(text), expected) << ending.text;
  }
  // Padding inside the long text, at each place of the last vector steps.
  for (size_t at = body.size() - 40; at < body.size(); ++at) {
    std::string text = body;
    text[at] = '=';
    EXPECT_EQ(decode(text), scalar(text)) << at;
  }
}

TEST_P(Base64DecoderTest, AgreesWithTheScalarDecoderOnRandomMostlyValidText) {
  std::mt19937 random(3);
  for (int round = 0; round < 20000; ++round) {
    const size_t length = random() % 300;
    const unsigned foreign_every = 1 + random() % 2000;  // from often to almost never
    std::string text;
    for (size_t i = 0; i < length; ++i) {
      text += random() % foreign_every == 0 ? static_cast<char>(random())
                                            : kAlphabet[random() % kAlphabet.size()];
    }
    if (random() % 4 == 0) text += random() % 2 ? "=" : "==";
    ASSERT_EQ(decode(text), scalar(text)) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Available, Base64DecoderTest,
                         ::testing::ValuesIn(available_base64_decoders().begin(),
                                             available_base64_decoders().end()),
                         [](const ::testing::TestParamInfo<Base64Decoder>& param) {
                           return std::string(base64_decoder_name(param.param));
                         });

TEST(Base64, TheChosenDecoderAgreesWithTheScalarOne) {
  std::mt19937 random(4);
  const Bytes input = random_bytes(3000, random);
  std::string text = testing::encode_base64(input);
  EXPECT_EQ(decode_base64(text), input);
  text[1234] = '.';
  EXPECT_FALSE(decode_base64(text));
}

}  // namespace
}  // namespace tagsmith::engine
