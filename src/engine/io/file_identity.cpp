/*
 * Turns what fstat or stat reports into a file's identity or version, through the same conversions
 * for descriptors and paths, so that results from either can be compared.
 */
#include "engine/io/file_identity.h"

#include <cerrno>
#include <string>
#include <utility>

namespace tagsmith::engine {

Result<FileIdentity> identity_of_descriptor(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return unexpected(Error::os(errno));
  return identity_of(info);
}

FileVersion version_of(const struct stat& info) noexcept {
  // The values are matched to the fields by position: change time goes before modification time,
  // and as all four are int64_t, a swap would still compile.
  return FileVersion{identity_of(info),
                     static_cast<uint64_t>(info.st_size),
                     static_cast<int64_t>(info.st_ctim.tv_sec),
                     static_cast<int64_t>(info.st_ctim.tv_nsec),
                     static_cast<int64_t>(info.st_mtim.tv_sec),
                     static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

Result<FileVersion> version_of_descriptor(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return unexpected(Error::os(errno));
  return version_of(info);
}

Result<FileVersion> version_of_path(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return unexpected(Error::io(kNulInPath));
  // A string_view need not end in a NUL, which stat requires, hence the copy.
  const std::string native(path);
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) return unexpected(Error::os(errno));
  return version_of(info);
}

Result<FileIdentity> identity_of_path(std::string_view path) {
  // Going through the version keeps the NUL check and the error reporting in one place.
  auto version = version_of_path(path);
  if (!version) return unexpected(std::move(version).error());
  return version->identity;
}

}  // namespace tagsmith::engine
