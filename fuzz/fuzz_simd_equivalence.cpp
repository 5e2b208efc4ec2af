// Holds the vector implementations of the Ogg page checksum and of base64
// decoding against the portable ones: any difference aborts.
//
// The input, after its first byte, is checksummed from every available
// kernel, continuing a checksum made of the first four bytes; and decoded as
// base64 twice: as it is (nearly always refused) and mapped into mostly valid
// text, where the first byte sets how often a character stays foreign and
// whether padding ends the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "engine/ogg/ogg_crc_kernels.h"
#include "engine/ogg/ogg_crc_table.h"
#include "engine/vorbis/base64_decoders.h"

using namespace tagsmith::engine;

namespace {

void check_crc(std::span<const uint8_t> bytes) {
  uint32_t start = 0;
  for (size_t i = 0; i < 4 && i < bytes.size(); ++i) start = (start << 8) | bytes[i];
  const uint32_t expected = ogg_crc_update_table(start, bytes);
  for (const OggCrcKernel kernel : available_ogg_crc_kernels()) {
    if (ogg_crc_update_with(kernel, start, bytes) != expected) std::abort();
  }
}

void check_base64(std::string_view text) {
  const auto expected = decode_base64_with(Base64Decoder::Scalar, text);
  for (const Base64Decoder decoder : available_base64_decoders()) {
    if (decode_base64_with(decoder, text) != expected) std::abort();
  }
}

std::string mostly_valid_text(uint8_t mode, std::span<const uint8_t> bytes) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Bytes from `keep` up stay themselves (foreign unless they happen to be
  // in the alphabet); the others become a character of the alphabet.
  const unsigned keep = 256 - (mode & 0x0F);
  std::string text;
  text.reserve(bytes.size() + 2);
  for (const uint8_t byte : bytes) {
    text += byte >= keep ? static_cast<char>(byte) : alphabet[byte % alphabet.size()];
  }
  if (mode & 0x10) text += '=';
  if (mode & 0x20) text += '=';
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  check_crc(rest);
  check_base64({reinterpret_cast<const char*>(rest.data()), rest.size()});
  check_base64(mostly_valid_text(data[0], rest));
  return 0;
}
