// The APE write round trip on arbitrary bytes: the tag ending at the end of
// the data is read, edited by generic key (the edits chosen by the bytes
// before the tag), rendered and read again. The rendered tag must read back
// with the same items (the flags of APEv1 items cleared), render to the same
// bytes a second time, and show every replaced key with its new text alone.
// A crash, a sanitizer report or a broken expectation (a trap) is a bug.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ape/ape_model.h"
#include "engine/ape/ape_tag.h"
#include "engine/io/memory_stream.h"

using namespace tagsmith::engine;

namespace {

struct Edit {
  ItemKey key;
  int op;  // 0 remove, 1 append, 2 insert
  std::string text;
};

// Up to eight edits, from the bytes before the tag.
std::vector<Edit> edits_from(const uint8_t* data, size_t count) {
  static const char* const kTexts[] = {"", "5", "12", "/", "3/4", "a\0b", "x/", "Name"};
  const auto keys = known_item_keys();
  std::vector<Edit> edits;
  for (size_t i = 0; i < count && i < 8; ++i) {
    const uint8_t b = data[i];
    const char* text = kTexts[(b >> 5) & 7];
    const size_t length = text[0] == 'a' ? 3 : std::char_traits<char>::length(text);
    edits.push_back({keys[b % keys.size()], (b >> 3) % 3, std::string(text, length)});
  }
  return edits;
}

std::unique_ptr<ApeTag> read_tag(ByteStream& stream, uint64_t end, uint64_t* start) {
  auto found = read_ape_tag_ending_at(stream, end, ReadOptions{});
  if (!found || !*found) return nullptr;
  if (start) *start = (*found)->start;
  return std::unique_ptr<ApeTag>(dynamic_cast<ApeTag*>((*found)->tag.release()));
}

std::vector<std::string> texts_of(const ApeTag& tag, ItemKey key) {
  std::vector<std::string> texts;
  for (const TagItem& item : tag.to_generic().items) {
    if (item.key == key && item.text() && !item.text()->empty()) texts.push_back(*item.text());
  }
  return texts;
}

// Whether a text item of the tag holds several values, which the view may
// show joined or split.
bool has_several_values(const ApeTag& tag) {
  for (const ApeItem& item : tag.items()) {
    const bool nul = std::find(item.value.begin(), item.value.end(), 0) != item.value.end();
    if (item.type == ApeItemType::Text && nul) return true;
  }
  return false;
}

bool plain(const std::string& text) {
  return !text.empty() && text.find('\0') == std::string::npos &&
         text.find('/') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SpanStream stream({data, size});
  uint64_t start = 0;
  std::unique_ptr<ApeTag> tag = read_tag(stream, size, &start);
  if (!tag) return 0;
  const bool from_v1 = tag->version() == ApeVersion::V1;

  for (const Edit& edit : edits_from(data, static_cast<size_t>(start))) {
    const TagItem item = text_item(edit.key, edit.text);
    if (edit.op == 0) tag->remove_items(edit.key);
    if (edit.op == 1) tag->append_item(item);
    if (edit.op == 2) {
      tag->insert_item(item);
      if (tag->accepts(edit.key) && plain(edit.text) && !has_several_values(*tag) &&
          texts_of(*tag, edit.key) != std::vector<std::string>{edit.text}) {
        __builtin_trap();
      }
    }
  }

  auto bytes = tag->render(WriteOptions{});
  if (!bytes) {
    if (bytes.error().kind() != ErrorKind::TooMuchData) __builtin_trap();
    return 0;
  }
  if (bytes->empty() != tag->is_empty()) __builtin_trap();
  if (bytes->empty()) return 0;

  MemoryStream rendered(*bytes);
  uint64_t again_start = 1;
  std::unique_ptr<ApeTag> again = read_tag(rendered, bytes->size(), &again_start);
  if (!again || again_start != 0 || !again->has_header()) __builtin_trap();
  if (again->items().size() != tag->items().size()) __builtin_trap();
  for (size_t i = 0; i < tag->items().size(); ++i) {
    const ApeItem& before = tag->items()[i];
    const ApeItem& after = again->items()[i];
    if (after.key != before.key || after.value != before.value || after.type != before.type ||
        after.flags != (from_v1 ? 0u : before.flags)) {
      __builtin_trap();
    }
  }
  if (again->to_generic().items != tag->to_generic().items) __builtin_trap();
  auto twice = again->render(WriteOptions{});
  if (!twice || *twice != *bytes) __builtin_trap();
  return 0;
}
