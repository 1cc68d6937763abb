// Rows written on a thread beside the decoding: the file holds exactly the
// bytes given, in order, whether they were copied or made in place and
// however they fall across chunks; a write that fails is reported with its
// errno, and the image writer that used it fails and removes its output.
#include "image_io/background_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "image_io/image_writer.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

using pict_cli::BackgroundWriter;
using pict_cli::ImageFormat;
using pict_cli::ImageLayout;
using pict_cli::ImageWriter;

Bytes Pattern(size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

TEST(BackgroundWriter, WritesEveryByteInOrderAcrossChunks) {
  // Pieces smaller than, equal to and larger than a chunk, copied and made
  // in place, ending inside a chunk.
  const size_t chunk = 1000;
  const std::vector<size_t> pieces = {1, 999, 1000, 1, 2500, 700, 300, 1000, 7};
  const std::string path = TempDir() + "/background.bin";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  Bytes expected;
  {
    BackgroundWriter writer;
    ASSERT_TRUE(writer.Start(fd, chunk, 3));
    for (size_t i = 0; i < pieces.size(); ++i) {
      const Bytes piece = Pattern(pieces[i], static_cast<uint32_t>(i + 1));
      expected.insert(expected.end(), piece.begin(), piece.end());
      if (i % 2 == 1 && piece.size() <= chunk) {
        uint8_t* space = writer.Reserve(piece.size());
        ASSERT_NE(space, nullptr);
        std::memcpy(space, piece.data(), piece.size());
        writer.Commit(piece.size());
      } else {
        ASSERT_TRUE(writer.Write(piece.data(), piece.size()));
      }
    }
    EXPECT_EQ(writer.Reserve(chunk + 1), nullptr);  // more than a chunk is never in place
    int error = -1;
    EXPECT_TRUE(writer.Finish(&error));
    EXPECT_EQ(error, 0);
  }
  close(fd);
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(BackgroundWriter, AFullDeviceFailsWithItsErrno) {
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  BackgroundWriter writer;
  ASSERT_TRUE(writer.Start(fd, 512, 2));
  const Bytes bytes = Pattern(10000, 7);
  bool written = true;
  for (int i = 0; i < 20 && written; ++i) written = writer.Write(bytes.data(), bytes.size());
  EXPECT_FALSE(written);  // the thread's failure reaches the caller before the end
  int error = 0;
  EXPECT_FALSE(writer.Finish(&error));
  EXPECT_EQ(error, ENOSPC);
  close(fd);
}

// A PPM large enough to be written beside the decoding (2000 x 1500 x 3
// bytes), its rows made in place and copied by turns.
TEST(BackgroundWriter, LargePpmHoldsItsRowsAndAFullDeviceFails) {
  ImageLayout layout;
  layout.width = 2000;
  layout.height = 1500;
  const std::string path = TempDir() + "/large.ppm";
  const std::string head = "P6\n2000 1500\n255\n";
  Bytes expected(head.begin(), head.end());
  {
    ImageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, ImageFormat::kPpm, layout, &error)) << error;
    int inPlace = 0;
    for (int32_t y = 0; y < layout.height; ++y) {
      const Bytes row = Pattern(writer.rowBytes(), static_cast<uint32_t>(y));
      expected.insert(expected.end(), row.begin(), row.end());
      uint8_t* space = y % 3 != 0 ? writer.RowInPlace() : nullptr;
      if (space) {
        std::memcpy(space, row.data(), row.size());
        ASSERT_TRUE(writer.CommitRow());
        ++inPlace;
      } else {
        ASSERT_TRUE(writer.WriteRow(row.data()));
      }
    }
    EXPECT_EQ(inPlace, 1000);
    EXPECT_EQ(writer.rowsWritten(), layout.height);
    ASSERT_TRUE(writer.Finish(&error)) << error;
  }
  EXPECT_EQ(ReadFileBytes(path), expected);

  // The same image into a file that a link makes /dev/full: the failure is
  // reported, by its reason, at a row or at the end.
  const std::string full = TempDir() + "/full.ppm";
  unlink(full.c_str());
  ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
  ImageWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(full, ImageFormat::kPpm, layout, &error)) << error;
  const Bytes row = Pattern(writer.rowBytes(), 1);
  bool written = true;
  for (int32_t y = 0; y < layout.height && written; ++y) written = writer.WriteRow(row.data());
  EXPECT_FALSE(written && writer.Finish(&error));
  if (error.empty()) error = writer.WriteError();
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  unlink(full.c_str());
}

}  // namespace
}  // namespace pict_test
