// Every saved FLAC fixture checked by independent tools: ffmpeg decodes the
// same audio, flac verifies the stream, and metaflac and mutagen read the
// comments and pictures the save wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/vorbis/vorbis_comments.h"
#include "flac_save/flac_edits.h"
#include "support/decoded_audio.h"
#include "support/temp_dir.h"
#include "support/tool_runs.h"
#include "support/vorbis_tool_views.h"
#include "vorbis/comment_builder.h"

namespace tagsmith::engine {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;

// The view our own reader gives of the saved bytes, in the same terms.
ToolView our_view(const Bytes& bytes) {
  ToolView view;
  auto result = read_data(bytes);
  EXPECT_TRUE(result);
  if (!result) return view;
  const auto* tag = dynamic_cast<const VorbisComments*>(result->find(TagFormat::VorbisComments));
  if (!tag) return view;
  // The comments are taken from a freshly rendered structure split back into fields, and the
  // pictures from the tag's own picture blocks, so the two halves of the view come from different
  // sources.
  auto structure = tag->render_structure(PictureHome::Blocks, {});
  EXPECT_TRUE(structure);
  if (auto fields = split_comment_bytes(*structure)) view.comments = fields->fields;
  for (const FlacPicture& p : tag->block_pictures()) view.pictures.push_back(picture_line(p));
  return view;
}

// Gives what follows the first occurrence of the prefix, wherever it stands in the line, or an
// empty string when it is absent: "  width: 12" with "width: " gives "12".
std::string after_prefix(const std::string& line, const std::string& prefix) {
  const size_t at = line.find(prefix);
  return at == std::string::npos ? std::string() : line.substr(at + prefix.size());
}

// Runs metaflac twice, once for the comments and once for the picture blocks, and builds picture
// lines to compare with those of our_view, so the order of the parts between the bars must stay
// the same. Error output is merged in, so a warning would appear as an extra comment line and
// break the comparison.
ToolView metaflac_view(const std::string& path) {
  ToolView view;
  const CommandResult tags =
      run_command("metaflac --no-utf8-convert --export-tags-to=- " + quoted(path) + " 2>&1");
  EXPECT_EQ(tags.status, 0) << tags.output;
  view.comments = lines_of(tags.output);
  const CommandResult list = run_command("metaflac --no-utf8-convert --list --block-type=PICTURE " +
                                         quoted(path) + " 2>&1");
  EXPECT_EQ(list.status, 0) << list.output;
  std::map<std::string, std::string> fields;
  // Turns the fields gathered so far into one picture line and starts over. With nothing gathered
  // it does nothing, so the header of the first block adds no empty picture.
  const auto flush = [&] {
    if (fields.empty()) return;
    const std::string colours = fields["colors"];  // "0 (unindexed)"
    view.pictures.push_back(fields["type"] + "|" + fields["MIME type"] + "|" +
                            fields["description"] + "|" + fields["width"] + "|" + fields["height"] +
                            "|" + fields["depth"] + "|" + colours.substr(0, colours.find(' ')) +
                            "|" + fields["data length"]);
    fields.clear();
  };
  for (const std::string& line : lines_of(list.output)) {
    // A header line closes the block before it.
    if (line.rfind("METADATA block", 0) == 0) {
      flush();
      continue;
    }
    for (const std::string key :
         {"MIME type", "description", "width", "height", "depth", "colors", "data length"}) {
      // The key must follow exactly two spaces at the start of the line, so a key name inside a
      // description's text is not taken for a field.
      if (line.rfind("  " + key + ": ", 0) == 0) fields[key] = after_prefix(line, key + ": ");
    }
    // "  type: 3 (Cover (front))" is the picture type; "  type: 6 (PICTURE)" the block type.
    if (line.rfind("  type: ", 0) == 0 && line.find("(PICTURE)") == std::string::npos) {
      // Cuts "3 (Cover (front))" down to "3".
      const std::string value = after_prefix(line, "type: ");
      fields["type"] = value.substr(0, value.find(' '));
    }
  }
  // No header follows the last block, so its picture is added here.
  flush();
  return view;
}

// One mutagen run over every file: "file", then "comment NAME=value" and
// "picture ..." lines.
constexpr const char* kMutagenScript = R"(
import sys
from mutagen.flac import FLAC
for path in sys.argv[1:]:
    audio = FLAC(path)
    print("file")
    for key, value in (audio.tags or []):
        print("comment %s=%s" % (key, value))
    for p in audio.pictures:
        print("picture %d|%s|%s|%d|%d|%d|%d|%d" % (p.type, p.mime, p.desc, p.width, p.height,
                                                p.depth, p.colors, len(p.data)))
)";

// Makes a label usable as a single path component: "flac/full-tags.flac, title" becomes
// "flac_full-tags.flac,_title".
std::string file_name(std::string text) {
  for (char& c : text) {
    if (c == '/' || c == ' ') c = '_';
  }
  return text;
}

// Saves all combinations first and then checks them, so that decoding and mutagen each get the
// whole list in one call.
TEST(FlacTools, SavedFilesDecodeTheSameAudioAndReadAsWrittenInMetaflacAndMutagen) {
  if (auto missing = missing_tools({"ffmpeg", "flac", "metaflac"}, {"mutagen.flac"})) {
    return skip_or_fail(*missing);
  }
  const TempDir dir("flac");
  ASSERT_FALSE(dir.path().empty());

  struct Saved {
    std::string label;
    std::string path;
    size_t original = 0;  // the index of the fixture's path in `paths`
    size_t index = 0;     // the index of its own
    ToolView ours;
  };
  std::vector<Saved> saved;
  std::vector<std::string> paths;
  for (const std::string& fixture : flac_fixtures()) {
    const Bytes bytes = fixture_bytes(fixture);
    // Each fixture is followed by its saved versions. With six edits a fixture takes seven places:
    // the first is at 0 with its saves at 1 to 6, and the second is at 7.
    const size_t original = paths.size();
    paths.push_back(fixture_path(fixture));
    for (const VorbisEdit& edit : flac_edits()) {
      const Bytes out = saved_with(bytes, edit);
      ASSERT_FALSE(out.empty()) << fixture << ", " << edit.name;
      const std::string label = fixture + ", " + edit.name;
      const std::string path = dir.write(file_name(label) + ".flac", out);
      // paths.size() is read before the push below, so it is the index this path is about to get.
      saved.push_back({label, path, original, paths.size(), our_view(out)});
      paths.push_back(path);
    }
  }

  const auto md5 = decoded_md5s(paths);
  // Checked up front, since two files that both failed to decode would otherwise compare as equal.
  for (size_t i = 0; i < paths.size(); ++i) ASSERT_TRUE(md5[i]) << paths[i];
  std::vector<std::string> saved_paths;
  for (const Saved& file : saved) saved_paths.push_back(file.path);
  // Mutagen sees the saved files without the fixtures, so its views are indexed like `saved`,
  // while the checksums are indexed like `paths`.
  const std::vector<ToolView> mutagen = mutagen_views(kMutagenScript, saved_paths);
  for (size_t i = 0; i < saved.size(); ++i) {
    const Saved& file = saved[i];
    SCOPED_TRACE(file.label);
    EXPECT_EQ(md5[file.index], md5[file.original]);
    // -t decodes without writing output, -s keeps it silent, and -w turns warnings into a failing
    // status.
    const CommandResult verified = run_command("flac -t -s -w " + quoted(file.path) + " 2>&1");
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_EQ(metaflac_view(file.path), file.ours);
    EXPECT_EQ(mutagen[i], file.ours);
  }
}

// What the independent reader sees of the record edit, named field by field
// rather than compared with our own reading.
TEST(FlacTools, MutagenSeesTheRecordsFieldsAndPicturesOnce) {
  if (auto missing = missing_tools({}, {"mutagen.flac"})) return skip_or_fail(*missing);
  const TempDir dir("flac");
  const VorbisEdit& record = flac_edits()[2];
  // Guards the fixed index above against a reordered list of edits.
  ASSERT_EQ(record.name, "record");
  std::vector<std::string> paths;
  for (const std::string& fixture : flac_fixtures()) {
    paths.push_back(dir.write(file_name(fixture), saved_with(fixture_bytes(fixture), record)));
  }
  const std::vector<ToolView> views = mutagen_views(kMutagenScript, paths);
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(flac_fixtures()[i]);
    const ToolView& view = views[i];
    expect_record_seen(view);
    for (const std::string& comment : view.comments) {
      // Pictures must not also survive as comment fields. rfind with position 0 matches at the
      // start of the comment alone, and the second prefix covers longer names such as COVERARTMIME
      // too.
      EXPECT_NE(comment.rfind("METADATA_BLOCK_PICTURE=", 0), 0u) << comment;
      EXPECT_NE(comment.rfind("COVERART", 0), 0u) << comment;
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine
