// Files of the kernel: flag words, positions, the end of a file, in-memory
// files, the handle account, armed short transfers and a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace {

using pict_test::Bytes;
using pict_test::KernelLeakCheck;
using pict_test::ReadFileBytes;
using pict_test::TempDir;
using pict_test::WriteTempFile;

constexpr int32_t kWriteOnly = 0x0001;
constexpr int32_t kReadWrite = 0x0002;
constexpr int32_t kAppend = 0x0008;
constexpr int32_t kCreate = 0x0100;
constexpr int32_t kTruncate = 0x0200;
constexpr int32_t kExclusive = 0x0400;

Bytes Counting(size_t n) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

// Closes a handle at the end of a test, whatever it checked.
struct OpenHandle {
  int32_t handle;
  explicit OpenHandle(int32_t h) : handle(h) {}
  OpenHandle(const OpenHandle&) = delete;
  OpenHandle& operator=(const OpenHandle&) = delete;
  ~OpenHandle() {
    if (handle >= 0) KernelFileClose(handle);
  }
};

int32_t Write(int32_t handle, const Bytes& bytes) {
  return KernelFileWrite(handle, bytes.data(), static_cast<int32_t>(bytes.size()));
}

TEST(KernelFiles, CreateTruncatesAndWritesAFileThatReadsBack) {
  KernelLeakCheck leaks;
  const std::string path = WriteTempFile("out.bin", Counting(100));
  {
    OpenHandle file(KernelFileOpen(path.c_str(), KERNEL_OPEN_CREATE_RW, KERNEL_PERMISSION_WRITE));
    ASSERT_GE(file.handle, 0);
    EXPECT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_END), 0) << "0x8302 truncates";
    EXPECT_EQ(Write(file.handle, {1, 2, 3}), 3);
    // Read and write: the same handle reads back what it wrote.
    ASSERT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_START), 0);
    uint8_t back[3] = {};
    EXPECT_EQ(KernelFileRead(file.handle, back, 3), 3);
    EXPECT_EQ(Bytes(back, back + 3), (Bytes{1, 2, 3}));
  }
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3}));
}

TEST(KernelFiles, CreatedFileIsReadableByItsOwnerAndOthers) {
  const std::string path = TempDir() + "/new.bin";
  const int32_t handle = KernelFileOpen(path.c_str(), KERNEL_OPEN_CREATE_RW, KERNEL_PERMISSION_WRITE);
  ASSERT_GE(handle, 0);
  KernelFileClose(handle);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_TRUE(status.st_mode & S_IRUSR);
  EXPECT_TRUE(status.st_mode & S_IWUSR);
  EXPECT_FALSE(status.st_mode & (S_IXUSR | S_IWOTH));
}

TEST(KernelFiles, ReadOnlyHandleRefusesWrites) {
  KernelLeakCheck leaks;
  const std::string path = WriteTempFile("in.bin", Counting(8));
  {
    OpenHandle file(KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ));
    ASSERT_GE(file.handle, 0);
    EXPECT_LT(Write(file.handle, {9, 9}), 0);
  }
  EXPECT_EQ(ReadFileBytes(path), Counting(8));
}

TEST(KernelFiles, FlagWordsTranslate) {
  KernelLeakCheck leaks;
  const std::string dir = TempDir();
  const std::string existing = dir + "/existing.bin";
  {
    OpenHandle file(KernelFileOpen(existing.c_str(), KERNEL_OPEN_CREATE_RW, KERNEL_PERMISSION_WRITE));
    ASSERT_EQ(Write(file.handle, {1, 2, 3, 4}), 4);
  }
  const std::string missing = dir + "/missing.bin";

  // Reading a missing file, or one in a missing folder, fails.
  EXPECT_LT(KernelFileOpen(missing.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ), 0);
  EXPECT_LT(KernelFileOpen((dir + "/no/such").c_str(), KERNEL_OPEN_CREATE_RW, KERNEL_PERMISSION_WRITE), 0);
  // Access mode 3 does not exist; truncating a file opened to read is refused.
  EXPECT_LT(KernelFileOpen(existing.c_str(), 0x8003, KERNEL_PERMISSION_READ), 0);
  EXPECT_LT(KernelFileOpen(existing.c_str(), 0x8000 | kTruncate, KERNEL_PERMISSION_READ), 0);
  // Exclusive creation refuses a file that exists.
  EXPECT_LT(KernelFileOpen(existing.c_str(), kCreate | kExclusive | kReadWrite, KERNEL_PERMISSION_WRITE), 0);
  // A folder is no file.
  EXPECT_LT(KernelFileOpen(dir.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ), 0);
  // Empty and null names.
  EXPECT_LT(KernelFileOpen("", KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ), 0);
  EXPECT_LT(KernelFileOpen(nullptr, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ), 0);

  {
    // Write-only, append: data goes to the end and cannot be read.
    OpenHandle file(KernelFileOpen(existing.c_str(), kWriteOnly | kAppend | 0x8000, KERNEL_PERMISSION_WRITE));
    ASSERT_GE(file.handle, 0);
    EXPECT_EQ(Write(file.handle, {5}), 1);
    uint8_t byte = 0;
    EXPECT_LT(KernelFileRead(file.handle, &byte, 1), 0);
  }
  EXPECT_EQ(ReadFileBytes(existing), (Bytes{1, 2, 3, 4, 5}));
  {
    // Read-write without truncation keeps the contents; the text bit means nothing.
    OpenHandle file(KernelFileOpen(existing.c_str(), kReadWrite | 0x4000, KERNEL_PERMISSION_WRITE));
    ASSERT_GE(file.handle, 0);
    EXPECT_EQ(Write(file.handle, {9}), 1);
  }
  EXPECT_EQ(ReadFileBytes(existing), (Bytes{9, 2, 3, 4, 5}));
  {
    // Create without truncation on an existing file keeps it too.
    OpenHandle file(KernelFileOpen(existing.c_str(), kCreate | kReadWrite, KERNEL_PERMISSION_WRITE));
    ASSERT_GE(file.handle, 0);
    EXPECT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_END), 5);
  }
}

TEST(KernelFiles, SeekGivesAbsolutePositionsAndRefusesNegativeOnes) {
  KernelLeakCheck leaks;
  const std::string path = WriteTempFile("seek.bin", Counting(10));
  OpenHandle file(KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ));
  ASSERT_GE(file.handle, 0);
  EXPECT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_CURRENT), 0);
  uint8_t buffer[3] = {};
  ASSERT_EQ(KernelFileRead(file.handle, buffer, 3), 3);
  // The position after an odd count tells the reader that a pad byte follows.
  EXPECT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_CURRENT) & 1, 1);
  EXPECT_EQ(KernelFileSeek(file.handle, 4, KERNEL_SEEK_CURRENT), 7);
  EXPECT_EQ(KernelFileSeek(file.handle, -2, KERNEL_SEEK_END), 8);
  EXPECT_EQ(KernelFileSeek(file.handle, 2, KERNEL_SEEK_START), 2);
  ASSERT_EQ(KernelFileRead(file.handle, buffer, 1), 1);
  EXPECT_EQ(buffer[0], 2);
  // Refused seeks leave the position where it was.
  EXPECT_LT(KernelFileSeek(file.handle, -4, KERNEL_SEEK_CURRENT), 0);
  EXPECT_LT(KernelFileSeek(file.handle, -1, KERNEL_SEEK_START), 0);
  EXPECT_LT(KernelFileSeek(file.handle, 0, 3), 0);
  EXPECT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_CURRENT), 3);
  // Past the end is a valid position that reads nothing.
  EXPECT_EQ(KernelFileSeek(file.handle, 50, KERNEL_SEEK_START), 50);
  EXPECT_EQ(KernelFileRead(file.handle, buffer, 3), 0);
  // A relative seek past what a 32-bit position holds is refused, and the
  // position stays.
  EXPECT_EQ(KernelFileSeek(file.handle, INT32_MAX - 10, KERNEL_SEEK_START), INT32_MAX - 10);
  EXPECT_LT(KernelFileSeek(file.handle, 20, KERNEL_SEEK_CURRENT), 0);
  EXPECT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_CURRENT), INT32_MAX - 10);
  EXPECT_EQ(KernelFileSeek(file.handle, -(INT32_MAX - 13), KERNEL_SEEK_CURRENT), 3);
}

// Files beyond 2 GiB (sparse, so that they cost no disk): they open, read
// and grow across 2^31, and only positions that the 32-bit interface cannot
// give back are refused, leaving the position where it was.
TEST(KernelFiles, FilesBeyondTwoGibibytesOpenReadAndGrow) {
  KernelLeakCheck leaks;
  constexpr off_t kThreeGibibytes = off_t{3} << 30;
  const std::string path = WriteTempFile("large.bin", Counting(16));
  ASSERT_EQ(truncate(path.c_str(), kThreeGibibytes), 0);
  {
    OpenHandle file(KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ));
    ASSERT_GE(file.handle, 0) << "a file over 2 GiB opens";
    uint8_t buffer[16] = {};
    ASSERT_EQ(KernelFileRead(file.handle, buffer, 16), 16);
    EXPECT_EQ(buffer[15], 15);
    EXPECT_LT(KernelFileSeek(file.handle, 0, KERNEL_SEEK_END), 0) << "3 GiB is no 32-bit position";
    EXPECT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_CURRENT), 16);
    // A read that crosses 2^31 goes on; the position after it has no 32-bit value.
    ASSERT_EQ(KernelFileSeek(file.handle, INT32_MAX - 3, KERNEL_SEEK_START), INT32_MAX - 3);
    EXPECT_EQ(KernelFileRead(file.handle, buffer, 16), 16);
    EXPECT_LT(KernelFileSeek(file.handle, 0, KERNEL_SEEK_CURRENT), 0);
  }
  {
    OpenHandle file(KernelFileOpen(path.c_str(), kReadWrite, KERNEL_PERMISSION_WRITE));
    ASSERT_GE(file.handle, 0);
    ASSERT_EQ(KernelFileSeek(file.handle, INT32_MAX - 1, KERNEL_SEEK_START), INT32_MAX - 1);
    EXPECT_EQ(Write(file.handle, Counting(8)), 8) << "a write past 2 GiB is no EFBIG";
  }
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, kThreeGibibytes);
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  {
    OpenHandle file(KernelFileOpen(path.c_str(), kReadWrite, KERNEL_PERMISSION_WRITE));
    ASSERT_GE(file.handle, 0);
    ASSERT_EQ(KernelFileSeek(file.handle, INT32_MAX, KERNEL_SEEK_START), INT32_MAX);
    EXPECT_EQ(Write(file.handle, Counting(8)), 8);
  }
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, off_t{INT32_MAX} + 8);
}

TEST(KernelFiles, ReadStopsAtTheEndAndThenReturnsZero) {
  KernelLeakCheck leaks;
  const std::string path = WriteTempFile("end.bin", Counting(5));
  OpenHandle file(KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ));
  ASSERT_GE(file.handle, 0);
  uint8_t buffer[8] = {};
  EXPECT_EQ(KernelFileRead(file.handle, buffer, 8), 5);
  EXPECT_EQ(KernelFileRead(file.handle, buffer, 8), 0);
  EXPECT_EQ(KernelFileRead(file.handle, buffer, 0), 0);
  EXPECT_LT(KernelFileRead(file.handle, buffer, -1), 0);
  EXPECT_LT(KernelFileRead(file.handle, nullptr, 1), 0);
}

TEST(KernelFiles, InvalidHandlesFailWithoutHarm) {
  KernelLeakCheck leaks;
  uint8_t byte = 0;
  for (int32_t handle : {-1, 1000, INT32_MAX}) {
    EXPECT_LT(KernelFileRead(handle, &byte, 1), 0);
    EXPECT_LT(KernelFileWrite(handle, &byte, 1), 0);
    EXPECT_LT(KernelFileSeek(handle, 0, KERNEL_SEEK_CURRENT), 0);
    KernelFileClose(handle);
  }
  // A closed handle is invalid too, and closing it again does nothing.
  const std::string path = WriteTempFile("closed.bin", Counting(4));
  const int32_t handle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  ASSERT_GE(handle, 0);
  KernelFileClose(handle);
  EXPECT_LT(KernelFileRead(handle, &byte, 1), 0);
  KernelFileClose(handle);
}

TEST(KernelFiles, HandlesAreSmallAndCountedExactly) {
  const int32_t before = KernelOpenHandleCount();
  const std::string path = WriteTempFile("count.bin", Counting(4));
  std::vector<int32_t> handles;
  for (int i = 0; i < 5; ++i) {
    handles.push_back(KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ));
    ASSERT_GE(handles.back(), 0);
    EXPECT_LT(handles.back(), before + 5) << "handles are the kernel's own small numbers";
  }
  EXPECT_EQ(KernelOpenHandleCount(), before + 5);
  // A failed open counts nothing.
  EXPECT_LT(KernelFileOpen((path + ".missing").c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ), 0);
  EXPECT_EQ(KernelOpenHandleCount(), before + 5);
  KernelFileClose(handles[2]);
  EXPECT_EQ(KernelOpenHandleCount(), before + 4);
  // The freed number is given out again.
  const int32_t reused = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  EXPECT_EQ(reused, handles[2]);
  handles[2] = reused;
  for (int32_t handle : handles) KernelFileClose(handle);
  EXPECT_EQ(KernelOpenHandleCount(), before);
}

TEST(KernelFiles, MemoryFileReadsACopyOfItsBytes) {
  KernelLeakCheck leaks;
  const char* name = "memory:picture";
  Bytes bytes = Counting(6);
  ASSERT_EQ(KernelRegisterMemoryFile(name, bytes.data(), static_cast<int32_t>(bytes.size())), SUCCESS);
  bytes[0] = 0xEE;  // the kernel copied at registration
  const int32_t handlesBefore = KernelOpenHandleCount();
  {
    OpenHandle file(KernelFileOpen(name, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ));
    ASSERT_GE(file.handle, 0);
    EXPECT_EQ(KernelOpenHandleCount(), handlesBefore + 1);
    uint8_t buffer[8] = {};
    EXPECT_EQ(KernelFileRead(file.handle, buffer, 4), 4);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0, 1, 2, 3}));
    EXPECT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_CURRENT), 4);
    EXPECT_EQ(KernelFileRead(file.handle, buffer, 8), 2);
    EXPECT_EQ(KernelFileRead(file.handle, buffer, 8), 0);
    EXPECT_EQ(KernelFileSeek(file.handle, -1, KERNEL_SEEK_END), 5);
    EXPECT_EQ(KernelFileSeek(file.handle, 1, KERNEL_SEEK_START), 1);
    EXPECT_LT(KernelFileSeek(file.handle, -2, KERNEL_SEEK_CURRENT), 0);
    EXPECT_LT(Write(file.handle, {1}), 0) << "memory files are read only";
    // Removing the name leaves the open handle its bytes.
    ASSERT_EQ(KernelRegisterMemoryFile(name, nullptr, 0), SUCCESS);
    EXPECT_EQ(KernelFileRead(file.handle, buffer, 2), 2);
    EXPECT_EQ(buffer[0], 1);
  }
  // After removal the name is looked up on disk, where it does not exist.
  EXPECT_LT(KernelFileOpen(name, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ), 0);
}

TEST(KernelFiles, MemoryFileRefusesWritingOpensAndBadRegistrations) {
  KernelLeakCheck leaks;
  const std::string path = TempDir() + "/shadow.bin";
  const Bytes bytes = Counting(3);
  ASSERT_EQ(KernelRegisterMemoryFile(path.c_str(), bytes.data(), 3), SUCCESS);
  EXPECT_LT(KernelFileOpen(path.c_str(), KERNEL_OPEN_CREATE_RW, KERNEL_PERMISSION_WRITE), 0);
  EXPECT_LT(KernelFileOpen(path.c_str(), kWriteOnly, KERNEL_PERMISSION_WRITE), 0);
  struct stat status {};
  EXPECT_NE(stat(path.c_str(), &status), 0) << "a refused open creates nothing on disk";
  EXPECT_EQ(KernelRegisterMemoryFile(path.c_str(), nullptr, 0), SUCCESS);

  EXPECT_EQ(KernelRegisterMemoryFile(nullptr, bytes.data(), 3), ERROR_INVALID_REQUEST);
  EXPECT_EQ(KernelRegisterMemoryFile("", bytes.data(), 3), ERROR_INVALID_REQUEST);
  EXPECT_EQ(KernelRegisterMemoryFile("memory:bad", bytes.data(), -1), ERROR_INVALID_REQUEST);

  // An empty memory file opens and is at its end at once.
  ASSERT_EQ(KernelRegisterMemoryFile("memory:empty", bytes.data(), 0), SUCCESS);
  {
    OpenHandle file(KernelFileOpen("memory:empty", KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ));
    ASSERT_GE(file.handle, 0);
    uint8_t byte = 0;
    EXPECT_EQ(KernelFileRead(file.handle, &byte, 1), 0);
  }
  EXPECT_EQ(KernelRegisterMemoryFile("memory:empty", nullptr, 0), SUCCESS);
}

TEST(KernelFiles, ArmedShortReadTransfersHalfOnceAndMovesThePosition) {
  KernelLeakCheck leaks;
  const std::string path = WriteTempFile("short.bin", Counting(40));
  const Bytes bytes = Counting(40);
  ASSERT_EQ(KernelRegisterMemoryFile("memory:short", bytes.data(), 40), SUCCESS);
  for (const std::string& name : {path, std::string("memory:short")}) {
    SCOPED_TRACE(name);
    OpenHandle file(KernelFileOpen(name.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ));
    ASSERT_GE(file.handle, 0);
    uint8_t buffer[16] = {};
    const int32_t callsBefore = KernelReadCount();
    KernelArmShortRead(2);
    EXPECT_EQ(KernelFileRead(file.handle, buffer, 4), 4);  // the first call after arming is whole
    EXPECT_EQ(KernelFileRead(file.handle, buffer, 7), 3);  // the second is half, rounded down
    EXPECT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_CURRENT), 7);
    EXPECT_EQ(KernelFileRead(file.handle, buffer, 7), 7);  // the fault fired once
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(KernelReadCount() - callsBefore, 3);
  }
  EXPECT_EQ(KernelRegisterMemoryFile("memory:short", nullptr, 0), SUCCESS);
}

TEST(KernelFiles, ArmedShortWriteStoresHalfOnce) {
  KernelLeakCheck leaks;
  const std::string path = TempDir() + "/short-write.bin";
  {
    OpenHandle file(KernelFileOpen(path.c_str(), KERNEL_OPEN_CREATE_RW, KERNEL_PERMISSION_WRITE));
    ASSERT_GE(file.handle, 0);
    const int32_t callsBefore = KernelWriteCount();
    KernelArmShortWrite(1);
    EXPECT_EQ(Write(file.handle, {1, 2, 3, 4, 5}), 2);
    EXPECT_EQ(Write(file.handle, {6, 7}), 2);
    EXPECT_EQ(KernelWriteCount() - callsBefore, 2);
    // Disarming, or an n of 0, stops a fault that has not fired.
    KernelArmShortWrite(1);
    KernelArmShortWrite(0);
    EXPECT_EQ(Write(file.handle, {8}), 1);
  }
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 6, 7, 8}));
}

TEST(KernelFiles, FullDiskStoresWhatFitsThenNothing) {
  KernelLeakCheck leaks;
  const std::string path = TempDir() + "/full.bin";
  {
    OpenHandle file(KernelFileOpen(path.c_str(), KERNEL_OPEN_CREATE_RW, KERNEL_PERMISSION_WRITE));
    ASSERT_GE(file.handle, 0);
    KernelSetDiskSpace(5);
    EXPECT_EQ(Write(file.handle, {1, 2, 3}), 3);
    EXPECT_EQ(Write(file.handle, {4, 5, 6, 7}), 2);
    EXPECT_EQ(Write(file.handle, {8}), 0);
    KernelSetDiskSpace(-1);
    EXPECT_EQ(Write(file.handle, {9}), 1);
    // Disarming the faults lifts the limit too.
    KernelSetDiskSpace(0);
    EXPECT_EQ(Write(file.handle, {10}), 0);
    KernelDisarmFaults();
    EXPECT_EQ(Write(file.handle, {11}), 1);
  }
  EXPECT_EQ(ReadFileBytes(path), (Bytes{1, 2, 3, 4, 5, 9, 11}));
}

TEST(KernelFiles, ThreadsOpenReadAndCloseAtOnce) {
  KernelLeakCheck leaks;
  const Bytes bytes = Counting(1000);
  const std::string path = WriteTempFile("threads.bin", bytes);
  constexpr int kThreads = 8;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        const int32_t handle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
        Bytes got(1000);
        if (handle < 0 || KernelFileRead(handle, got.data(), 1000) != 1000 || got != bytes) ++mismatches[t];
        KernelFileClose(handle);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

// A file opened for reading is read through a buffer of the kernel's: reads
// of every size, within it, across its end and larger than it, seeks from
// each origin (before the buffer, into it, past the end of the file) give
// the file's bytes and positions, as unbuffered reads did; a file that grows
// reads on once the end is sought again.
TEST(KernelFiles, BufferedReadsGiveTheFileAtEveryPosition) {
  KernelLeakCheck leaks;
  const size_t size = 200000;
  Bytes expected(size);
  for (size_t i = 0; i < size; ++i) expected[i] = static_cast<uint8_t>(i * 7 + i / 251);
  const std::string path = WriteTempFile("big.bin", expected);
  OpenHandle file(KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ));
  ASSERT_GE(file.handle, 0);
  uint32_t state = 12345;
  auto next = [&](uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  int64_t position = 0;
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step) + " at " + std::to_string(position));
    switch (next(4)) {
      case 0: {
        const int32_t target = static_cast<int32_t>(next(size + 1000));
        ASSERT_EQ(KernelFileSeek(file.handle, target, KERNEL_SEEK_START), target);
        position = target;
        break;
      }
      case 1: {
        const int32_t by = static_cast<int32_t>(next(140000)) - 70000;
        const int64_t target = position + by;
        ASSERT_EQ(KernelFileSeek(file.handle, by, KERNEL_SEEK_CURRENT), target < 0 ? -1 : target);
        if (target >= 0) position = target;
        break;
      }
      case 2: {
        const int32_t back = -static_cast<int32_t>(next(5000));
        ASSERT_EQ(KernelFileSeek(file.handle, back, KERNEL_SEEK_END), static_cast<int32_t>(size) + back);
        position = static_cast<int64_t>(size) + back;
        break;
      }
      default: {
        // Mostly small reads, as readers make; now and then one larger than
        // the buffer.
        const int32_t count = static_cast<int32_t>(next(10) == 0 ? 65536 + next(100000) : next(600));
        Bytes got(static_cast<size_t>(count) + 1, 0xEE);
        const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(size) - position);
        const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(count, left));
        ASSERT_EQ(KernelFileRead(file.handle, got.data(), count), wanted);
        ASSERT_TRUE(
            std::equal(got.begin(), got.begin() + wanted, expected.begin() + std::min<int64_t>(position, size)));
        ASSERT_EQ(got[static_cast<size_t>(wanted)], 0xEE) << "nothing written past what was read";
        position += wanted;
        ASSERT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_CURRENT), position);
      }
    }
  }
  // Read to the end, then the file grows: the end sought again reads on.
  ASSERT_EQ(KernelFileSeek(file.handle, 0, KERNEL_SEEK_END), static_cast<int32_t>(size));
  uint8_t byte = 0;
  EXPECT_EQ(KernelFileRead(file.handle, &byte, 1), 0);
  {
    FILE* append = std::fopen(path.c_str(), "ab");
    ASSERT_NE(append, nullptr);
    std::fputc(0x5A, append);
    std::fclose(append);
  }
  ASSERT_EQ(KernelFileSeek(file.handle, -1, KERNEL_SEEK_END), static_cast<int32_t>(size));
  EXPECT_EQ(KernelFileRead(file.handle, &byte, 1), 1);
  EXPECT_EQ(byte, 0x5A);
}

}  // namespace
