// Where the audio of an SV8 stream ends, for a save: its packets must end
// exactly where the trailing tags begin, with a stream-end packet. A damaged
// packet size leaves that place unclear: the file still reads, and every
// save of it is refused, so that no save changes what a decoder takes for
// the audio.
#include <gtest/gtest.h>

#include "ape/ape_bytes.h"
#include "engine/io/memory_stream.h"
#include "engine/musepack/musepack_file.h"
#include "engine/musepack/musepack_sv8.h"
#include "musepack/musepack_bytes.h"
#include "support/fixtures.h"
#include "support/layout_saving.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::sv8_audio_packet;
using testing::sv8_end_packet;
using testing::sv8_packet;
using testing::sv8_stream;
using testing::sv8_stream_header;

const Bytes kApeTag = testing::ape_tag({.items = {testing::ape_item("Title", "Stream")}});

Bytes with_tag(const Bytes& stream) {
  Bytes out = stream;
  testing::append(out, kApeTag);
  return out;
}

// The stream-end packet with its size field damaged to `size`.
Bytes end_packet_of_size(uint8_t size) {
  return Bytes{'S', 'E', size};
}

TEST(MusepackPacketEnd, ThePacketsMustEndWithAStreamEndWhereTheTagsBegin) {
  const Bytes head = sv8_stream_header({});
  struct Case {
    const char* name;
    std::vector<Bytes> packets;
    const char* damage;  // nullptr: the end is clear
  };
  const Case cases[] = {
      {"one stream", {head, sv8_audio_packet(), sv8_end_packet()}, nullptr},
      {"chained streams",
       {head, sv8_audio_packet(), sv8_end_packet(), head, sv8_audio_packet(), sv8_end_packet()},
       nullptr},
      {"a stream-end packet of size 0",
       {head, sv8_audio_packet(), end_packet_of_size(0)},
       "Mpc: packet smaller than its header"},
      {"a stream-end packet larger than what is left",
       {head, sv8_audio_packet(), end_packet_of_size(9)},
       "Mpc: a packet runs into the trailing tags"},
      {"no stream-end packet",
       {head, sv8_audio_packet()},
       "Mpc: the audio does not end with a stream-end packet"},
      {"bytes after the stream-end packet",
       {head, sv8_audio_packet(), sv8_end_packet(), Bytes{0, 0, 0, 0}},
       "Mpc: invalid packet key"},
      // An audio packet whose size is too small: the walk goes on inside its
      // payload, whose bytes read as a packet "DD" of 68 bytes.
      {"an audio packet too short for its size",
       {head, Bytes{'A', 'P', 5, 0x44, 0x44}, Bytes(40, 0x44), sv8_end_packet()},
       "Mpc: a packet runs into the trailing tags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = sv8_stream(c.packets);
    const Bytes file = with_tag(stream);
    MemoryStream bytes(file);
    auto result = read_musepack_file(bytes, {});
    ASSERT_TRUE(result) << result.error().text();
    ASSERT_NE(result->find(TagFormat::Ape), nullptr);

    const uint64_t audio_start = 4 + head.size();
    auto ends = check_sv8_packets_end_at(bytes, audio_start, stream.size());
    auto saved = testing::save_with_layout(file, *result);
    if (c.damage == nullptr) {
      EXPECT_TRUE(ends) << ends.error().text();
      EXPECT_TRUE(saved) << saved.error().text();
      continue;
    }
    ASSERT_FALSE(ends);
    EXPECT_EQ(ends.error().text(), c.damage);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), ErrorKind::EncodeFailed);
    EXPECT_EQ(saved.error().text(), "Mpc: where the audio ends is unclear (" +
                                        std::string(c.damage).substr(5) +
                                        "), so the tags cannot be saved");
  }
}

// mpcenc's stream with its stream-end packet's size damaged to 0, by the
// fixture script: read as before, never saved; the intact stream saves.
TEST(MusepackPacketEnd, TheDamagedFixtureReadsAndRefusesEverySave) {
  for (const char* name : {"damaged/sv8-se-size-zero.mpc", "mpc/sv8-tags.mpc"}) {
    SCOPED_TRACE(name);
    const Bytes file = testing::fixture_bytes(name);
    MemoryStream bytes(file);
    auto result = read_musepack_file(bytes, {});
    ASSERT_TRUE(result) << result.error().text();
    ASSERT_NE(result->find(TagFormat::Ape), nullptr);
    const bool damaged = std::string_view(name).starts_with("damaged/");
    EXPECT_EQ(testing::save_with_layout(file, *result).has_value(), !damaged);
  }
}

}  // namespace
}  // namespace tagsmith::engine
