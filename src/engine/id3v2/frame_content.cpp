/*
 * Takes a frame's stored body apart in steps that build on each other. parse_frame_flags reads the
 * flag bits and measures the bytes they add at the start of the body, frame_data cuts those bytes
 * off and undoes unsynchronisation, and frame_content inflates what is left. The inflate budget is
 * carried from call to call, so what one frame inflates to is no longer available to the next.
 */
#include "engine/id3v2/frame_content.h"

#include "engine/id3v2/frame_inflate.h"
#include "engine/id3v2/id3v2_header.h"
#include "engine/id3v2/unsynchronisation.h"
#include "engine/io/byte_reader.h"

namespace tagsmith::engine::id3v2 {
namespace {

Error too_short() {
  return Error::id3v2("Frame isn't long enough to extract the necessary information");
}

// Each read moves the reader on, so the order of the reads is the layout: stored 0x00C0 takes four
// bytes of size, then one of encryption method, five in all. Short input is not checked here but
// by the caller, once, through overrun().
FrameFlags v23_flags(uint16_t stored, ByteReader& extension) {
  FrameFlags flags;
  flags.stored = stored;
  flags.tag_alter_preservation = stored & 0x8000;
  flags.file_alter_preservation = stored & 0x4000;
  flags.read_only = stored & 0x2000;
  flags.compressed = stored & 0x0080;
  if (flags.compressed) flags.data_length = extension.u32be();
  if (stored & 0x0040) flags.encryption_method = extension.u8();
  if (stored & 0x0020) flags.group_id = extension.u8();
  return flags;
}

FrameFlags v24_flags(uint16_t stored, ByteReader& extension, bool tag_unsynchronised) {
  FrameFlags flags;
  flags.stored = stored;
  flags.tag_alter_preservation = stored & 0x4000;
  flags.file_alter_preservation = stored & 0x2000;
  flags.read_only = stored & 0x1000;
  flags.compressed = stored & 0x0008;
  // Unsynchronisation declared for the whole tag counts for the frame even when its own bit is
  // clear.
  flags.unsynchronised = tag_unsynchronised || (stored & 0x0002);
  if (stored & 0x0040) flags.group_id = extension.u8();
  if (stored & 0x0004) flags.encryption_method = extension.u8();
  if (stored & 0x0001) {
    const auto b = extension.bytes(4);
    // Any top bit set rules out a synchsafe number: 00 00 01 00 gives 128, while 00 00 00 FF gives
    // 255.
    if (b.size() == 4) {
      // Synchsafe, but read a plain number where a writer stored one.
      flags.data_length =
          (b[0] | b[1] | b[2] | b[3]) & 0x80
              ? (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]
              : synchsafe_u32(b[0], b[1], b[2], b[3]);
    }
  }
  return flags;
}

}  // namespace

Result<ParsedFlags> parse_frame_flags(std::span<const uint8_t> raw, uint16_t stored, uint8_t major,
                                      bool tag_unsynchronised) {
  ParsedFlags parsed;
  // ID3v2.2 frames have no flag bytes, so the defaults stand and the header extension is 0.
  if (major == 2) return parsed;
  ByteReader extension(raw);
  parsed.flags =
      major == 3 ? v23_flags(stored, extension) : v24_flags(stored, extension, tag_unsynchronised);
  if (extension.overrun()) return unexpected(too_short());
  // ID3v2.4 needs the data length of every compressed frame; of an encrypted
  // one only where its method does, so that is no damage.
  if (major == 4 && parsed.flags.compressed && !parsed.flags.data_length) {
    return unexpected(
        Error::id3v2("Encountered an encrypted frame without a data length indicator"));
  }
  parsed.header_extension = extension.position();
  return parsed;
}

SharedBytes frame_data(const SharedBytes& raw, const ParsedFlags& parsed) {
  SharedBytes data = raw.slice_from(parsed.header_extension);
  if (parsed.flags.unsynchronised) {
    if (auto resynchronised = remove_unsynchronisation(data.span())) {
      data = SharedBytes::adopt(std::move(*resynchronised));
    }
  }
  return data;
}

Result<SharedBytes> frame_content(const SharedBytes& data, const FrameFlags& flags,
                                  size_t& inflate_budget) {
  // Encryption is tested first: a frame both compressed and encrypted holds no readable zlib
  // stream until it is decrypted.
  if (flags.encryption_method || !flags.compressed) return data;

  auto inflated = inflate_frame(data.span(), flags.data_length.value_or(0), inflate_budget);
  if (!inflated) return unexpected(std::move(inflated).error());
  // Cannot wrap below zero, because inflate_frame got the budget as its limit and never returns
  // more. A failed inflation leaves the budget as it was.
  inflate_budget -= inflated->size();
  return SharedBytes::adopt(std::move(*inflated));
}

}  // namespace tagsmith::engine::id3v2
