#include "engine/io/file_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace tagsmith::engine {
namespace {

// Reads an attribute list or value whose size may change between the query
// and the read: asks for the size, reads, and tries again when it grew.
template <class Query>
bool read_sized(std::vector<char>& out, Query query) noexcept {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t needed = query(nullptr, 0);
    if (needed < 0) return false;
    try {
      out.resize(static_cast<size_t>(needed));
    } catch (const std::bad_alloc&) {
      return false;
    }
    const ssize_t got = query(out.data(), out.size());
    if (got >= 0) {
      out.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

// The access control list a new file takes from its folder's default list:
// removed again when the old file had none.
constexpr std::string_view kAccessList = "system.posix_acl_access";

bool lists(const std::vector<char>& names, std::string_view wanted) noexcept {
  for (size_t at = 0; at < names.size();) {
    const std::string_view name(names.data() + at, ::strnlen(names.data() + at, names.size() - at));
    if (name == wanted) return true;
    at += name.size() + 1;
  }
  return false;
}

void copy_extended_attributes(int from_fd, int to_fd) noexcept {
  std::vector<char> names;
  if (!read_sized(names,
                  [&](char* buffer, size_t size) { return ::flistxattr(from_fd, buffer, size); })) {
    return;
  }
  if (!lists(names, kAccessList)) ::fremovexattr(to_fd, kAccessList.data());
  std::vector<char> value;
  for (size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const size_t length = ::strnlen(name, names.size() - at);
    at += length + 1;
    if (length == 0) continue;
    if (!read_sized(value, [&](char* buffer, size_t size) {
          return ::fgetxattr(from_fd, name, buffer, size);
        })) {
      continue;
    }
    ::fsetxattr(to_fd, name, value.data(), value.size(), 0);
  }
}

}  // namespace

void copy_file_attributes(int from_fd, const struct stat& from, int to_fd) noexcept {
  // The owner first: a change of owner clears the set-user-ID and
  // set-group-ID bits, which the mode sets again last (after the access list,
  // whose mask entry is the mode's group part).
  if (::fchown(to_fd, from.st_uid, from.st_gid) != 0) {
    ::fchown(to_fd, static_cast<uid_t>(-1), from.st_gid);
  }
  copy_extended_attributes(from_fd, to_fd);
  ::fchmod(to_fd, from.st_mode & 07777);
}

}  // namespace tagsmith::engine
