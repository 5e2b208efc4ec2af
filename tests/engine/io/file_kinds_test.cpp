// Only regular files are opened (and directories for reading, whose reads
// fail): a FIFO, a device and a socket are refused at once with ENXIO, for
// reading and for writing, without waiting for a peer.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/io/file_stream.h"
#include "support/temp_dir.h"

namespace tagsmith::engine {
namespace {

using namespace testing;

const std::string kNotRegular = "No such device or address (os error 6)";

TEST(FileKinds, OnlyRegularFilesAndDirectoriesOpen) {
  TempDir dir("kinds");
  const std::string fifo = dir.file("pipe.mp3");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket_path = dir.file("s.mp3");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  for (const std::string& path : {fifo, socket_path, std::string("/dev/null")}) {
    auto read = FileStream::open_read(path);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error().text(), kNotRegular) << path;
    auto write = FileStream::open_read_write(path);
    ASSERT_FALSE(write) << path;
    EXPECT_EQ(write.error().text(), kNotRegular) << path;
  }
  ::close(listener);

  const std::string regular = dir.write("song.mp3", std::vector<uint8_t>{1, 2});
  EXPECT_TRUE(FileStream::open_read(regular));
  EXPECT_TRUE(FileStream::open_read_write(regular));
  EXPECT_TRUE(FileStream::open_read(dir.path().string())) << "its reads fail instead";
  auto directory_write = FileStream::open_read_write(dir.path().string());
  ASSERT_FALSE(directory_write);
  EXPECT_EQ(directory_write.error().text(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace tagsmith::engine
