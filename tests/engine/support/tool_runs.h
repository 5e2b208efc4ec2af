// Running the independent tools that check what a save wrote (ffmpeg,
// mutagen, metaflac, oggz-validate, ...) from engine tests. A test whose tools
// are missing skips, visibly; under CI (the CI environment variable set) it
// fails instead.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tagsmith::engine::testing {

// Debian's python3-mutagen and python3-eyed3 belong to this interpreter, not
// to whichever python3 comes first on PATH.
inline constexpr const char* kPython = "/usr/bin/python3";

struct CommandResult {
  int status = -1;     // the exit status; -1 when the command did not run or exit
  std::string output;  // standard output (standard error too where the command says 2>&1)
};

inline CommandResult run_command(const std::string& command) {
  CommandResult result;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
    result.output.append(buffer.data(), n);
  }
  const int status = pclose(pipe.release());
  result.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The text between single quotes, for the shell.
inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The command that runs the Python code with kPython over the arguments,
// its output in UTF-8.
inline std::string python_command(const std::string& code,
                                  const std::vector<std::string>& arguments = {}) {
  std::string command = std::string("PYTHONIOENCODING=utf-8 ") + kPython + " -c " + quoted(code);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += quoted(argument);
  }
  return command;
}

// The same for a script file.
inline std::string python_script_command(const std::string& script,
                                         const std::vector<std::string>& arguments = {}) {
  std::string command = std::string("PYTHONIOENCODING=utf-8 ") + kPython + " " + quoted(script);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += quoted(argument);
  }
  return command;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Why the tools cannot be used here ("not installed: ffmpeg, the Python module
// mutagen.flac"), or nothing when all can: each command must be on PATH (or
// at its path), each module importable by kPython.
inline std::optional<std::string> missing_tools(
    std::initializer_list<std::string> commands,
    std::initializer_list<std::string> python_modules = {}) {
  std::string missing;
  const auto add = [&missing](const std::string& what) {
    missing += (missing.empty() ? "" : ", ") + what;
  };
  for (const std::string& command : commands) {
    if (run_command("command -v " + quoted(command) + " >/dev/null 2>&1").status != 0) {
      add(command);
    }
  }
  for (const std::string& module : python_modules) {
    if (run_command(python_command("import " + module) + " >/dev/null 2>&1").status != 0) {
      add("the Python module " + module + " for " + kPython);
    }
  }
  if (missing.empty()) return std::nullopt;
  return "not installed: " + missing;
}

inline bool under_ci() {
  return std::getenv("CI") != nullptr;
}

// Skips the running test for the reason, visibly; under CI fails it instead.
// From a test body: `if (auto missing = missing_tools(...)) return
// skip_or_fail(*missing);`.
inline void skip_or_fail(const std::string& reason) {
  if (under_ci()) {
    ADD_FAILURE() << reason;
    return;
  }
  GTEST_SKIP() << reason;
}

}  // namespace tagsmith::engine::testing
