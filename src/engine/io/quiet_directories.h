// The directories lately listed without a single replacement file in them,
// so that the removal of leftovers (replacement_file.h) that every write of
// a file makes need not list a large directory again while it has not
// changed: a fitting write in a folder of ten thousand files would otherwise
// read ten thousand names.
//
// A directory's change time (st_ctime) moves with every entry made, renamed
// or removed in it, and no process can set it back. A listing counts only
// for the change time read before it, and only when that time lies more than
// a second before the listing began: a file made during or after the listing
// then gives the directory a later change time, however coarse the file
// system's clock. Only local file systems count, whose change times come
// from this machine's clock.
#pragma once

#include <sys/stat.h>

#include <ctime>

namespace tagsmith::engine {

// Whether the directory of `info` (its fstat, now) was listed without a
// replacement file in it and has not changed since.
bool known_without_replacements(const struct stat& info);

// Notes that a listing of the directory open as `dir_fd`, begun at `listed_at`
// (CLOCK_REALTIME) when its fstat was `info`, found no replacement file.
void note_without_replacements(int dir_fd, const struct stat& info, const timespec& listed_at);

}  // namespace tagsmith::engine
