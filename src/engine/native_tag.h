// The interface of every format's own model of a tag (ID3v2 frames, APE
// items, Vorbis fields, MP4 atoms, ...). The model keeps what was stored,
// including what the engine does not interpret, so that a later save writes
// back everything the caller did not change; the generic view is computed
// from it through the format's key table, and edits by generic key act on the
// model itself (the view is never written back).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/error.h"
#include "engine/generic/generic_tag.h"
#include "engine/tag_format.h"
#include "engine/write_options.h"

namespace tagsmith::engine {

// Where a new picture goes in the tag's picture list (the order of
// to_generic().pictures).
enum class PicturePlace { First, Last };

class NativeTag {
 public:
  virtual ~NativeTag() = default;

  virtual TagFormat format() const noexcept = 0;
  // Items and pictures in tag order.
  virtual GenericTag to_generic() const = 0;
  // The same view from a tag that is no longer needed: a format whose model
  // owns its pictures whole moves them into the view instead of copying.
  virtual GenericTag into_generic() && { return to_generic(); }

  // --- The write side. A format without one keeps the defaults below: it
  // accepts nothing, so edits leave it as read. ---

  // Whether the format has a field for the key: items of other keys are
  // dropped by insert_item and append_item.
  virtual bool accepts(ItemKey) const noexcept { return false; }
  // Removes every stored element that reads as the key, whatever its
  // language or description. Of an element that holds two keys (ID3v2 TRCK,
  // APE "Track": number and total) only the part of this key goes.
  virtual void remove_items(ItemKey) {}
  // Adds a text item of an accepted key after the existing ones, keeping
  // them; drops the item when the key is not accepted.
  virtual void append_item(const TagItem&) {}
  // Removes the items of the key, then appends the item; drops it when the
  // key is not accepted.
  void insert_item(const TagItem& item) {
    if (!accepts(item.key)) return;
    remove_items(item.key);
    append_item(item);
  }
  // Replaces every stored element that reads as the key with the items (all
  // of that key, in order), so that the tag reads them back as they are: the
  // new element takes the place of the first one replaced, and only where
  // none was stored does it go after the others, so writing the same values
  // twice gives the same tag. Several values of one key are stored as the
  // format stores a list (one ID3v2 frame with NUL-separated values, one APE
  // item with NUL-separated values, one MP4 atom with a data atom per value,
  // one Vorbis field per value). No items removes the key. Items of a key the
  // format does not accept are dropped; the stored ones still go.
  virtual void replace_items(ItemKey key, const std::vector<TagItem>& items) {
    remove_items(key);
    for (const TagItem& item : items) append_item(item);
  }
  // Whether an element that reads as the key is stored.
  virtual bool holds(ItemKey key) const { return to_generic().first(key) != nullptr; }

  // Whether the format stores pictures at all (APE and ID3v1 do not).
  virtual bool accepts_pictures() const noexcept { return false; }
  // Removes every picture whose type code `which` selects.
  virtual void remove_pictures(const std::function<bool(uint32_t type_code)>&) {}
  // Adds a picture at the start or the end of the picture list; dropped when
  // the format stores no pictures.
  virtual void add_picture(Picture, PicturePlace) {}

  // Whether the tag stores nothing at all: no items, no pictures and no
  // element kept uninterpreted. Such a tag is written as the format's empty
  // form, and where the file type cannot carry the format it is removed
  // rather than refused.
  virtual bool is_empty() const noexcept { return false; }

  // The tag as its format stores it on its own: an ID3v2 tag with its header
  // and padding (no bytes at all for a tag without frames), an APE tag with
  // header and footer, the Vorbis comment structure (vendor and fields,
  // without a container's framing), the ilst box. The container places it.
  // Fails, before anything is written, when a size passes its field.
  virtual Result<std::vector<uint8_t>> render(const WriteOptions&) const {
    return unexpected(Error::encode_failed(std::nullopt, "this tag format cannot be written yet"));
  }
  // The same bytes appended to `out`, which is first made to hold them and
  // `spare` bytes more, so that a container wrapping the tag (a chunk, a
  // box) builds its bytes around them without a copy or a reallocation. A
  // format whose tags may hold huge pictures writes straight into `out`; the
  // others append their render. `out` is unchanged on failure.
  virtual Result<void> render_into(std::vector<uint8_t>& out, const WriteOptions& options,
                                   size_t spare = 0) const {
    auto bytes = render(options);
    if (!bytes) return unexpected(std::move(bytes).error());
    out.reserve(out.size() + bytes->size() + spare);
    out.insert(out.end(), bytes->begin(), bytes->end());
    return {};
  }
};

}  // namespace tagsmith::engine
