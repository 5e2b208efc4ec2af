#include "engine/io/file_identity.h"

#include <cerrno>
#include <string>

namespace tagsmith::engine {

Result<FileIdentity> identity_of_descriptor(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return unexpected(Error::os(errno));
  return identity_of(info);
}

Result<FileIdentity> identity_of_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return unexpected(Error::io(kNulInPath));
  const std::string native(path);
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) return unexpected(Error::os(errno));
  return identity_of(info);
}

}  // namespace tagsmith::engine
