// The names of the replacement files a write makes beside its target, and
// the removal of those a killed writer left behind.
//
// A name is ".tagsmith-<hash of the target's name>-<pid>-<counter>.tmp": short
// whatever the target's name (a 255-byte name leaves no room for a suffix),
// hidden, and tied to its target and to the process that made it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tagsmith::engine {

std::string replacement_name(std::string_view target_name, pid_t pid, uint64_t counter);

// The process that made `entry`, when it is a replacement name of exactly
// this target's pattern.
std::optional<pid_t> replacement_maker(std::string_view entry, std::string_view target_name);

// Removes the replacement files of `target_name` in the directory open as
// `dir_fd` that no running write can own: made by this process (whose own
// write of the target is the caller, holding its turn), by a process that no
// longer runs, or last changed before the process now running under that pid
// started. What cannot be listed or removed is left alone. True when the
// directory was listed and held no replacement file of any target.
bool remove_leftovers(int dir_fd, std::string_view target_name);

}  // namespace tagsmith::engine
