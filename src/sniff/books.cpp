// Electronic books.
#include "sniff/signatures.h"
#include "sniff/zip_entries.h"

namespace tagsmith::sniff {

// An EPUB as its container format requires it: the first ZIP entry is the
// stored "mimetype" file.
bool is_epub(Bytes data) noexcept {
  return leading_mimetype_is(data, "application/epub+zip");
}

// A Palm database of type "BOOK" and creator "MOBI", at offset 60 of its
// header.
bool is_mobi(Bytes data) noexcept {
  return has_at(data, 60, "BOOKMOBI");
}

}  // namespace tagsmith::sniff
