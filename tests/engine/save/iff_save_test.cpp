// Saving WAV, AIFF and AIFF-C files: the ID3v2 tag in one "ID3 " chunk, every
// other chunk written back byte for byte, the form's size and pad bytes right.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/riff/iff_rewrite.h"
#include "mpeg/read_check.h"
#include "riff/chunk_bytes.h"
#include "save/fake_tag.h"
#include "support/saving.h"

namespace tagsmith::engine {
namespace {

using testing::Bytes;
using testing::concat;
using testing::FakeTag;
using testing::filled;
using testing::id3v2_tag;
using testing::Order;
using testing::text_bytes;

// One kind of form, and the chunks its reader needs.
struct FormKind {
  std::string name;
  // The four-character id that opens the file. The form type follows the size, so a WAV file
  // begins with "RIFF", its size, then "WAVE".
  std::string_view container;
  std::string_view type;
  // Byte order of the size fields: little-endian in RIFF, big-endian in FORM.
  Order order;
  Bytes format_chunk;  // "fmt " or COMM
  std::string_view audio_id;
  std::string_view text_id;  // a chunk of the other tag format (LIST, NAME)

  // Wraps a payload in a header in this kind's byte order. Passing false for `pad` leaves out the
  // byte that follows an odd payload, which makes a file that ends without its last pad byte.
  Bytes chunk(std::string_view id, const Bytes& payload, bool pad = true) const {
    return testing::chunk(id, payload, order, pad);
  }
  Bytes form(const Bytes& chunks) const { return testing::form(container, type, chunks, order); }
  // Puts `stored_size` in the form's header whatever the chunks add up to, for the cases whose
  // size field is wrong on purpose.
  Bytes form(const Bytes& chunks, uint32_t stored_size) const {
    return testing::form(container, type, chunks, order, stored_size);
  }
  Bytes audio(size_t size = 64) const { return chunk(audio_id, filled(size, 0x11)); }
  // Gives every kind a title outside ID3v2, so that a test can see the other tag survive the save.
  // WAV keeps it as INAM inside a LIST chunk, the AIFF kinds as the bare payload of a NAME chunk.
  Bytes text() const {
    return text_id == "LIST" ? testing::info_list({{"INAM", "Info title"}})
                             : chunk(text_id, text_bytes("Text title"));
  }
  // An audio chunk that declares `declared` bytes but holds 63.
  Bytes open_audio(uint32_t declared) const {
    // The header is put together by hand because the declared size must differ from the payload.
    // The payload is odd and has no pad byte after it, so nothing may be added behind it either.
    return concat({text_bytes(audio_id), testing::u32(declared, order), filled(63, 0x22)});
  }
};

// Later tests take WAV as kKinds[0], so it has to stay first.
const std::vector<FormKind> kKinds{
    {"WAV", "RIFF", "WAVE", Order::Little, testing::fmt_chunk(), "data", "LIST"},
    {"AIFF", "FORM", "AIFF", Order::Big, testing::comm_chunk(), "SSND", "NAME"},
    {"AIFF-C", "FORM", "AIFC", Order::Big, testing::comm_chunk("NONE"), "SSND", "NAME"},
};

// A nine-letter title takes 30 bytes here and the second argument is added to that: kOld is 50
// bytes, kOdd 37 and kLarge 331. The old and new titles differ so that reading back shows which
// tag was kept.
const Bytes kOld = id3v2_tag("Old title", 20);
const Bytes kOdd = id3v2_tag("New title", 7);  // 37 bytes: its chunk takes a pad byte
const Bytes kLarge = id3v2_tag("New title", 301);

// One save: `before` is read, given `tag` as its ID3v2 tag and saved, and the outcome must equal
// `after` byte for byte. An empty `tag` stands for a tag that renders to nothing.
struct RewriteCase {
  std::string name;
  Bytes before;
  Bytes tag;  // what the new ID3v2 tag renders
  Bytes after;
  WriteOptions options = {};
};

// Builds both sides of each case with the same helpers, so the expected form size and pad bytes
// follow from the chunks listed.
std::vector<RewriteCase> cases_for(const FormKind& k) {
  const Bytes& fmt = k.format_chunk;
  // 3 + 125 = 128 bytes, the length of an ID3v1 tag, placed behind the form where its size must
  // not count them.
  const Bytes stray = concat({text_bytes("TAG"), filled(125, 'x')});
  WriteOptions lower_case;
  lower_case.uppercase_id3v2_chunk = false;
  // In the first case the new chunk takes 8 + 37 + 1 = 46 bytes, and the form's size grows by as
  // much. In the second, a chunk of 8 + 50 = 58 bytes becomes one of 8 + 331 + 1 = 340, so all
  // that follows moves by 282 bytes. Where the last chunk lacks its pad byte, the form grows by
  // 47: that byte and the 46 of the new chunk.
  return {
      {"a file with only the other tag gains an ID3 chunk at the end",
       k.form(concat({fmt, k.text(), k.audio()})), kOdd,
       k.form(concat({fmt, k.text(), k.audio(), k.chunk("ID3 ", kOdd)}))},
      {"an id3 chunk is replaced in place by a larger ID3 chunk",
       k.form(concat({fmt, k.chunk("id3 ", kOld), k.text(), k.audio()})), kLarge,
       k.form(concat({fmt, k.chunk("ID3 ", kLarge), k.text(), k.audio()}))},
      {"a smaller tag", k.form(concat({fmt, k.audio(), k.chunk("ID3 ", kLarge)})), kOdd,
       k.form(concat({fmt, k.audio(), k.chunk("ID3 ", kOdd)}))},
      {"further ID3 chunks are removed",
       k.form(concat({fmt, k.chunk("ID3 ", kOld), k.text(), k.chunk("id3 ", id3v2_tag("Second")),
                      k.audio(), k.chunk("ID3 ", id3v2_tag("Third", 1))})),
       kOdd, k.form(concat({fmt, k.chunk("ID3 ", kOdd), k.text(), k.audio()}))},
      {"a tag of no bytes removes every ID3 chunk",
       k.form(concat({fmt, k.chunk("ID3 ", kOld), k.audio(), k.chunk("id3 ", kOld)})),
       {},
       k.form(concat({fmt, k.audio()}))},
      {"a tag of no bytes adds no chunk",
       k.form(concat({fmt, k.audio()})),
       {},
       k.form(concat({fmt, k.audio()}))},
      {"odd chunks around the tag keep their pad bytes",
       k.form(concat({fmt, k.chunk("odd ", filled(3, 0xEE)), k.chunk("ID3 ", kOld),
                      k.chunk("odd2", filled(5, 0xDD)), k.audio(65)})),
       kOdd,
       k.form(concat({fmt, k.chunk("odd ", filled(3, 0xEE)), k.chunk("ID3 ", kOdd),
                      k.chunk("odd2", filled(5, 0xDD)), k.audio(65)}))},
      {"a last chunk without its pad byte gets one before the new chunk",
       k.form(concat({fmt, k.chunk(k.audio_id, filled(5, 0x11), false)})), kOdd,
       k.form(concat({fmt, k.audio(5), k.chunk("ID3 ", kOdd)}))},
      {"zero padding inside the form stays after the new chunk",
       k.form(concat({fmt, k.audio(), filled(40)})), kOdd,
       k.form(concat({fmt, k.audio(), k.chunk("ID3 ", kOdd), filled(40)}))},
      {"bytes after the form stay after it", concat({k.form(concat({fmt, k.audio()})), stray}),
       kOdd, concat({k.form(concat({fmt, k.audio(), k.chunk("ID3 ", kOdd)})), stray})},
      {"a stored size short of the chunks is mended", k.form(concat({fmt, k.audio(), k.text()}), 4),
       kOdd, k.form(concat({fmt, k.audio(), k.text(), k.chunk("ID3 ", kOdd)}))},
      {"a stored size of 0xFFFFFFFF is mended", k.form(concat({fmt, k.audio()}), 0xFFFFFFFF), kOdd,
       k.form(concat({fmt, k.audio(), k.chunk("ID3 ", kOdd)}))},
      // Readers take an open-ended audio chunk to the end of the data: the
      // tag goes before it, and its header stays as it was.
      {"a piped file's audio chunk of 0xFFFFFFFF bytes",
       k.form(concat({fmt, k.text(), k.open_audio(0xFFFFFFFF)}), 0xFFFFFFFF), kOdd,
       k.form(concat({fmt, k.text(), k.chunk("ID3 ", kOdd), k.open_audio(0xFFFFFFFF)}))},
      {"an audio chunk declaring more than remains", k.form(concat({fmt, k.open_audio(1000)})),
       kOdd, k.form(concat({fmt, k.chunk("ID3 ", kOdd), k.open_audio(1000)}))},
      {"an ID3 chunk before an open-ended audio chunk",
       k.form(concat({fmt, k.chunk("ID3 ", kOld), k.open_audio(0xFFFFFFFF)}), 0xFFFFFFFF), kLarge,
       k.form(concat({fmt, k.chunk("ID3 ", kLarge), k.open_audio(0xFFFFFFFF)}))},
      {"a lower-case chunk name when the options ask for one",
       k.form(concat({fmt, k.chunk("ID3 ", kOld), k.audio()})), kOdd,
       k.form(concat({fmt, k.chunk("id3 ", kOdd), k.audio()})), lower_case},
  };
}

// Reads `data` and gives the result a fake ID3v2 tag that renders to exactly `tag`. The result
// describes the chunks of `data`, so it must be saved over those same bytes.
ReadResult with_new_id3v2(const Bytes& data, const Bytes& tag) {
  auto read = testing::read_data(data);
  EXPECT_TRUE(read) << read.error().text();
  testing::put_tag(*read, std::make_unique<FakeTag>(TagFormat::Id3v2, tag, tag.empty()));
  // *read is part of a local object, which a plain return would copy rather than move.
  return std::move(*read);
}

TEST(IffSave, RewritesTheId3ChunkAndNothingElse) {
  for (const FormKind& kind : kKinds) {
    for (const RewriteCase& c : cases_for(kind)) {
      SCOPED_TRACE(kind.name + ": " + c.name);
      const ReadResult result = with_new_id3v2(c.before, c.tag);
      auto saved = testing::save_both(result, c.before, c.options);
      ASSERT_TRUE(saved) << saved.error().text();
      EXPECT_EQ(*saved, c.after);
      auto again = testing::read_data(*saved);
      ASSERT_TRUE(again) << again.error().text();
      // Each tag saved with bytes in it is titled "New title", so an old or further ID3 chunk left
      // in front would show up here as another title.
      EXPECT_EQ(testing::title_of(*again, TagFormat::Id3v2), c.tag.empty() ? "" : "New title");
      const TagFormat other = kind.text_id == "LIST" ? TagFormat::RiffInfo : TagFormat::AiffText;
      // Cases without a LIST or NAME chunk have no other tag to compare.
      if (const NativeTag* before = result.find(other)) {
        ASSERT_NE(again->find(other), nullptr);
        testing::expect_same_tag(*again->find(other), *before);
      }
    }
  }
}

TEST(IffSave, ATagOfTheOldSizeIsTheOnlyWrite) {
  for (const FormKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    // The new chunk has the old one's length: 37 bytes and a pad byte for 38.
    const Bytes old_tag = id3v2_tag("Old title", 8);
    ASSERT_EQ(old_tag.size(), kOdd.size() + 1);
    // Built only for its length: the form header and the chunks before the tag, which is the
    // offset where the ID3 chunk starts.
    const Bytes head = kind.form(concat({kind.format_chunk, kind.text()}));
    const Bytes data = kind.form(
        concat({kind.format_chunk, kind.text(), kind.chunk("id3 ", old_tag), kind.audio()}));
    const ReadResult result = with_new_id3v2(data, kOdd);
    testing::WriteLog stream(data);
    auto saved = save(result, stream);
    ASSERT_TRUE(saved) << saved.error().text();
    // One write of 8 + 38 = 46 bytes covers the chunk's header, whose name and size both change,
    // the 37 tag bytes and the pad byte. The form keeps its length, so neither its header nor the
    // audio is touched.
    EXPECT_EQ(stream.writes(), (std::vector<ByteRange>{{head.size(), 8 + old_tag.size()}}));
    EXPECT_FALSE(stream.truncated());
    EXPECT_EQ(stream.bytes(), kind.form(concat({kind.format_chunk, kind.text(),
                                                kind.chunk("ID3 ", kOdd), kind.audio()})));
  }
}

// A stream of zero bytes that only has a size: enough for a plan that reads
// no more than the fields it compares its splices with.
class SizeOnlyStream final : public ByteStream {
 public:
  explicit SizeOnlyStream(uint64_t size) : size_(size) {}
  // A position at or past the end reads 0 bytes; without that test the unsigned subtraction would
  // wrap to a huge count.
  Result<size_t> read(std::span<uint8_t> dst) override {
    const size_t n = static_cast<size_t>(
        std::min<uint64_t>(dst.size(), position_ < size_ ? size_ - position_ : 0));
    std::fill_n(dst.begin(), n, uint8_t{0});
    position_ += n;
    return n;
  }
  Result<void> seek(uint64_t position) override {
    position_ = position;
    return {};
  }
  uint64_t position() const noexcept override { return position_; }
  Result<uint64_t> size() override { return size_; }

 private:
  uint64_t size_;
  uint64_t position_ = 0;
};

TEST(IffSave, AFormPastFourGibibytesFailsTheSave) {
  struct Case {
    std::string name;
    // Length of the whole file before the save, including the 8 bytes of id and size that the
    // form's size field leaves out.
    uint64_t data_size;
    bool fits;
  };
  // A 100-byte tag adds a chunk of 108 bytes; chunks are even, so the
  // largest form that fits is 2^32 - 2 bytes long.
  const uint64_t largest = uint64_t{UINT32_MAX} - 1 + 8;
  const std::vector<Case> cases{
      {"the new form just fits", largest - 108, true},
      {"the new form is too long", largest - 108 + 2, false},
  };
  const IffLayout wav_kind{"RIFF", SizeOrder::LittleEndian, FileType::Wav, 4096, "data"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The form is described by hand instead of read, so no file of 4 GiB is needed. The "fmt "
    // header at 12 and its 16 bytes end at 36, where the "data" header starts; its payload runs
    // from 44 to the end of the file.
    IffForm form;
    form.form_type = make_chunk_id("WAVE");
    form.declared_size = static_cast<uint32_t>(c.data_size - 8);
    form.data_size = c.data_size;
    form.chunks = {{make_chunk_id("fmt "), 12, 16, false},
                   {make_chunk_id("data"), 36, static_cast<uint32_t>(c.data_size - 44), false}};
    const IffFormLayout layout(wav_kind, form);
    std::vector<std::unique_ptr<NativeTag>> tags;
    tags.push_back(std::make_unique<FakeTag>(TagFormat::Id3v2, filled(100, 1)));
    SizeOnlyStream source(c.data_size);
    // Only the plan is made; nothing is written.
    auto plan = layout.plan_save(SaveRequest{FileType::Wav, tags, source, WriteOptions{}});
    if (c.fits) {
      ASSERT_TRUE(plan) << plan.error().text();
      EXPECT_EQ(plan->result_size(), largest);
    } else {
      ASSERT_FALSE(plan);
      EXPECT_EQ(plan.error().text(), "Attempted to read/write an abnormally large amount of data");
    }
  }
}

// Reading takes at most 4096 chunks: a form that has them all gets no
// ID3 chunk more, but can still have its ID3 chunk replaced.
TEST(IffSave, AFullFormGetsNoChunkMore) {
  const FormKind& wav = kKinds[0];
  Bytes junk;
  // With the format chunk, one more chunk and the audio, 4093 empty chunks make 4096, both in this
  // form and in the one with an ID3 chunk below.
  for (int i = 0; i < 4093; ++i) junk = concat({junk, wav.chunk("junk", {})});
  const Bytes full = wav.form(concat({wav.format_chunk, junk, wav.chunk("LIST", {}), wav.audio()}));
  const ReadResult result = with_new_id3v2(full, kOdd);
  auto saved = testing::save_both(result, full);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text(), "Wav: too many chunks to add one");

  // The ID3 chunk takes the place of LIST, so replacing it keeps the count at 4096 and the saved
  // file can still be read.
  const Bytes with_id3 =
      wav.form(concat({wav.format_chunk, junk, wav.chunk("ID3 ", kOld), wav.audio()}));
  auto replaced = testing::save_both(with_new_id3v2(with_id3, kOdd), with_id3);
  ASSERT_TRUE(replaced) << replaced.error().text();
  EXPECT_TRUE(testing::read_data(*replaced));
}

TEST(IffSave, FailsBeforeWritingAnything) {
  const FormKind& wav = kKinds[0];
  const Bytes data = wav.form(concat({wav.format_chunk, wav.chunk("ID3 ", kOld), wav.audio()}));
  struct Case {
    std::string name;
    std::unique_ptr<NativeTag> tag;
    std::string error;
  };
  // A Case owns its tag and cannot be copied, so the cases are built in a plain array rather than
  // a vector's initializer list. The loop moves each tag out, which uses the case up.
  Case cases[] = {
      {"the tag cannot be rendered", FakeTag::failing(TagFormat::Id3v2, "the tag does not fit"),
       "the tag does not fit"},
      {"a tag the type cannot carry", std::make_unique<FakeTag>(TagFormat::Ape, Bytes{1}),
       "Attempted to write a tag to a format that does not support it"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read afresh for each case, with an ID3v2 tag that can be saved, so the failure comes from
    // the tag put in next.
    ReadResult result = with_new_id3v2(data, kOdd);
    testing::put_tag(result, std::move(c.tag));
    // save_both also checks that the failed save in place made no write and gave the same error as
    // the save to bytes.
    auto saved = testing::save_both(result, data);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), c.error);
  }
}

}  // namespace
}  // namespace tagsmith::engine
