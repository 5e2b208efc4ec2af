// Every saved Ogg fixture checked by independent tools: oggz-validate finds
// the stream sound, ffmpeg decodes the same audio, and mutagen reads the
// vendor, the comments and the pictures the save wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/text/ascii.h"
#include "engine/vorbis/vorbis_comments.h"
#include "ogg_save/ogg_edits.h"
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
  view.vendor = tag->vendor();
  auto structure = tag->render_structure(PictureHome::Fields, {});
  EXPECT_TRUE(structure);
  if (auto fields = split_comment_bytes(*structure)) view.comments = fields->fields;
  for (const CommentField& field : tag->fields()) {
    if (!field.picture || !ascii_iequals(field.name, "METADATA_BLOCK_PICTURE")) continue;
    view.pictures.push_back(picture_line(*field.picture));
  }
  return view;
}

// One mutagen run over every file: "file", then "vendor ...", "comment
// NAME=value" and "picture ..." lines.
constexpr const char* kMutagenScript = R"(
import base64, sys
from mutagen.flac import Picture
from mutagen.oggopus import OggOpus
from mutagen.oggspeex import OggSpeex
from mutagen.oggvorbis import OggVorbis
kinds = {".ogg": OggVorbis, ".opus": OggOpus, ".spx": OggSpeex}
for path in sys.argv[1:]:
    audio = kinds[path[path.rindex("."):]](path)
    print("file")
    print("vendor %s" % audio.tags.vendor)
    for key, value in audio.tags:
        print("comment %s=%s" % (key, value))
        if key.lower() == "metadata_block_picture":
            p = Picture(base64.b64decode(value))
            print("picture %d|%s|%s|%d|%d|%d|%d|%d" % (p.type, p.mime, p.desc, p.width, p.height,
                                                    p.depth, p.colors, len(p.data)))
)";

// A file name for the label, with the fixture's extension (which mutagen's
// script and ffmpeg go by).
std::string file_name(const std::string& fixture, const std::string& edit) {
  std::string name = fixture.substr(0, fixture.rfind('.')) + "_" + edit;
  for (char& c : name) {
    if (c == '/' || c == ' ') c = '_';
  }
  return name + fixture.substr(fixture.rfind('.'));
}

TEST(OggTools, SavedFilesValidateDecodeTheSameAudioAndReadAsWrittenInMutagen) {
  if (auto missing = missing_tools({"oggz-validate", "ffmpeg"}, {"mutagen.oggopus"})) {
    return skip_or_fail(*missing);
  }
  const TempDir dir("ogg");
  ASSERT_FALSE(dir.path().empty());

  struct Saved {
    std::string label;
    std::string edit;
    std::string path;
    size_t original = 0;  // the index of the fixture's path in `paths`
    size_t index = 0;     // the index of its own
    ToolView ours;
  };
  std::vector<Saved> saved;
  std::vector<std::string> paths;
  for (const OggFixture& fixture : ogg_fixtures()) {
    const Bytes bytes = fixture_bytes(fixture.file);
    const size_t original = paths.size();
    paths.push_back(fixture_path(fixture.file));
    for (const VorbisEdit& edit : ogg_edits()) {
      const Bytes out = saved_with(bytes, edit);
      ASSERT_FALSE(out.empty()) << fixture.file << ", " << edit.name;
      const std::string path = dir.write(file_name(fixture.file, edit.name), out);
      saved.push_back({fixture.file + ", " + edit.name, edit.name, path, original, paths.size(),
                       our_view(out)});
      paths.push_back(path);
    }
  }

  const DecodedAudio decoded = decode_audio(paths);
  EXPECT_EQ(decoded.errors, "");  // no decoding error either
  const auto& md5 = decoded.md5s;
  for (size_t i = 0; i < paths.size(); ++i) ASSERT_TRUE(md5[i]) << paths[i];
  std::vector<std::string> saved_paths;
  for (const Saved& file : saved) saved_paths.push_back(file.path);
  const std::vector<ToolView> mutagen = mutagen_views(kMutagenScript, saved_paths);
  for (size_t i = 0; i < saved.size(); ++i) {
    const Saved& file = saved[i];
    SCOPED_TRACE(file.label);
    EXPECT_EQ(md5[file.index], md5[file.original]);
    const CommandResult validated = run_command("oggz-validate " + quoted(file.path) + " 2>&1");
    EXPECT_EQ(validated.status, 0) << validated.output;
    EXPECT_EQ(mutagen[i], file.ours);
    // Once the pictures are edited, legacy covers become picture fields.
    if (file.edit != "nothing" && file.edit.find("title") == std::string::npos) {
      for (const std::string& comment : mutagen[i].comments) {
        EXPECT_FALSE(ascii_iequals(comment.substr(0, 8), "COVERART")) << comment.substr(0, 40);
      }
    }
  }
}

// What the independent reader sees of the record edit and of a clear,
// named field by field rather than compared with our own reading.
TEST(OggTools, MutagenSeesTheRecordsFieldsAndPicturesOnceAndNothingAfterAClear) {
  if (auto missing = missing_tools({}, {"mutagen.oggopus"})) return skip_or_fail(*missing);
  const TempDir dir("ogg");
  std::vector<std::string> record_paths;
  std::vector<std::string> clear_paths;
  std::vector<std::string> vendors;
  for (const OggFixture& fixture : ogg_fixtures()) {
    const Bytes bytes = fixture_bytes(fixture.file);
    record_paths.push_back(
        dir.write(file_name(fixture.file, "record"), saved_with(bytes, ogg_edit("record"))));
    clear_paths.push_back(
        dir.write(file_name(fixture.file, "clear"), saved_with(bytes, ogg_edit("clear"))));
    vendors.push_back(our_view(bytes).vendor);
  }
  const std::vector<ToolView> records = mutagen_views(kMutagenScript, record_paths);
  const std::vector<ToolView> clears = mutagen_views(kMutagenScript, clear_paths);
  for (size_t i = 0; i < record_paths.size(); ++i) {
    SCOPED_TRACE(ogg_fixtures()[i].file);
    const ToolView& view = records[i];
    expect_record_seen(view);
    for (const std::string& comment : view.comments) {
      EXPECT_NE(comment.rfind("COVERART", 0), 0u) << comment.substr(0, 40);
    }

    EXPECT_EQ(clears[i], (ToolView{vendors[i], {}, {}}));
  }
}

}  // namespace
}  // namespace tagsmith::engine
