// The replacement file: what the new file takes over from the old one (mode,
// owner, extended attributes), where it refuses and the caller writes in place
// (several hard links, a directory it may not write), the names it uses and
// the leftovers it removes, and that no failure leaves it behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "edit/random_edit.h"
#include "engine/edit/apply_plan.h"
#include "engine/io/file_stream.h"
#include "engine/io/quiet_directories.h"
#include "engine/io/replacement_file.h"
#include "engine/io/replacement_name.h"
#include "support/failing_stream.h"
#include "support/temp_dir.h"

namespace tagsmith::engine {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::vector<uint8_t> text_bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Names beginning with a dot are listed too, so a replacement file left behind shows up in the
// comparisons.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Replaces `target` with `content` through a replacement file; false when
// the replacement refused (the caller would write in place).
bool replace_with(const std::string& target, std::span<const uint8_t> content) {
  auto original = FileStream::open_read(target);
  EXPECT_TRUE(original) << target;
  if (!original) return false;
  // The replacement is made for the file behind a symbolic link, not for the link, so the link
  // survives.
  auto real = resolved_path(target);
  EXPECT_TRUE(real);
  // Leftovers are cleared before the new replacement exists, because files named with this
  // process's own pid are cleared too.
  remove_replacement_leftovers(*real);
  auto made = ReplacementFile::create(*real, original->native_handle(), content.size());
  EXPECT_TRUE(made) << (made ? "" : made.error().text());
  // There are two levels of result: a failed outer one is an error and fails the test, an empty
  // inner one is a refusal and does not.
  if (!made || !*made) return false;
  EXPECT_TRUE((*made)->stream().write(content));
  auto committed = (*made)->commit();
  EXPECT_TRUE(committed) << (committed ? "" : committed.error().text());
  return committed && *committed;
}

TEST(ReplacementFile, TheNewFileKeepsModeOwnerAndTheLinkToIt) {
  TempDir dir("replace");
  const std::string target = dir.write("song.mp3", text_bytes("old content"));
  const bool root = ::geteuid() == 0;
  if (root) {
    // Giving a file to another owner takes root; an owner other than the process's own shows that
    // the replacement copies it rather than keeping what a new file gets.
    ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
  }
  // After the owner: a change of owner clears the set-group-ID bit.
  ASSERT_EQ(::chmod(target.c_str(), 02754), 0);
  const std::string link = dir.file("link.mp3");
  fs::create_symlink("song.mp3", link);
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);

  ASSERT_TRUE(replace_with(link, text_bytes("the new content, longer")));

  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(fs::read_symlink(link), "song.mp3");
  EXPECT_EQ(read_file_bytes(target), text_bytes("the new content, longer"));
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  // Both files exist side by side until the commit, so the new one cannot have been given the old
  // inode number.
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the name";
  // The mask 07777 drops the file type and keeps the permission and set-ID bits; 02754 is
  // set-group-ID with rwxr-xr--.
  EXPECT_EQ(after.st_mode & 07777, 02754u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"song.mp3", "link.mp3"}));
  if (!root) GTEST_SKIP() << "not root: the owner kept is the process's own";
}

TEST(ReplacementFile, ExtendedAttributesAreKept) {
  TempDir dir("replace");
  const std::string target = dir.write("song.flac", text_bytes("old"));
  const std::string value = "a value of the old file";
  if (::setxattr(target.c_str(), "user.tagsmith.test", value.data(), value.size(), 0) != 0) {
    GTEST_SKIP() << "the temporary folder's file system takes no user attributes: "
                 << std::strerror(errno);
  }
  ASSERT_TRUE(replace_with(target, text_bytes("new")));
  // The value is 23 bytes long and comes back with no terminator, so the 64-byte buffer is cut to
  // the returned length before the comparison.
  std::string read_back(64, '\0');
  const ssize_t n =
      ::getxattr(target.c_str(), "user.tagsmith.test", read_back.data(), read_back.size());
  ASSERT_GE(n, 0) << std::strerror(errno);
  read_back.resize(static_cast<size_t>(n));
  EXPECT_EQ(read_back, value);
}

// An access control list in the kernel's extended-attribute form: version 2,
// then (tag, permissions, id) entries sorted by tag and id.
std::vector<uint8_t> access_list(uint32_t user, uint16_t user_permissions) {
  std::vector<uint8_t> bytes;
  // Writes the low `size` bytes of the value, lowest first: user 1234 is 0x04D2 and becomes D2 04
  // 00 00.
  const auto put = [&bytes](uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const auto entry = [&](uint16_t tag, uint16_t permissions, uint32_t id) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  };
  constexpr uint32_t kNoId = 0xffffffff;
  // The 4-byte header and five 8-byte entries make 44 bytes.
  put(2, 4);
  entry(0x01, 6, kNoId);                // the owner: rw
  entry(0x02, user_permissions, user);  // one more user
  entry(0x04, 4, kNoId);                // the group: r
  // A list with a named user needs a mask, or the kernel rejects it. The mask limits that user and
  // the group, and rw here lets a named user's 6 through whole.
  entry(0x10, 6, kNoId);                // the mask: rw
  entry(0x20, 4, kNoId);                // others: r
  return bytes;
}

// A value of more than 256 bytes makes getxattr fail and would read as absent, so this suits short
// values such as the 44-byte lists built above.
std::optional<std::vector<uint8_t>> attribute(const std::string& path, const char* name) {
  std::vector<uint8_t> value(256);
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (n < 0) return std::nullopt;
  value.resize(static_cast<size_t>(n));
  return value;
}

TEST(ReplacementFile, AccessListsAreKeptAndNoneIsAdded) {
  TempDir dir("replace");
  const std::string with_list = dir.write("listed.mp3", text_bytes("old"));
  const std::string without = dir.write("plain.mp3", text_bytes("old"));
  ASSERT_EQ(::chmod(without.c_str(), 0640), 0);
  const auto list = access_list(1234, 6);
  if (::setxattr(with_list.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
    GTEST_SKIP() << "the temporary folder's file system keeps no access lists: "
                 << std::strerror(errno);
  }
  // The folder now gives new files a list of its own.
  const auto folder_default = access_list(4321, 4);
  // The default is set once both files exist, so neither has inherited it. The kernel applies it
  // to files created in the folder from now on, replacements among them, which is what the checks
  // on the plain file are about.
  ASSERT_EQ(::setxattr(dir.path().c_str(), "system.posix_acl_default", folder_default.data(),
                       folder_default.size(), 0),
            0)
      << std::strerror(errno);
  const auto kept = attribute(with_list, "system.posix_acl_access");
  ASSERT_TRUE(kept);

  ASSERT_TRUE(replace_with(with_list, text_bytes("new")));
  ASSERT_TRUE(replace_with(without, text_bytes("new")));

  EXPECT_EQ(attribute(with_list, "system.posix_acl_access"), kept);
  EXPECT_EQ(attribute(without, "system.posix_acl_access"), std::nullopt)
      << "the folder's default list is not taken";
  struct stat info {};
  ASSERT_EQ(::stat(without.c_str(), &info), 0);
  // While a file has an access list, the group bits of its mode show the mask, so a list left on
  // it could show up here as well.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ReplacementFile, AFileWithSeveralHardLinksIsNotReplaced) {
  TempDir dir("replace");
  const std::string target = dir.write("song.ogg", text_bytes("old"));
  fs::create_hard_link(target, dir.file("other-name.ogg"));
  auto original = FileStream::open_read(target);
  ASSERT_TRUE(original);
  // Create is called directly because the refusal is the result to look at: the call succeeds and
  // gives an empty value. Nothing is written, so 10 is just a planned size.
  auto made = ReplacementFile::create(target, original->native_handle(), 10);
  ASSERT_TRUE(made);
  EXPECT_FALSE(*made) << "a replacement would split the names";
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"song.ogg", "other-name.ogg"}));
}

// Detaches a mount when it goes, even while files under it are open.
struct MountGuard {
  std::string path;
  ~MountGuard() {
    if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
  }
};

// A directory the process may not write: a read-only bind mount (root passes
// every permission check), or without write permission for another user.
TEST(ReplacementFile, ADirectoryThatCannotBeWrittenIsNotUsed) {
  TempDir dir("replace");
  fs::create_directory(dir.path() / "music");
  fs::create_directory(dir.path() / "view");
  const std::string inside = (dir.path() / "music").string();
  const std::string view = (dir.path() / "view").string();
  dir.write("music/song.wav", text_bytes("old"));
  // Declared after dir and so destroyed before it: the mount is gone by the time the temporary
  // folder goes.
  MountGuard mounted;
  if (::geteuid() == 0) {
    if (::mount(inside.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      GTEST_SKIP() << "root, and a bind mount is refused: " << std::strerror(errno);
    }
    mounted.path = view;
    // A first bind mount ignores the read-only flag, so it takes a second, remounting call. The
    // path is stored between the two, so a refused remount still detaches the mount.
    if (::mount(nullptr, view.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      GTEST_SKIP() << "root, and a read-only remount is refused: " << std::strerror(errno);
    }
  } else {
    ASSERT_EQ(::chmod(inside.c_str(), 0555), 0);
  }
  const std::string target = (mounted.path.empty() ? inside : view) + "/song.wav";
  {
    auto original = FileStream::open_read(target);
    ASSERT_TRUE(original);
    auto made = ReplacementFile::create(target, original->native_handle(), 10);
    EXPECT_TRUE(made) << (made ? "" : made.error().text());
    if (made) {
      EXPECT_FALSE(*made);
    }
  }
  // Without write permission on the directory the song in it could not be removed at clean-up.
  if (mounted.path.empty()) ::chmod(inside.c_str(), 0755);
  EXPECT_EQ(entries(inside), (std::set<std::string>{"song.wav"}));
}

TEST(ReplacementFile, ALongestNameIsReplacedUnderAShortOne) {
  TempDir dir("replace");
  // 251 + 4 = 255 bytes, the longest file name common Linux file systems take; a replacement named
  // by adding to this name could not be created.
  const std::string name = std::string(251, 'n') + ".mp3";
  ASSERT_EQ(name.size(), 255u);
  const std::string target = dir.write(name, text_bytes("old"));
  // The largest 32-bit pid and the largest 64-bit number have the most digits, 10 and 20, so this
  // checks the worst case.
  EXPECT_LT(replacement_name(name, 2147483647, UINT64_MAX).size(), 80u);
  ASSERT_TRUE(replace_with(target, text_bytes("new content")));
  EXPECT_EQ(read_file_bytes(target), text_bytes("new content"));
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{name}));
}

TEST(ReplacementName, OnlyTheExactPatternOfItsTargetMatches) {
  const std::string name = replacement_name("a.mp3", 42, 7);
  EXPECT_TRUE(name.starts_with(".tagsmith-"));
  EXPECT_TRUE(name.ends_with("-42-7.tmp"));
  EXPECT_EQ(replacement_maker(name, "a.mp3"), 42);
  EXPECT_EQ(replacement_maker(name, "b.mp3"), std::nullopt) << "another target's";
  // Cutting the 8 characters of "42-7.tmp" leaves the stem with its final dash, so stem +
  // "42-7.tmp" would be the name again. The variants below each break the pattern in one way, such
  // as a missing number, a sign or pid 0.
  const std::string stem = name.substr(0, name.size() - std::string("42-7.tmp").size());
  for (const std::string& other :
       {name + "x", "x" + name, stem + "42-7.tm", stem + "42.tmp", stem + "-42-7.tmp",
        stem + "42-.tmp", stem + "+42-7.tmp", stem + "0-7.tmp", stem + "42-7x.tmp"}) {
    EXPECT_EQ(replacement_maker(other, "a.mp3"), std::nullopt) << other;
  }
}

// A pid that no process has: a child's, once it has ended and been reaped.
pid_t ended_pid() {
  const pid_t child = ::fork();
  // _exit ends the child without running the test program's exit handlers or flushing output
  // buffers copied by the fork.
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(ReplacementFile, LeftoversOfThatTargetAreRemovedAndNothingElse) {
  TempDir dir("replace");
  const std::string target = dir.write("song.m4a", text_bytes("old"));
  const std::string dead = replacement_name("song.m4a", ended_pid(), 3);
  const std::string own = replacement_name("song.m4a", ::getpid(), 99999);
  // pid 1 runs, and started before this file was made: maybe a write in
  // progress, left alone.
  const std::string running = replacement_name("song.m4a", 1, 5);
  // Its maker has ended as well, but it belongs to another target, so a write of song.m4a must
  // leave it.
  const std::string other_target = replacement_name("other.m4a", ended_pid(), 4);
  for (const std::string& name : {dead, own, running, other_target}) {
    dir.write(name, text_bytes("left"));
  }
  ASSERT_TRUE(replace_with(target, text_bytes("new")));
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"song.m4a", running, other_target}));
}

TEST(ReplacementFile, AQuietDirectoryIsListedAgainOnceAFileIsMadeInIt) {
  TempDir dir("replace");
  const std::string target = dir.write("song.m4a", text_bytes("old"));
  const auto directory_now = [&] {
    struct stat info {};
    EXPECT_EQ(::stat(dir.path().c_str(), &info), 0);
    return info;
  };
  auto real = resolved_path(target);
  ASSERT_TRUE(real);
  // A listing counts only for a directory unchanged for a second before it.
  remove_replacement_leftovers(*real);
  // The folder was changed moments ago, so this listing must not be remembered.
  EXPECT_FALSE(known_without_replacements(directory_now()));
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  remove_replacement_leftovers(*real);
  // Kept rather than expected, since it depends on the file system; the checks below must hold in
  // either case.
  const bool tmpfs_or_local = known_without_replacements(directory_now());

  // A killed write's file made since is found and removed by the next write.
  const std::string dead = replacement_name("song.m4a", ended_pid(), 3);
  dir.write(dead, text_bytes("left"));
  // Making the file changed the directory's times, so the earlier listing no longer counts and the
  // next clean-up has to look at the directory again.
  EXPECT_FALSE(known_without_replacements(directory_now()));
  remove_replacement_leftovers(*real);
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"song.m4a"}));
  if (!tmpfs_or_local) GTEST_SKIP() << "the temporary folder is not on a local file system";
}

TEST(ReplacementFile, AFailedWriteLeavesNoFileBehind) {
  TempDir dir("replace");
  std::mt19937_64 rng(77);
  const std::vector<uint8_t> content = random_bytes(rng, 5000);
  const std::string target = dir.write("song.wv", content);
  // The plan puts 300 new bytes in place of the first 100, so the result is 5000 - 100 + 300 =
  // 5200 bytes and the kept run is 4900 bytes long.
  const EditPlan plan{content.size(), {{{0, 100}, random_bytes(rng, 300)}}};
  const struct {
    FailingStream::Call call;
    uint64_t number;
  } failures[] = {
      {FailingStream::Call::Read, 1},   // the kept run, from the original
      {FailingStream::Call::Write, 1},  // the new tag
      {FailingStream::Call::Write, 2},  // the kept run
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(static_cast<int>(failure.call) * 10 + static_cast<int>(failure.number));
    auto original = FileStream::open_read(target);
    ASSERT_TRUE(original);
    FailingStream source(*original);
    if (failure.call == FailingStream::Call::Read)
      source.fail_call_of(failure.call, failure.number);
    {
      // The replacement goes out of scope uncommitted before the folder is checked, and its
      // destruction must remove the file.
      auto made = ReplacementFile::create(target, original->native_handle(), plan.result_size());
      ASSERT_TRUE(made && *made);
      EXPECT_EQ(entries(dir.path()).size(), 2u) << "the replacement exists while written";
      FailingStream out((*made)->stream());
      if (failure.call == FailingStream::Call::Write) {
        out.fail_call_of(failure.call, failure.number);
        out.fail_partway();
      }
      EXPECT_FALSE(apply_plan_to_stream(source, plan, out));
    }
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"song.wv"}));
    EXPECT_EQ(read_file_bytes(target), content);
  }
  // Made and never committed.
  {
    auto original = FileStream::open_read(target);
    ASSERT_TRUE(original);
    auto made = ReplacementFile::create(target, original->native_handle(), 10);
    ASSERT_TRUE(made && *made);
  }
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"song.wv"}));
}

}  // namespace
}  // namespace tagsmith::engine
