#include "engine/io/replacement_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace tagsmith::engine {
namespace {

constexpr std::string_view kPrefix = ".tagsmith-";
constexpr std::string_view kSuffix = ".tmp";

// FNV-1a, 64 bits, as 16 hexadecimal digits.
std::string name_hash(std::string_view name) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : name) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Reads a run of decimal digits up to `stop`; false unless at least one digit
// and then `stop` follow.
bool take_number(std::string_view& rest, std::string_view stop, uint64_t& value) {
  const char* begin = rest.data();
  const char* end = rest.data() + rest.size();
  auto [next, failure] = std::from_chars(begin, end, value);
  if (failure != std::errc() || next == begin || *begin == '+' || *begin == '-') return false;
  rest.remove_prefix(static_cast<size_t>(next - begin));
  if (!rest.starts_with(stop)) return false;
  rest.remove_prefix(stop.size());
  return true;
}

std::optional<uint64_t> decimal(std::string_view text) {
  uint64_t value = 0;
  auto [next, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || next != text.data() + text.size()) return std::nullopt;
  return value;
}

// Seconds since the epoch at which process `pid` started, where /proc tells.
std::optional<double> process_start(pid_t pid) {
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat_file, line)) return std::nullopt;
  // The command name in parentheses may hold spaces: fields are counted
  // after its closing parenthesis (the state is field 3, the start time 22).
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  uint64_t ticks = 0;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    if (number == 22) ticks = decimal(field).value_or(0);
  }
  if (ticks == 0) return std::nullopt;
  std::ifstream system_stat("/proc/stat");
  uint64_t boot = 0;
  while (std::getline(system_stat, line)) {
    if (line.starts_with("btime ")) boot = decimal(std::string_view(line).substr(6)).value_or(0);
  }
  const long per_second = ::sysconf(_SC_CLK_TCK);
  if (boot == 0 || per_second <= 0) return std::nullopt;
  return static_cast<double>(boot) + static_cast<double>(ticks) / static_cast<double>(per_second);
}

bool is_leftover(int dir_fd, const std::string& entry, pid_t maker) {
  if (maker == ::getpid()) return true;
  if (::kill(maker, 0) != 0 && errno == ESRCH) return true;
  // The pid runs again: the file is a leftover if it was last changed before
  // that process started (a second of slack for the clocks' grain).
  struct stat info {};
  if (::fstatat(dir_fd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(info.st_mode)) return false;
  const auto started = process_start(maker);
  return started && static_cast<double>(info.st_mtime) + 1.0 < *started;
}

}  // namespace

std::string replacement_name(std::string_view target_name, pid_t pid, uint64_t counter) {
  std::string name(kPrefix);
  name += name_hash(target_name);
  name += '-';
  name += std::to_string(pid);
  name += '-';
  name += std::to_string(counter);
  name += kSuffix;
  return name;
}

std::optional<pid_t> replacement_maker(std::string_view entry, std::string_view target_name) {
  const std::string head = std::string(kPrefix) + name_hash(target_name) + "-";
  if (!entry.starts_with(head)) return std::nullopt;
  std::string_view rest = entry.substr(head.size());
  uint64_t pid = 0;
  uint64_t counter = 0;
  if (!take_number(rest, "-", pid) || !take_number(rest, kSuffix, counter) || !rest.empty()) {
    return std::nullopt;
  }
  if (pid == 0 || pid > static_cast<uint64_t>(INT32_MAX)) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool remove_leftovers(int dir_fd, std::string_view target_name) {
  const int listing_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return false;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return false;
  }
  std::vector<std::string> leftovers;
  bool none = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      // A listing cut short by an error is no proof of an empty directory.
      if (errno != 0) none = false;
      break;
    }
    const std::string name = entry->d_name;
    if (name.starts_with(kPrefix)) none = false;
    if (auto maker = replacement_maker(name, target_name);
        maker && is_leftover(dir_fd, name, *maker)) {
      leftovers.push_back(name);
    }
  }
  ::closedir(listing);
  for (const std::string& name : leftovers) ::unlinkat(dir_fd, name.c_str(), 0);
  return none;
}

}  // namespace tagsmith::engine
