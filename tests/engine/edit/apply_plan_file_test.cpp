// Applying a plan from one file into a new one with the kept ranges copied by
// the kernel: the bytes of the other ways, on one file system and across two
// (where the copy falls back to a buffer), and no short result from a source
// cut under the copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "edit/random_edit.h"
#include "engine/edit/apply_plan_file.h"
#include "engine/io/file_stream.h"
#include "support/temp_file.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

// A file outside the test's temporary folder, on another file system where
// the machine has one (/dev/shm), removed with the object.
class OtherFileSystemFile {
 public:
  OtherFileSystemFile() : path_("/dev/shm/tagsmith-" + std::to_string(::getpid()) + "-out.bin") {}
  OtherFileSystemFile(const OtherFileSystemFile&) = delete;
  OtherFileSystemFile& operator=(const OtherFileSystemFile&) = delete;
  ~OtherFileSystemFile() { ::unlink(path_.c_str()); }
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

bool same_device(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev;
}

TEST(ApplyPlanToFile, RandomPlansGiveThePlainResultOnOneFileSystemAndAcrossTwo) {
  const TempFile source_file("file-source.bin");
  const TempFile local_out("file-out.bin");
  const OtherFileSystemFile other_out;
  std::mt19937_64 rng(123);
  ASSERT_TRUE(write_whole_file(source_file.path(), {}));
  ASSERT_TRUE(write_whole_file(local_out.path(), {}));
  const bool other = write_whole_file(other_out.path(), {}).has_value() &&
                     !same_device(source_file.path(), other_out.path());
  for (const std::string& out_path : {local_out.path(), other_out.path()}) {
    if (out_path == other_out.path() && !other) continue;
    for (int i = 0; i < 150; ++i) {
      const RandomEdit edit = random_edit(rng);
      const size_t chunk = std::max<size_t>(random_chunk(rng), 61);
      SCOPED_TRACE(out_path + ", case " + std::to_string(i) + ", chunk " + std::to_string(chunk));
      ASSERT_TRUE(write_whole_file(source_file.path(), edit.content));
      ASSERT_TRUE(write_whole_file(out_path, {}));
      auto source = FileStream::open_read(source_file.path());
      auto out = FileStream::open_read_write(out_path);
      ASSERT_TRUE(source && out);
      auto applied = apply_plan_to_file(*source, edit.plan, *out, chunk);
      ASSERT_TRUE(applied) << applied.error().text();
      auto written = read_whole_file(out_path);
      ASSERT_TRUE(written);
      ASSERT_EQ(*written, reference_result(edit.content, edit.plan));
    }
  }
  if (!other) GTEST_SKIP() << "no second file system (/dev/shm) to copy across";
}

TEST(ApplyPlanToFile, ASourceCutUnderTheCopyFailsTheApply) {
  const TempFile source_file("file-cut-source.bin");
  const TempFile out_file("file-cut-out.bin");
  std::mt19937_64 rng(8);
  const std::vector<uint8_t> content = random_bytes(rng, 100'000);
  ASSERT_TRUE(write_whole_file(source_file.path(), content));
  ASSERT_TRUE(write_whole_file(out_file.path(), {}));
  const EditPlan plan{content.size(), {splice(10, 10, 30)}};
  auto source = FileStream::open_read(source_file.path());
  auto out = FileStream::open_read_write(out_file.path());
  ASSERT_TRUE(source && out);
  ASSERT_TRUE(source->size());  // the size the apply checks first, before the cut
  ASSERT_EQ(::truncate(source_file.path().c_str(), 50'000), 0);
  EXPECT_FALSE(apply_plan_to_file(*source, plan, *out));
}

}  // namespace
}  // namespace tagsmith::engine
