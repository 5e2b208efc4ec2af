// Giving a new file the attributes of the one it replaces.
#pragma once

#include <sys/stat.h>

namespace tagsmith::engine {

// Copies the owner and group (where the process may set them: a refused
// owner still tries the group alone), the extended attributes (access control
// lists among them; one the new file took from its folder's default list is
// removed when the old file had none), then the permission bits, from the
// file open as `from_fd`, described by `from`, to the file open as `to_fd`.
// Each is done as far as the file systems allow: a refusal (no permission,
// attributes not supported, FUSE storage that refuses them all) leaves that
// attribute as the new file has it and is no failure.
void copy_file_attributes(int from_fd, const struct stat& from, int to_fd) noexcept;

}  // namespace tagsmith::engine
