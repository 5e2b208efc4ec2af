// Saving a fragmented file: the offsets that point past moov (tfhd base data
// offsets, the fragment index, the segment index) follow the moved bytes.
#include <gtest/gtest.h>

#include "item_names.h"
#include "layout_builder.h"
#include "save_helpers.h"

namespace tagsmith::engine::mp4::testing {
namespace {

Bytes be64(uint64_t value) {
  Bytes out;
  put_be(out, value, 8);
  return out;
}

// tfhd with a base data offset (flag 1), or relative to its moof (flag
// 0x20000, default-base-is-moof).
Bytes tfhd(std::optional<uint64_t> base) {
  return base ? full_box("tfhd", 0x000001, cat({be32(1), be64(*base)}))
              : full_box("tfhd", 0x020000, be32(1));
}
Bytes traf(std::optional<uint64_t> base) {
  return box("traf", cat({tfhd(base), full_box("trun", 0, be32(0))}));
}
Bytes moof(uint32_t sequence, std::initializer_list<Bytes> trafs) {
  return box("moof", cat({full_box("mfhd", 0, be32(sequence)), cat(trafs)}));
}
// tfra entries of one byte each for the traf, trun and sample numbers.
Bytes tfra(uint8_t version, const std::vector<uint64_t>& moof_offsets) {
  Bytes payload = cat({be32(1), be32(0), be32(static_cast<uint32_t>(moof_offsets.size()))});
  const size_t width = version == 1 ? 8 : 4;
  for (uint64_t offset : moof_offsets) {
    put_be(payload, 0, width);  // time
    put_be(payload, offset, width);
    payload.insert(payload.end(), {1, 1, 1});
  }
  return full_box("tfra", uint32_t{version} << 24, payload);
}
// sidx version 0 with one reference per range, counted from its own end.
Bytes sidx(uint64_t first_offset, const std::vector<uint32_t>& sizes) {
  Bytes payload = cat({be32(1), be32(1000), be32(0), be32(static_cast<uint32_t>(first_offset)),
                       be16(0), be16(static_cast<uint16_t>(sizes.size()))});
  for (uint32_t size : sizes) payload = cat({payload, be32(size), be32(100), be32(0x90000000)});
  return full_box("sidx", 0, payload);
}

struct Fragmented {
  Bytes file;
  std::vector<uint64_t> media_at;  // the mdat payloads
};

// ftyp, [sidx], moov, [sidx], two fragments, mfra: the first fragment's
// track fragments carry absolute base offsets, the second has one relative
// to its moof.
Fragmented fragmented(bool sidx_first) {
  const Bytes header = ftyp();
  const Bytes moov_box =
      moov({mvhd(), track(chunk_offsets({}, false)), box("mvex", full_box("trex", 0, Bytes(20, 0))),
            udta_with(ilst({item(kTitle, {utf8_data("T")})}))});
  const Bytes media1 = box("mdat", chunk_payload(2));
  const Bytes media2 = box("mdat", Bytes(kChunkSize, 0x33));
  // Each moof's base offsets point at its mdat's payload. Sizes do not
  // depend on the values: lay out once, then again with the offsets.
  auto build_at = [&](uint64_t at1, uint64_t at2, uint64_t size1, uint64_t size2) {
    const uint64_t media1_at = at1 + size1 + 8;
    const uint64_t media2_at = at2 + size2 + 8;
    return std::tuple{moof(1, {traf(media1_at), traf(media1_at + kChunkSize)}),
                      moof(2, {traf(media2_at), traf(std::nullopt)}), media1_at, media2_at};
  };
  const auto [m1, m2, unused1, unused2] = build_at(0, 0, 0, 0);
  const Bytes index = sidx(0, {0, 0});
  const uint64_t moof1_at = header.size() + index.size() + moov_box.size();
  const uint64_t moof2_at = moof1_at + m1.size() + media1.size();
  const auto [moof1, moof2, media1_at, media2_at] =
      build_at(moof1_at, moof2_at, m1.size(), m2.size());
  const uint32_t range1 = static_cast<uint32_t>(moof1.size() + media1.size());
  const uint32_t range2 = static_cast<uint32_t>(moof2.size() + media2.size());
  const Bytes mfra = box("mfra", cat({tfra(1, {moof1_at, moof2_at}), tfra(0, {moof1_at, moof2_at}),
                                      full_box("mfro", 0, be32(0))}));
  Fragmented out;
  out.media_at = {media1_at, media1_at + kChunkSize, media2_at};
  if (sidx_first) {
    out.file = cat({header, sidx(moov_box.size(), {range1, range2}), moov_box, moof1, media1, moof2,
                    media2, mfra});
  } else {
    out.file =
        cat({header, moov_box, sidx(0, {range1, range2}), moof1, media1, moof2, media2, mfra});
  }
  return out;
}

std::vector<BoxHeader> top_boxes(const Bytes& file, const FourCC& type) {
  auto structure = read_structure(file);
  EXPECT_TRUE(structure) << structure.error().text();
  std::vector<BoxHeader> found;
  if (!structure) return found;
  for (const BoxHeader& box : structure->layout.top_level) {
    if (box.type == type) found.push_back(box);
  }
  return found;
}

uint64_t be_at(const Bytes& file, uint64_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | file.at(at + i);
  return value;
}

// The base data offsets of every tfhd that has one, in file order.
std::vector<uint64_t> base_offsets(const Bytes& file) {
  std::vector<uint64_t> bases;
  for (const BoxHeader& moof_box : top_boxes(file, fourcc("moof"))) {
    BoxCursor trafs(
        std::span<const uint8_t>(file).subspan(moof_box.payload_offset(), moof_box.payload_size()),
        moof_box.payload_offset());
    while (!trafs.at_end()) {
      auto traf_box = trafs.next();
      if (!traf_box || traf_box->header.type != fourcc("traf")) continue;
      const BoxHeader tfhd_box =
          *decode_box_header(traf_box->payload(), traf_box->header.payload_offset(), 64);
      if (be_at(file, tfhd_box.payload_offset(), 4) & 1) {
        bases.push_back(be_at(file, tfhd_box.payload_offset() + 8, 8));
      }
    }
  }
  return bases;
}

TEST(Mp4Fragments, OffsetsPastMoovFollowTheFragments) {
  for (bool sidx_first : {false, true}) {
    SCOPED_TRACE(sidx_first ? "sidx before moov" : "sidx after moov");
    const Fragmented built = fragmented(sidx_first);
    ASSERT_EQ(base_offsets(built.file), built.media_at);
    const std::string title(500, 't');
    auto saved = save_edited(built.file, set_text(ItemKey::TrackTitle, title));
    ASSERT_TRUE(saved) << saved.error().text();
    const Bytes& after = saved->bytes;
    EXPECT_EQ(texts_of(read_generic(after), ItemKey::TrackTitle), std::vector<std::string>{title});

    // Every base data offset points at the bytes it pointed at before.
    const auto bases = base_offsets(after);
    ASSERT_EQ(bases.size(), built.media_at.size());
    for (size_t i = 0; i < bases.size(); ++i) {
      EXPECT_NE(bases[i], built.media_at[i]);
      EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(bases[i]),
                             after.begin() + static_cast<std::ptrdiff_t>(bases[i] + kChunkSize),
                             built.file.begin() + static_cast<std::ptrdiff_t>(built.media_at[i])));
    }
    // The relative tfhd is as it was.
    const Bytes relative = tfhd(std::nullopt);
    EXPECT_NE(std::search(after.begin(), after.end(), relative.begin(), relative.end()),
              after.end());

    // Both fragment index tables (64- and 32-bit) name the moved moofs.
    const auto moofs = top_boxes(after, fourcc("moof"));
    ASSERT_EQ(moofs.size(), 2u);
    const BoxHeader mfra = top_boxes(after, fourcc("mfra")).at(0);
    const uint64_t tfra1 = mfra.payload_offset();
    const uint64_t tfra1_size = be_at(after, tfra1, 4);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(be_at(after, tfra1 + 24 + 8 + i * 19, 8), moofs[i].offset);
      EXPECT_EQ(be_at(after, tfra1 + tfra1_size + 24 + 4 + i * 11, 4), moofs[i].offset);
    }

    // The segment index still starts at the first moof and spans both
    // fragments.
    const BoxHeader index = top_boxes(after, fourcc("sidx")).at(0);
    const uint64_t first_offset = be_at(after, index.payload_offset() + 16, 4);
    EXPECT_EQ(index.end() + first_offset, moofs[0].offset);
    const uint64_t refs = index.payload_offset() + 24;
    EXPECT_EQ(index.end() + first_offset + be_at(after, refs, 4), moofs[1].offset);
    EXPECT_EQ(be_at(after, refs + 12, 4), after.size() - mfra.size - moofs[1].offset);
  }
}

TEST(Mp4Fragments, AFragmentIndexEntryThatWouldPass32BitsFailsTheSave) {
  const Bytes header = ftyp();
  const Bytes moov_box = moov({mvhd(), udta_with(ilst({item(kTitle, {utf8_data("T")})}))});
  const Bytes file =
      cat({header, moov_box,
           box("mfra", cat({tfra(0, {uint64_t{UINT32_MAX} - 10}), full_box("mfro", 0, be32(0))}))});
  auto saved = save_edited(file, set_text(ItemKey::TrackTitle, std::string(100, 'x')));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), ErrorKind::TooMuchData);
}

}  // namespace
}  // namespace tagsmith::engine::mp4::testing
