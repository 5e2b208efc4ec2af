// Other readers on the tags we render: every fixture's tag, rendered as read
// and rendered after a full edit, is put in front of the fixture's audio and
// read by mutagen and eyeD3 (independent_readers.py), and ffmpeg must decode
// the same audio as from the fixture. id3lib's id3v2 tool reads no ID3v2.4
// tag at all, so it cannot serve here.
//
// Without the tools the test is skipped, visibly; under CI (the CI
// environment variable set) it fails instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixture_tags.h"
#include "support/decoded_audio.h"
#include "support/json_text.h"
#include "support/record_edit.h"
#include "support/temp_dir.h"
#include "support/tool_runs.h"
#include "tag_writing.h"

namespace tagsmith::engine::testing {
namespace {

namespace fs = std::filesystem;

std::string hex(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

// The frame as independent_readers.py prints what mutagen found in it; the
// frame ID alone for frames whose fields we do not interpret.
std::vector<std::string> frame_fields(const id3v2::Frame& frame) {
  std::vector<std::string> fields{frame.id};
  if (frame.state != id3v2::FrameState::Decoded) return fields;
  const auto append = [&](const std::vector<std::string>& values) {
    fields.insert(fields.end(), values.begin(), values.end());
  };
  if (const auto* text = std::get_if<id3v2::TextFields>(&frame.fields)) {
    append(text->values);
  } else if (const auto* user_text = std::get_if<id3v2::UserTextFields>(&frame.fields)) {
    fields.push_back(user_text->description);
    append(user_text->values);
  } else if (const auto* comment = std::get_if<id3v2::CommentFields>(&frame.fields)) {
    fields.push_back(comment->language);
    fields.push_back(comment->description);
    append(comment->values);
  } else if (const auto* picture = std::get_if<id3v2::PictureFields>(&frame.fields)) {
    fields.push_back(picture->mime);
    fields.push_back(std::to_string(picture->picture_type));
    fields.push_back(picture->description);
    fields.push_back(hex(frame.picture_data()));
  }
  return fields;
}

// The frames that the records read and write: mutagen must find each of
// them with exactly our fields.
bool is_record_frame(const std::string& id) {
  static const std::set<std::string> kIds{"TIT2", "TALB", "TPE1", "TPE2", "TCON", "TRCK",
                                          "TPOS", "TDRC", "COMM", "TXXX", "APIC"};
  return kIds.count(id) > 0;
}

// mutagen reads the ID3v2.4 time frames as timestamps and gives a text that
// is none ("abc", "-2021", "  2021") as something else ("", "0099" for
// "99"): for such values only the frame itself is compared.
bool is_time_frame(const std::string& id) {
  return id == "TDRC" || id == "TDOR" || id == "TDRL" || id == "TDEN" || id == "TDTG";
}

bool is_timestamp(std::string_view text) {
  static constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:dd";
  if (text.size() < 4 || text.size() > kPattern.size()) return false;
  if (text.size() != 4 && text.size() != 7 && text.size() != 10 && text.size() % 3 != 1) {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return false;
  }
  return true;
}

bool mutagen_reads_as_stored(const id3v2::Frame& frame) {
  if (!is_time_frame(frame.id)) return true;
  const auto* text = std::get_if<id3v2::TextFields>(&frame.fields);
  return !text || std::all_of(text->values.begin(), text->values.end(), is_timestamp);
}

// What a full record write does to the primary tag.
void edit_as_a_full_record_would(NativeTag& tag, const Bytes& png) {
  static const std::vector<RecordField> kRecord{
      {{ItemKey::TrackTitle, "Neu ♫ Titel"}},
      {{ItemKey::TrackArtist, "A"}, {ItemKey::TrackArtists, "A, B"}},
      {{ItemKey::AlbumTitle, "Album"}},
      {{ItemKey::RecordingDate, "2024"}},
      {{ItemKey::Genre, "Jazz"}},
      {{ItemKey::TrackNumber, "3"}},
      {{ItemKey::TrackTotal, "12"}},
      {{ItemKey::DiscNumber, "1"}},
      {{ItemKey::AlbumArtist, "X, Y"}},
      {{ItemKey::Comment, "new comment"}},
  };
  merge_record_fields(tag, kRecord);
  tag.remove_pictures([](uint32_t type) { return type == 3; });
  tag.add_picture(Picture{3, MimeType::known(MimeType::Kind::Png), "cover", png},
                  PicturePlace::First);
}

struct WrittenFile {
  std::string name;  // fixture and variant
  std::string path;
  std::string original;           // the fixture's path
  std::unique_ptr<Id3v2Tag> tag;  // the rendered tag, read back; null when it rendered empty
};

TEST(Id3v2IndependentReaders, ReadTheRenderedTagsAndDecodeTheSameAudio) {
  if (auto missing = missing_tools({"ffmpeg"}, {"mutagen.id3", "eyed3"})) {
    return skip_or_fail(*missing);
  }
  const TempDir dir("id3v2-readers");
  const Bytes png = fixture_bytes("misc/green-8x8.png");
  std::vector<WrittenFile> written;
  for (const FixtureTag& fixture : fixture_tags()) {
    if (fixture.offset != 0) continue;  // chunk placement is the containers' part
    for (const bool edited : {false, true}) {
      auto tag = parse(tag_bytes(fixture));
      if (edited) edit_as_a_full_record_would(*tag, png);
      Bytes file = render(*tag);
      WrittenFile out;
      out.name = fixture.fixture + (edited ? " (edited)" : " (as read)");
      if (!file.empty()) out.tag = parse(file);
      file.insert(file.end(), fixture.file.begin() + static_cast<std::ptrdiff_t>(fixture.size),
                  fixture.file.end());
      out.path = dir.write(
          std::to_string(written.size()) + fs::path(fixture.fixture).extension().string(), file);
      out.original = fixture_path(fixture.fixture);
      written.push_back(std::move(out));
    }
  }
  ASSERT_FALSE(written.empty());

  std::vector<std::string> read_by_readers;  // the files that have a tag
  std::vector<std::string> decoded_files;    // every original once, every file written
  for (const WrittenFile& file : written) {
    if (file.tag) read_by_readers.push_back(file.path);
    if (std::find(decoded_files.begin(), decoded_files.end(), file.original) ==
        decoded_files.end()) {
      decoded_files.push_back(file.original);
    }
  }
  for (const WrittenFile& file : written) decoded_files.push_back(file.path);
  const CommandResult readers = run_command(python_script_command(
      (fs::path(__FILE__).parent_path() / "independent_readers.py").string(), read_by_readers));
  ASSERT_EQ(readers.status, 0) << readers.output;
  std::map<std::string, std::set<std::string>> found;
  for (const std::string& line : lines_of(readers.output)) {
    // Lines start with the quoted path: ["<path>", ...
    const size_t end = line.find("\", ");
    if (line.size() > 2 && end != std::string::npos) found[line.substr(2, end - 2)].insert(line);
  }
  const auto decoded = decoded_md5s(decoded_files);
  std::map<std::string, std::optional<std::string>> md5;
  for (size_t i = 0; i < decoded_files.size(); ++i) md5[decoded_files[i]] = decoded[i];

  for (const WrittenFile& file : written) {
    SCOPED_TRACE(file.name);
    ASSERT_TRUE(md5.at(file.original)) << "ffmpeg decodes nothing from " << file.original;
    EXPECT_EQ(md5.at(file.path), md5.at(file.original));
    if (!file.tag) continue;

    const std::set<std::string>& lines = found[file.path];
    const auto line = [&](std::vector<std::string> fields) {
      fields.insert(fields.begin(), file.path);
      return json_array(fields);
    };
    for (const char* reader : {"mutagen", "eyed3"}) {
      EXPECT_TRUE(lines.count(line({reader, "version", "2.4.0"}))) << reader;
      for (const std::string& seen : lines) {
        EXPECT_EQ(seen.find(json_string(reader) + ", \"error\""), std::string::npos) << seen;
      }
    }

    // mutagen: the frames we wrote, each with our fields where both sides
    // interpret it; eyeD3: the same frame IDs, and the title.
    std::set<std::string> ours_mutagen;
    std::set<std::string> loosely_compared;  // line prefixes of frames compared by ID
    std::set<std::string> ours_eyed3;
    std::string title;  // eyeD3 gives the values of TIT2 with the NUL between them
    for (const id3v2::Frame& frame : file.tag->frames()) {
      std::vector<std::string> fields = frame_fields(frame);
      fields.insert(fields.begin(), {"mutagen", "frame"});
      if (!mutagen_reads_as_stored(frame)) {
        const std::string id_line = line({"mutagen", "frame", frame.id});
        std::string prefix = id_line;
        prefix.pop_back();  // the closing bracket
        loosely_compared.insert(std::move(prefix));
      } else if (is_record_frame(frame.id)) {
        EXPECT_TRUE(lines.count(line(fields))) << line(fields);
      }
      ours_mutagen.insert(line(fields));
      ours_mutagen.insert(line({"mutagen", "frame", frame.id}));
      ours_eyed3.insert(line({"eyed3", "frame", frame.id}));
      const auto* text = std::get_if<id3v2::TextFields>(&frame.fields);
      if (frame.id == "TIT2" && title.empty() && text) {
        for (size_t i = 0; i < text->values.size(); ++i) {
          if (i) title += '\0';
          title += text->values[i];
        }
      }
    }
    const auto compared_loosely = [&](const std::string& seen) {
      return std::any_of(loosely_compared.begin(), loosely_compared.end(),
                         [&](const std::string& prefix) { return seen.starts_with(prefix); });
    };
    std::set<std::string> seen_eyed3;
    for (const std::string& seen : lines) {
      if (seen.find("\"mutagen\", \"frame\"") != std::string::npos && !compared_loosely(seen)) {
        EXPECT_TRUE(ours_mutagen.count(seen)) << "mutagen found " << seen;
      }
      if (seen.find("\"eyed3\", \"frame\"") != std::string::npos) seen_eyed3.insert(seen);
    }
    EXPECT_EQ(seen_eyed3, ours_eyed3);
    EXPECT_TRUE(lines.count(line({"eyed3", "title", title}))) << title;
  }
}

}  // namespace
}  // namespace tagsmith::engine::testing
