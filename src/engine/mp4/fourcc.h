// Box and atom names: four bytes, compared as bytes. Names are not text:
// the iTunes atoms begin with the byte 0xA9 ("\xA9nam"), which is the
// copyright sign in Latin-1 but not valid UTF-8 on its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tagsmith::engine::mp4 {

using FourCC = std::array<uint8_t, 4>;

// A name from a four-character literal: fourcc("moov"), fourcc("\xA9nam").
constexpr FourCC fourcc(const char (&name)[5]) noexcept {
  return {static_cast<uint8_t>(name[0]), static_cast<uint8_t>(name[1]),
          static_cast<uint8_t>(name[2]), static_cast<uint8_t>(name[3])};
}

// The first four bytes of `bytes`, which must hold at least four.
inline FourCC fourcc_at(std::span<const uint8_t> bytes) noexcept {
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// The name's bytes as they are stored, for byte-wise key tables.
inline std::string_view fourcc_bytes(const FourCC& name) noexcept {
  return {reinterpret_cast<const char*>(name.data()), name.size()};
}

// The name as UTF-8 text, each byte read as Latin-1 ("\xA9nam" gives "©nam").
std::string fourcc_text(const FourCC& name);

namespace box {
inline constexpr FourCC kFtyp = fourcc("ftyp");
inline constexpr FourCC kMoov = fourcc("moov");
inline constexpr FourCC kMvhd = fourcc("mvhd");
inline constexpr FourCC kTrak = fourcc("trak");
inline constexpr FourCC kMdia = fourcc("mdia");
inline constexpr FourCC kMinf = fourcc("minf");
inline constexpr FourCC kStbl = fourcc("stbl");
inline constexpr FourCC kStco = fourcc("stco");
inline constexpr FourCC kCo64 = fourcc("co64");
inline constexpr FourCC kUdta = fourcc("udta");
inline constexpr FourCC kMeta = fourcc("meta");
inline constexpr FourCC kHdlr = fourcc("hdlr");
inline constexpr FourCC kIlst = fourcc("ilst");
inline constexpr FourCC kMdat = fourcc("mdat");
inline constexpr FourCC kFree = fourcc("free");
inline constexpr FourCC kSkip = fourcc("skip");
inline constexpr FourCC kUuid = fourcc("uuid");
inline constexpr FourCC kData = fourcc("data");
inline constexpr FourCC kMean = fourcc("mean");
inline constexpr FourCC kName = fourcc("name");
inline constexpr FourCC kFreeform = fourcc("----");
inline constexpr FourCC kTrackNumber = fourcc("trkn");
inline constexpr FourCC kDiscNumber = fourcc("disk");
inline constexpr FourCC kGenreNumber = fourcc("gnre");
inline constexpr FourCC kCoverArt = fourcc("covr");
}  // namespace box

}  // namespace tagsmith::engine::mp4
