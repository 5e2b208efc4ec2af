// What an independent reader (metaflac, mutagen) says a FLAC or Ogg file
// holds, in terms that compare with our own reading: for the tool tests of
// the FLAC and Ogg saves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engine/vorbis/flac_picture.h"
#include "support/tool_runs.h"
#include "support/vorbis_edits.h"

namespace tagsmith::engine::testing {

// The vendor string (empty where the reader gives none), the comments as
// NAME=value lines in order, and the pictures in one line each.
struct ToolView {
  std::string vendor;
  std::vector<std::string> comments;
  std::vector<std::string> pictures;  // "type|MIME|description|width|height|depth|colours|size"
  bool operator==(const ToolView&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ToolView& view) {
  out << "\n  vendor " << view.vendor;
  for (const auto& line : view.comments) out << "\n  comment " << line.substr(0, 120);
  for (const auto& line : view.pictures) out << "\n  picture " << line;
  return out;
}

inline std::string picture_line(const FlacPicture& p) {
  return std::to_string(p.type_code) + "|" + p.mime + "|" + p.description + "|" +
         std::to_string(p.width) + "|" + std::to_string(p.height) + "|" +
         std::to_string(p.colour_depth) + "|" + std::to_string(p.indexed_colours) + "|" +
         std::to_string(p.data.size());
}

// The views of the files from one run of a mutagen script that prints, for
// each file in turn, "file", then "vendor ...", "comment NAME=value" and
// "picture ..." lines.
inline std::vector<ToolView> mutagen_views(const char* script,
                                           const std::vector<std::string>& paths) {
  const CommandResult run = run_command(python_command(script, paths));
  EXPECT_EQ(run.status, 0);
  std::vector<ToolView> views;
  for (const std::string& line : lines_of(run.output)) {
    if (line == "file") {
      views.emplace_back();
    } else if (views.empty()) {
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
  views.resize(paths.size());
  return views;
}

// A reader's view of a file saved with the "record" edit: each field of the
// record once, under its Vorbis comment name (in any case), and the record's
// two pictures.
inline void expect_record_seen(const ToolView& view) {
  const std::vector<std::string> written{
      "TITLE=Record title", "ARTIST=A",         "ARTISTS=A, B",           "ALBUM=Record album",
      "YEAR=2024",          "DATE=2024",        "GENRE=Record genre",     "TRACKNUMBER=5",
      "DISCTOTAL=3",        "ALBUMARTIST=X, Y", "COMMENT=Record comment",
  };
  for (const std::string& field : written) {
    const std::string name = field.substr(0, field.find('=') + 1);
    std::vector<std::string> same_name;
    for (const std::string& comment : view.comments) {
      if (comment.size() >= name.size() && std::equal(name.begin(), name.end(), comment.begin(),
                                                      [](unsigned char a, unsigned char b) {
                                                        return std::toupper(a) == std::toupper(b);
                                                      })) {
        same_name.push_back(comment);
      }
    }
    EXPECT_EQ(same_name, std::vector<std::string>{field});
  }
  EXPECT_EQ(view.pictures,
            (std::vector<std::string>{"3|image/png||8|8|24|0|96", "4|image/jpeg||8|8|24|0|207"}));
}

}  // namespace tagsmith::engine::testing
