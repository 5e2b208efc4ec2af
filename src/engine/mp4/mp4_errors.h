// The fixed details of the MP4 reader's errors ("MP4 Atom: <detail>" for an
// invalid atom, "Mp4: <detail>" for a structure the file lacks), and of a
// save that cannot be made.
#pragma once

#include <string_view>

namespace tagsmith::engine::mp4::detail {

// The reader passes these texts to its error factories, such as Error::mp4_atom for a box whose
// bytes are invalid and Error::bad_data for a box that is absent. Each is a view of a string
// literal, which lives as long as the program.
inline constexpr std::string_view kHeaderIncomplete = "Atom header is incomplete";
inline constexpr std::string_view kSizeBelowHeader = "Atom size is smaller than its header";
inline constexpr std::string_view kPastParent = "Atom extends past its parent";
inline constexpr std::string_view kTooDeep = "Atoms are nested too deeply";
inline constexpr std::string_view kTooMany = "Too many atoms";
inline constexpr std::string_view kNoFtyp = "Expected an ftyp atom at the start of the file";
inline constexpr std::string_view kBadFtyp = "ftyp atom is too short";
// Covers an mvhd that is empty, has a version above 1 or is too short (under 20 bytes for version
// 0, 32 for version 1), and also one that was too large to load.
inline constexpr std::string_view kBadMvhd = "Invalid mvhd atom";
inline constexpr std::string_view kBadMeta = "meta atom is too short";
inline constexpr std::string_view kBadData = "data atom is too short";
inline constexpr std::string_view kBadMeanName = "mean or name atom is too short";
inline constexpr std::string_view kFreeformIncomplete = "Freeform atom without mean or name";
inline constexpr std::string_view kBadChunkOffsets = "Chunk offset table is damaged";
inline constexpr std::string_view kBadFragment = "Movie fragment is damaged";
inline constexpr std::string_view kBadSegmentIndex = "Segment index is damaged";

// A save that would move the data after moov, of a file with a track whose
// chunk offsets it cannot patch.
inline constexpr std::string_view kChunkOffsetsNotFound =
    "the chunk offsets of a track cannot be found, so the data after moov cannot move";

inline constexpr std::string_view kNoMoov = "File contains no moov atom";
inline constexpr std::string_view kNoMvhd = "moov atom contains no mvhd atom";

}  // namespace tagsmith::engine::mp4::detail
