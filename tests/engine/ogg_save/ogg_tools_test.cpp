// Every saved Ogg fixture checked by independent tools: oggz-validate finds
// the stream sound, ffmpeg decodes the same audio, and mutagen reads the
// vendor, the comments and the pictures the save wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/ascii.h"
#include "engine/vorbis/vorbis_comments.h"
#include "flac_save/tool_runs.h"
#include "ogg_save/ogg_edits.h"
#include "vorbis/comment_builder.h"

namespace tagsmith::engine {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;

// What a reader says a file holds: its vendor string, its comments as
// NAME=value lines in order, and its METADATA_BLOCK_PICTURE pictures.
struct ToolView {
  std::string vendor;
  std::vector<std::string> comments;
  std::vector<std::string> pictures;  // "type|MIME|description|width|height|depth|colours|size"
  // Equality covers the order of comments and pictures as well as their text, so a reordered,
  // repeated or dropped field makes two views differ.
  bool operator==(const ToolView&) const = default;
};

// GoogleTest prints both views through this when a comparison fails. Comments are cut at 120
// characters because a picture field carries its whole image as base64 text.
std::ostream& operator<<(std::ostream& out, const ToolView& view) {
  out << "\n  vendor " << view.vendor;
  for (const auto& line : view.comments) out << "\n  comment " << line.substr(0, 120);
  for (const auto& line : view.pictures) out << "\n  picture " << line;
  return out;
}

// The view our own reader gives of the saved bytes, in the same terms.
ToolView our_view(const Bytes& bytes) {
  ToolView view;
  auto result = read_all(bytes);
  EXPECT_TRUE(result);
  // EXPECT_TRUE records the failure but does not return, so an empty view is handed back here
  // instead of using a failed result.
  if (!result) return view;
  const auto* tag = dynamic_cast<const VorbisComments*>(result->find(TagFormat::VorbisComments));
  if (!tag) return view;
  view.vendor = tag->vendor();
  // Mutagen lists picture fields among the comments too, in their base64 form. The comments are
  // therefore taken from the rendered tag, split back into NAME=value lines, and not from the
  // parsed fields.
  auto structure = tag->render_structure(PictureHome::Fields, {});
  EXPECT_TRUE(structure);
  if (auto fields = split_comment_bytes(*structure)) view.comments = fields->fields;
  for (const CommentField& field : tag->fields()) {
    // The mutagen script decodes pictures under this one name, in any letter case. A picture held
    // by a field of another name must stay out of this list, or the two views could not match.
    if (!field.picture || !ascii_iequals(field.name, "METADATA_BLOCK_PICTURE")) continue;
    const FlacPicture& p = *field.picture;
    // The parts and their order must match the print format in kMutagenScript, since the two are
    // compared as text. For example, "3|image/png||8|8|24|0|96" is a type 3 PNG with an empty
    // description, 8 by 8 pixels, depth 24, no indexed colours and 96 bytes of data.
    view.pictures.push_back(std::to_string(p.type_code) + "|" + p.mime + "|" + p.description + "|" +
                            std::to_string(p.width) + "|" + std::to_string(p.height) + "|" +
                            std::to_string(p.colour_depth) + "|" +
                            std::to_string(p.indexed_colours) + "|" +
                            std::to_string(p.data.size()));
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

// Returns one view for each path, in the order of the paths, from a single Python process.
std::vector<ToolView> mutagen_views(const std::vector<std::string>& paths,
                                    const TemporaryDirectory& dir) {
  const std::string script =
      dir.write("read_ogg.py", Bytes(kMutagenScript, kMutagenScript + std::strlen(kMutagenScript)));
  // The fixed encoding keeps the output UTF-8 whatever the locale of the test run, so non-ASCII
  // comments compare byte for byte.
  std::string command = "PYTHONIOENCODING=utf-8 /usr/bin/python3 " + quoted(script);
  for (const std::string& path : paths) command += " " + quoted(path);
  const CommandResult run = run_command(command);
  EXPECT_EQ(run.status, 0);
  std::vector<ToolView> views;
  for (const std::string& line : lines_of(run.output)) {
    if (line == "file") {
      views.emplace_back();
    } else if (views.empty()) {
      // Output ahead of the first "file" line belongs to no view, and back() on an empty vector
      // would be undefined.
      continue;
    } else if (line.rfind("vendor ", 0) == 0) {
      views.back().vendor = line.substr(7);
    } else if (line.rfind("comment ", 0) == 0) {
      views.back().comments.push_back(line.substr(8));
    } else if (line.rfind("picture ", 0) == 0) {
      views.back().pictures.push_back(line.substr(8));
    }
  }
  EXPECT_EQ(views.size(), paths.size());
  // A script that stops early yields too few views. The count check reports that, and the padding
  // with empty views lets callers still index the result by path.
  views.resize(paths.size());
  return views;
}

// The MD5 of the audio ffmpeg decodes from each file, in one ffmpeg run.
std::vector<std::string> decoded_md5s(const std::vector<std::string>& paths,
                                      const TemporaryDirectory& dir) {
  std::string inputs;
  std::string outputs;
  // Input i is mapped to output i. Two paths a and b give "-i a -i b -map 0:a -f md5 md5-0 -map
  // 1:a -f md5 md5-1". Inputs and outputs are gathered apart because ffmpeg applies options to the
  // file that follows them.
  for (size_t i = 0; i < paths.size(); ++i) {
    inputs += " -i " + quoted(paths[i]);
    outputs += " -map " + std::to_string(i) + ":a -f md5 ";
    outputs += quoted((dir.path() / ("md5-" + std::to_string(i))).string());
  }
  const CommandResult run =
      run_command("ffmpeg -nostdin -v error -y -threads 1" + inputs + outputs + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");  // no decoding error either
  std::vector<std::string> sums;
  for (size_t i = 0; i < paths.size(); ++i) {
    const Bytes text = read_file_bytes((dir.path() / ("md5-" + std::to_string(i))).string());
    sums.emplace_back(text.begin(), text.end());
    // Without this check, two outputs that were both empty would count as equal audio.
    EXPECT_EQ(sums.back().rfind("MD5=", 0), 0u) << paths[i] << ": " << sums.back();
  }
  return sums;
}

// A file name for the label, with the fixture's extension (which mutagen's
// script and ffmpeg go by).
std::string file_name(const std::string& fixture, const std::string& edit) {
  // "a/b c.ogg" with the edit "record" becomes "a_b_c_record.ogg": slashes go so that the file
  // needs no subdirectory. The fixture name must contain a dot, or the last substr throws.
  std::string name = fixture.substr(0, fixture.rfind('.')) + "_" + edit;
  for (char& c : name) {
    if (c == '/' || c == ' ') c = '_';
  }
  return name + fixture.substr(fixture.rfind('.'));
}

// Why the tools cannot run ("not installed: ..."), or nothing when they can.
std::string missing_reason(std::initializer_list<std::string> tools) {
  std::string missing = missing_tools(tools);
  // The import is tried only once the listed tools are present, as it needs the Python interpreter
  // itself.
  if (missing.empty() &&
      run_command("/usr/bin/python3 -c 'import mutagen.oggopus' 2>&1").status != 0) {
    missing = "python3-mutagen";
  }
  return missing.empty() ? std::string() : "not installed: " + missing;
}

TEST(OggTools, SavedFilesValidateDecodeTheSameAudioAndReadAsWrittenInMutagen) {
  if (const std::string reason = missing_reason({"oggz-validate", "ffmpeg", "/usr/bin/python3"});
      !reason.empty()) {
    // FAIL returns from the test, so under CI a missing tool is an error and never a skip that
    // goes unnoticed.
    if (under_ci()) FAIL() << reason;
    GTEST_SKIP() << reason;
  }
  const TemporaryDirectory dir;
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
  // `paths` holds each original followed by its saved files. With two edits, the first original is
  // at 0, its saves at 1 and 2, and the next original at 3.
  for (const OggFixture& fixture : ogg_fixtures()) {
    const Bytes bytes = fixture_bytes(fixture.file);
    const size_t original = paths.size();
    paths.push_back(fixture_path(fixture.file));
    for (const OggEdit& edit : ogg_edits()) {
      const Bytes out = saved_with(bytes, edit);
      ASSERT_FALSE(out.empty()) << fixture.file << ", " << edit.name;
      const std::string path = dir.write(file_name(fixture.file, edit.name), out);
      // paths.size() is read before the path is pushed below, so it is the index this file is
      // about to get. Swapping the two pushes would shift it by one.
      saved.push_back({fixture.file + ", " + edit.name, edit.name, path, original, paths.size(),
                       our_view(out)});
      paths.push_back(path);
    }
  }

  const std::vector<std::string> md5 = decoded_md5s(paths, dir);
  std::vector<std::string> saved_paths;
  for (const Saved& file : saved) saved_paths.push_back(file.path);
  const std::vector<ToolView> mutagen = mutagen_views(saved_paths, dir);
  // `mutagen` follows the order of `saved`, while `md5` follows `paths`, which also holds the
  // originals. Hence the plain i for one and the stored indexes for the other.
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
        // Eight characters cover COVERART itself and longer names that begin with it, such as
        // COVERARTMIME.
        EXPECT_FALSE(ascii_iequals(comment.substr(0, 8), "COVERART")) << comment.substr(0, 40);
      }
    }
  }
}

// What the independent reader sees of the record edit and of a clear,
// named field by field rather than compared with our own reading.
TEST(OggTools, MutagenSeesTheRecordsFieldsAndPicturesOnceAndNothingAfterAClear) {
  if (const std::string reason = missing_reason({"/usr/bin/python3"}); !reason.empty()) {
    if (under_ci()) FAIL() << reason;
    GTEST_SKIP() << reason;
  }
  const TemporaryDirectory dir;
  std::vector<std::string> record_paths;
  std::vector<std::string> clear_paths;
  std::vector<std::string> vendors;
  for (const OggFixture& fixture : ogg_fixtures()) {
    const Bytes bytes = fixture_bytes(fixture.file);
    record_paths.push_back(
        dir.write(file_name(fixture.file, "record"), saved_with(bytes, ogg_edit("record"))));
    clear_paths.push_back(
        dir.write(file_name(fixture.file, "clear"), saved_with(bytes, ogg_edit("clear"))));
    // The vendor comes from the fixture before any edit, so the check after the clear shows that
    // saving kept it.
    vendors.push_back(our_view(bytes).vendor);
  }
  const std::vector<ToolView> records = mutagen_views(record_paths, dir);
  const std::vector<ToolView> clears = mutagen_views(clear_paths, dir);
  const std::vector<std::string> written{
      "TITLE=Record title", "ARTIST=A",         "ARTISTS=A, B",           "ALBUM=Record album",
      "YEAR=2024",          "DATE=2024",        "GENRE=Record genre",     "TRACKNUMBER=5",
      "DISCTOTAL=3",        "ALBUMARTIST=X, Y", "COMMENT=Record comment",
  };
  for (size_t i = 0; i < record_paths.size(); ++i) {
    SCOPED_TRACE(ogg_fixtures()[i].file);
    const ToolView& view = records[i];
    for (const std::string& field : written) {
      // The name keeps its '=', so "ARTIST=" does not match "ARTISTS=A, B" and "ALBUM=" does not
      // match "ALBUMARTIST=X, Y".
      const std::string name = field.substr(0, field.find('=') + 1);
      std::vector<std::string> same_name;
      for (const std::string& comment : view.comments) {
        // Vorbis comment names ignore case, so an old "title=" left beside the new "TITLE=" counts
        // as a second one. The size test comes first to keep std::equal inside the comment, and
        // the unsigned parameters keep toupper defined for bytes above 127.
        if (comment.size() >= name.size() && std::equal(name.begin(), name.end(), comment.begin(),
                                                        [](unsigned char a, unsigned char b) {
                                                          return std::toupper(a) == std::toupper(b);
                                                        })) {
          same_name.push_back(comment);
        }
      }
      // Exactly one field may bear the name: a leftover old value makes the list longer, and a
      // lost field leaves it empty.
      EXPECT_EQ(same_name, std::vector<std::string>{field});
    }
    for (const std::string& comment : view.comments) {
      EXPECT_NE(comment.rfind("COVERART", 0), 0u) << comment.substr(0, 40);
    }
    // The whole list is compared, so any picture of the fixture that outlived the record edit
    // would fail here.
    EXPECT_EQ(view.pictures,
              (std::vector<std::string>{"3|image/png||8|8|24|0|96", "4|image/jpeg||8|8|24|0|207"}));

    // A clear removes comments and pictures but leaves the vendor string, which belongs to the
    // comment header and is not a field.
    EXPECT_EQ(clears[i], (ToolView{vendors[i], {}, {}}));
  }
}

}  // namespace
}  // namespace tagsmith::engine
