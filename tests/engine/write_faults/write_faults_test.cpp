// Faults injected through the whole of a write, a clear and a cover write,
// over every fixture of every type that saves: each I/O call of the writer
// (and of the reader) failing in turn gives that call's error, no crash, and
// leaves the data either as it was or as the save makes it, byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/io/file_stream.h"
#include "engine/io/memory_stream.h"
#include "support/failing_stream.h"
#include "support/temp_file.h"
#include "write_faults/write_steps.h"

namespace tagsmith::engine {
namespace {

using namespace testing;
using Bytes = std::vector<uint8_t>;
using Call = FailingStream::Call;

struct Operation {
  std::string name;
  std::function<Result<void>(ByteStream& reader, ByteStream& writer)> run;
};

const std::vector<Operation>& operations() {
  static const std::vector<Operation> list{
      {"write", [](ByteStream& r, ByteStream& w) { return write_through(r, w, full_record()); }},
      {"clear", [](ByteStream& r, ByteStream& w) { return clear_through(r, w); }},
      {"cover",
       [](ByteStream& r, ByteStream& w) {
         return cover_through(r, w, fixture_bytes("misc/yellow-8x8.jpg"));
       }},
  };
  return list;
}

// One operation over one fixture without faults: what it gives and how many
// calls it makes of each stream.
struct Baseline {
  std::string fixture;
  const Operation* operation = nullptr;
  Bytes before;
  Bytes after;                   // the saved content (the old one when refused)
  std::optional<Error> refused;  // the save's own failure, with no fault
  uint64_t reader_calls = 0;
  uint64_t writer_calls = 0;
};

// A type whose container or tag format does not save: every type must.
bool does_not_save(const Error& error) {
  return error.text().ends_with("writing tags is not supported yet") ||
         error.text() == "this tag format cannot be written yet";
}

// Every operation over every fixture that reads and whose type saves; the
// types that do not save are named in `not_built`.
std::vector<Baseline> baselines(std::set<std::string>* not_built) {
  std::vector<Baseline> list;
  for (const std::string& file : audio_fixtures()) {
    const Bytes bytes = fixture_bytes(file);
    SpanStream probe_source(bytes);
    auto readable = probe_and_read(probe_source);
    if (!readable) continue;
    for (const Operation& operation : operations()) {
      Baseline base{file, &operation, bytes, {}, std::nullopt, 0, 0};
      SpanStream source(bytes);
      FailingStream reader(source);
      MemoryStream memory(bytes);
      FailingStream writer(memory);
      auto done = operation.run(reader, writer);
      if (!done && does_not_save(done.error())) {
        if (not_built) not_built->insert(std::string(file_type_name(readable->file_type)));
        break;
      }
      if (!done) base.refused = done.error();
      base.after = memory.bytes();
      base.reader_calls = reader.calls();
      base.writer_calls = writer.calls();
      list.push_back(std::move(base));
    }
  }
  return list;
}

// The types among the fixtures whose saves fail as not supported.
std::set<std::string>& types_that_do_not_save() {
  static std::set<std::string> types;
  return types;
}

const std::vector<Baseline>& all_baselines() {
  static const std::vector<Baseline> list = baselines(&types_that_do_not_save());
  return list;
}

std::string label(const Baseline& base) {
  return base.fixture + ", " + base.operation->name;
}

// The failures of one fixture and operation, reported together and few.
class Findings {
 public:
  explicit Findings(std::string where) : where_(std::move(where)) {}
  ~Findings() {
    if (count_ > 0) {
      ADD_FAILURE() << where_ << ": " << count_ << " failing case(s), the first:\n" << first_;
    }
  }
  void add(const std::string& what) {
    if (count_++ == 0) first_ = what;
  }

 private:
  std::string where_;
  std::string first_;
  size_t count_ = 0;
};

TEST(WriteFaults, TheSavingTypesAreCovered) {
  EXPECT_FALSE(all_baselines().empty()) << "no fixture of a type that saves";
  for (const std::string& type : types_that_do_not_save()) {
    ADD_FAILURE() << type << " does not save: its fixtures are left out of every fault test";
  }
  for (const Baseline& base : all_baselines()) {
    // A clear of a file without tags, or a cover where pictures are not
    // stored, may change nothing; a write of every field always changes.
    EXPECT_TRUE(base.refused || base.after != base.before || base.operation->name != "write")
        << label(base) << ": a write that changes nothing proves little";
  }
}

TEST(WriteFaults, EveryFailingWriterCallGivesItsErrorAndLeavesTheOldOrTheNewBytes) {
  for (const Baseline& base : all_baselines()) {
    Findings findings(label(base));
    for (const FaultMode& mode : kFaultModes) {
      const std::string expected = Error::os(mode.error_number).text();
      for (uint64_t n = 1; n <= base.writer_calls; ++n) {
        const std::string at = mode.name + " at writer call " + std::to_string(n);
        SpanStream reader(base.before);
        MemoryStream memory(base.before);
        FailingStream writer(memory);
        writer.fail_with(mode.error_number);
        writer.fail_partway(mode.partway);
        writer.fail_call(n);
        auto done = base.operation->run(reader, writer);
        if (base.refused) {
          // Refused before anything is written, or failed by the call.
          if (done ||
              (done.error().text() != base.refused->text() && done.error().text() != expected)) {
            findings.add(at + ": the refusal changed");
          }
        } else if (done) {
          findings.add(at + ": the operation succeeded");
        } else if (done.error().text() != expected) {
          findings.add(at + ": the error is \"" + done.error().text() + "\"");
        }
        if (memory.bytes() != base.before && memory.bytes() != base.after) {
          findings.add(at + ": the data is neither the old nor the new content");
        }
      }
    }
  }
}

TEST(WriteFaults, EveryFailingReaderCallFailsTheOperationOrChangesNothingOfItsResult) {
  for (const Baseline& base : all_baselines()) {
    Findings findings(label(base));
    for (uint64_t n = 1; n <= base.reader_calls; ++n) {
      const std::string at = "reader call " + std::to_string(n);
      SpanStream source(base.before);
      FailingStream reader(source);
      reader.fail_call(n);
      MemoryStream writer(base.before);
      auto done = base.operation->run(reader, writer);
      if (done && writer.bytes() != base.after) {
        findings.add(at + ": the save succeeded with other content");
      }
      if (!done && writer.bytes() != base.before) {
        findings.add(at + ": the failed operation changed the data");
      }
    }
  }
}

TEST(WriteFaults, AGrowingSaveReservesItsNewLengthBeforeAnyByteIsWritten) {
  size_t growing = 0;
  for (const Baseline& base : all_baselines()) {
    if (base.refused || base.after.size() <= base.before.size()) continue;
    ++growing;
    SCOPED_TRACE(label(base));
    SpanStream reader(base.before);
    MemoryStream memory(base.before);
    FailingStream writer(memory);
    writer.fail_with(ENOSPC);
    writer.fail_partway();
    writer.fail_call_of(Call::Reserve, 1);
    auto done = base.operation->run(reader, writer);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text(), Error::os(ENOSPC).text());
    EXPECT_EQ(writer.calls(Call::Write), 0u) << "a byte was written before the reservation";
    EXPECT_EQ(memory.bytes(), base.before);
  }
  EXPECT_GT(growing, 0u) << "no fixture grows: the reservation is not shown";
}

// The same faults over a real file: the file stream's own reservation,
// truncation and cached size take part.
TEST(WriteFaults, EveryFailingCallOverARealFileLeavesTheOldOrTheNewBytes) {
  std::map<std::string, size_t> per_folder;
  for (const Baseline& base : all_baselines()) {
    // The first two fixtures of each folder keep the run short.
    const std::string folder = base.fixture.substr(0, base.fixture.find('/'));
    if (base.refused || ++per_folder[folder + base.operation->name] > 2) continue;
    Findings findings(label(base) + " in a file");
    TempFile file("write-faults-" + folder);
    for (const FaultMode& mode : kFaultModes) {
      for (uint64_t n = 1; n <= base.writer_calls; ++n) {
        const std::string at = mode.name + " at writer call " + std::to_string(n);
        ASSERT_TRUE(write_whole_file(file.path(), base.before));
        {
          auto opened = FileStream::open_read_write(file.path());
          ASSERT_TRUE(opened);
          auto reading = FileStream::open_read(file.path());
          ASSERT_TRUE(reading);
          FailingStream writer(*opened);
          writer.fail_with(mode.error_number);
          writer.fail_partway(mode.partway);
          writer.fail_call(n);
          auto done = base.operation->run(*reading, writer);
          if (done) findings.add(at + ": the operation succeeded");
        }
        auto stored = read_whole_file(file.path());
        ASSERT_TRUE(stored);
        if (*stored != base.before && *stored != base.after) {
          findings.add(at + ": the file is neither the old nor the new content");
        }
      }
    }
  }
}

}  // namespace
}  // namespace tagsmith::engine
