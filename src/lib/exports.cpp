// The module's exports, appended to the registration list while the library
// loads, in the order the host will enumerate them. This file only
// registers; the operations live in operations.cpp.
#include "binding/call_entry.h"
#include "binding/registration.h"
#include "lib/operations.h"
#include "lib/record_conversions.h"

namespace tagsmith {
namespace {

bool append_exports() {
  using binding::append_function_export;
  using binding::call_entry;
  // The one export that is not a function: it hands over the builder of the enum object instead of
  // a call entry.
  binding::append_export("AudioImageType", create_image_type_object);
  // The operation is a template argument, so each export gets an entry function of its own and
  // needs no extra data to find its operation.
  append_function_export("readTags", "read_tags", call_entry<&read_tags>);
  append_function_export("readTagsFromBuffer", "read_tags_from_buffer",
                         call_entry<&read_tags_from_buffer>);
  append_function_export("writeTags", "write_tags", call_entry<&write_tags>);
  append_function_export("writeTagsToBuffer", "write_tags_to_buffer",
                         call_entry<&write_tags_to_buffer>);
  append_function_export("clearTags", "clear_tags", call_entry<&clear_tags>);
  append_function_export("clearTagsToBuffer", "clear_tags_to_buffer",
                         call_entry<&clear_tags_to_buffer>);
  append_function_export("readCoverImageFromBuffer", "read_cover_image_from_buffer",
                         call_entry<&read_cover_image_from_buffer>);
  append_function_export("writeCoverImageToBuffer", "write_cover_image_to_buffer",
                         call_entry<&write_cover_image_to_buffer>);
  append_function_export("readCoverImageFromFile", "read_cover_image_from_file",
                         call_entry<&read_cover_image_from_file>);
  append_function_export("writeCoverImageToFile", "write_cover_image_to_file",
                         call_entry<&write_cover_image_to_file>);
  // The value carries no information; it lets the call serve as the initialiser of the constant
  // below.
  return true;
}

// Initialising this constant is what runs the registration, once per load. The language does not
// fix the order of such initialisers between source files, so the registration list has to be
// usable whenever this one runs. Nothing refers to the constant by name, and a linker may drop an
// object file like this one if it is taken from a static library.
[[maybe_unused]] const bool exports_appended = append_exports();

}  // namespace
}  // namespace tagsmith
