#include "lib/file_write.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "engine/edit/apply_plan.h"
#include "engine/io/file_identity.h"
#include "engine/io/file_stream.h"
#include "engine/io/replacement_file.h"
#include "engine/io/write_lock.h"
#include "lib/operation_cores.h"
#include "lib/source_failure_watch.h"

namespace tagsmith {
namespace {

// How often the path may turn out to name another file than the one locked
// (another writer replaced it meanwhile) before the write gives up. Each
// attempt before the plan costs an open and a stat; the plan itself is made
// once.
constexpr int kMaxAttempts = 1000;

// Whether the path still names the file locked: a write that replaced the
// file while this one waited has left the lock on a file the path no longer
// names.
bool names(const std::string& path, const engine::FileIdentity& locked) {
  auto current = engine::identity_of_path(path);
  return current && *current == locked;
}

// By the look the open took at the file.
bool is_open_as(const engine::FileStream& file, const engine::FileIdentity& locked) {
  return file.opened_version().identity == locked;
}

// The path with its links resolved (the link's target is what a replacement
// replaces), unless it no longer leads to the locked file.
std::optional<std::string> resolved_target(const std::string& path,
                                           const engine::FileIdentity& locked) {
  auto real = engine::resolved_path(path);
  if (!real || !names(*real, locked)) return std::nullopt;
  return std::move(real).value();
}

// Readers see a write in place while it runs (read_watch.h), and read again.
engine::Result<void> apply_in_place(engine::FileStream& writer, const engine::FileIdentity& locked,
                                    const engine::EditPlan& plan) {
  const engine::InPlaceWriteMark mark(locked, writer.native_handle());
  return engine::apply_plan_in_place(writer, plan);
}

// Whether the plan may be applied in place: the file keeps its length and
// every splice rewrites old bytes with as many new ones (a tag rewritten in
// its own space), so nothing moves and nothing is added or cut. Anything else
// (a tag appended after the audio, a trailing tag that grows over its old
// bytes, a cut end) would leave neither the old file nor the new one if the
// write were cut short, so it goes through a replacement file.
bool fits_in_place(const engine::EditPlan& plan) {
  for (const engine::Splice& splice : plan.splices) {
    if (splice.range.length != splice.bytes.size()) return false;
  }
  return true;
}

// The plan, through a replacement file of `real` unless it fits in place and
// when one can be made there, else in place through the handle already open.
engine::Result<void> apply_to_target(engine::FileStream& reader, engine::FileStream& writer,
                                     const engine::FileIdentity& locked,
                                     const std::optional<std::string>& real,
                                     const engine::EditPlan& plan) {
  if (!real || fits_in_place(plan)) return apply_in_place(writer, locked, plan);
  auto replacement =
      engine::ReplacementFile::create(*real, reader.native_handle(), plan.result_size());
  if (!replacement) return unexpected(std::move(replacement).error());
  if (!*replacement) return apply_in_place(writer, locked, plan);
  if (auto written = engine::apply_plan_to_stream(reader, plan, (*replacement)->stream());
      !written) {
    return written;
  }
  auto committed = (*replacement)->commit();
  if (!committed) return unexpected(std::move(committed).error());
  if (!*committed) return apply_in_place(writer, locked, plan);
  return {};
}

// The plan sees the file through a view that passes reads on and refuses
// every write, whichever handle it reads through.
binding::Result<engine::EditPlan> plan_through(engine::FileStream& file,
                                               const FileWriteSteps& steps) {
  SourceFailureWatch watched(file);
  auto plan = steps.plan(watched);
  if (!steps.plan_read_failed.empty() && watched.failure()) {
    return unexpected(failure(steps.plan_read_failed, *watched.failure()));
  }
  return plan;
}

// The file as the write opens it first: for reading and writing when the
// steps want a file the caller may not write to fail at once (then that one
// handle serves the lock, the plan and the write), else for reading only.
engine::Result<engine::FileStream> open_first(const std::string& path,
                                              const FileWriteSteps& steps) {
  return steps.write_open_first ? engine::FileStream::open_read_write(path)
                                : engine::FileStream::open_read(path);
}

}  // namespace

binding::Result<binding::Nothing> write_file(const std::string& path, const FileWriteSteps& steps) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    auto file = open_first(path, steps);
    if (!file) return unexpected(failure(steps.open_failed, file.error()));
    // The open looked at the file already: its identity is the lock's.
    auto lock = engine::WriteLock::acquire(file->native_handle(), file->opened_version().identity);
    if (!lock) return unexpected(failure(steps.open_failed, lock.error()));
    const engine::FileIdentity locked = lock->identity();
    auto current = engine::version_of_path(path);
    if (!current || current->identity != locked) continue;
    // Looked at under the lock: a file as the open saw it is still as long
    // as the open saw it, so the stream need not look again.
    if (*current == file->opened_version()) file->use_size_at_open();
    auto plan = plan_through(*file, steps);
    if (!plan) return unexpected(std::move(plan).error());
    std::optional<engine::FileStream> writer;
    if (!steps.write_open_first) {
      auto opened = engine::FileStream::open_read_write(path);
      if (!opened) return unexpected(failure(steps.write_open_failed, opened.error()));
      // Under the lock only a process that does not take it can have
      // replaced the file; the plan is for the old one.
      if (!is_open_as(*opened, locked)) {
        return unexpected(failure(steps.write_open_failed, engine::Error::os(EAGAIN)));
      }
      writer.emplace(std::move(opened).value());
    }
    engine::FileStream& target = writer ? *writer : *file;
    // What killed writes of the file left beside it goes with every write.
    const auto real = resolved_target(path, locked);
    if (real) engine::remove_replacement_leftovers(*real);
    if (plan->empty()) return binding::Nothing{};
    if (auto applied = apply_to_target(*file, target, locked, real, *plan); !applied) {
      return unexpected(failure(steps.apply_failed, applied.error()));
    }
    return binding::Nothing{};
  }
  return unexpected(failure(steps.open_failed, engine::Error::os(EAGAIN)));
}

}  // namespace tagsmith
