// Where the tag sits in moov: the first udta, the meta inside it that holds
// the ilst (or that a new ilst goes into), and the children of both, so that
// a save can rebuild udta and meta around a new ilst and keep everything
// else in them byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/mp4/box_header.h"

namespace tagsmith::engine::mp4 {

struct MetaLocation {
  BoxHeader meta;
  // The ISO form of meta carries a version and flags word before its
  // children; the QuickTime form does not.
  bool is_full_box = true;
  uint32_t version_flags = 0;
  std::vector<BoxHeader> children;  // in file order
  // The ilst the tag was read from, as an index into children.
  std::optional<size_t> ilst;
};

struct TagLocation {
  BoxHeader udta;
  std::vector<BoxHeader> udta_children;  // in file order
  // The meta that holds the ilst; failing that, the first meta whose handler
  // is "mdir" (iTunes metadata). Its index in udta_children.
  std::optional<size_t> meta_index;
  std::optional<MetaLocation> meta;
};

}  // namespace tagsmith::engine::mp4
