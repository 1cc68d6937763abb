// The raster writer through fltSave: the file byte for byte, the callbacks
// with their arguments and order, and every failure with what it releases.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "raster_write/save_host.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string OutPath() { return TempDir() + "/out.pict"; }

Bytes Slice(const Bytes& bytes, size_t from, size_t n) {
  if (from > bytes.size()) return {};
  return Bytes(bytes.begin() + from, bytes.begin() + std::min(bytes.size(), from + n));
}

Bytes Tail(const Bytes& bytes, size_t n) { return Slice(bytes, bytes.size() < n ? 0 : bytes.size() - n, n); }

// A save that went through: the file is the expected header, then the
// host's rows (decoded by the format's rules) top line first, then the end.
void ExpectWholePicture(const SaveHost& host, const std::string& path, int32_t bitsPerPixel) {
  const Bytes file = ReadFileBytes(path);
  const Bytes header = ExpectedHeader(bitsPerPixel, host.width, host.height, host.palette);
  ASSERT_GE(file.size(), header.size());
  EXPECT_EQ(Slice(file, 0, header.size()), header);
  const WrittenRows written = ReadWrittenRows(file, bitsPerPixel, host.width, host.height, header.size());
  ASSERT_EQ(written.error, "");
  for (int32_t line = 0; line < host.height; ++line) {
    const int32_t row = host.sourceRowOrder == 4 ? host.height - 1 - line : line;
    ASSERT_EQ(written.lines[line], host.rows[row]) << "line " << line;
  }
  const size_t rowsEnd = file.size() - written.tail.size();
  EXPECT_EQ(written.tail, rowsEnd % 2 ? Bytes({0x00, 0x00, 0xFF}) : Bytes({0x00, 0xFF}));
}

class WriterAtEveryDepth : public testing::TestWithParam<int32_t> {};

TEST_P(WriterAtEveryDepth, WritesHeaderRowsAndEnd) {
  KernelLeakCheck leaks;
  const int32_t depth = GetParam();
  SaveHost host = PatternHost(depth, 300, 200);
  const std::string path = OutPath();
  ASSERT_EQ(host.Save(path, depth), SUCCESS);
  ExpectWholePicture(host, path, depth);

  // picFrame's bottom and right, and the header's width and height in 16.16.
  const Bytes file = ReadFileBytes(path);
  EXPECT_EQ(Slice(file, 518, 4), Bytes({0x00, 0xC8, 0x01, 0x2C}));
  EXPECT_EQ(Slice(file, 540, 8), Bytes({0x01, 0x2C, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00}));
}

TEST_P(WriterAtEveryDepth, CallsBackWithTheArgumentsAndReleasesLast) {
  KernelLeakCheck leaks;
  const int32_t depth = GetParam();
  SaveHost host = PatternHost(depth, 5, 3);
  const int32_t blocks = KernelLiveBlockCount();
  const int32_t handles = KernelOpenHandleCount();
  ASSERT_EQ(host.Save(OutPath(), depth), SUCCESS);

  EXPECT_EQ(host.calls, (std::vector<std::string>{"prepare", "row 0", "row 1", "row 2", "release"}));
  EXPECT_EQ(host.prepareBitsPerPixel, depth);
  EXPECT_EQ(host.prepareOne, 1);
  EXPECT_TRUE(host.flagsPointerIsRequestField);
  const int32_t direct = depth >= 16 ? PICT_SAVE_FLAG_DIRECT : 0;
  EXPECT_EQ(host.flagsAtPrepare, 0x20 | direct);
  EXPECT_EQ(host.flagsAtRow, 0x20 | direct);
  EXPECT_EQ(host.request.saveFlags, 0x20 | direct);
  EXPECT_EQ(host.rowOneArgument, 1);
  EXPECT_TRUE(host.rowParamsMatch);
  EXPECT_EQ(host.rowPaletteWord, depth <= 8 ? reinterpret_cast<uintptr_t>(host.paletteBlock.data()) : 0u);
  EXPECT_TRUE(host.releaseArgumentsMatch);
  // Buffers freed and file closed before the host is asked to release.
  EXPECT_EQ(host.liveBlocksAtRelease, blocks);
  EXPECT_EQ(host.openHandlesAtRelease, handles);
}

TEST_P(WriterAtEveryDepth, FetchesABottomUpSourceBottomRowFirst) {
  KernelLeakCheck leaks;
  const int32_t depth = GetParam();
  SaveHost host = PatternHost(depth, 9, 3);
  host.sourceRowOrder = 4;
  const std::string path = OutPath();
  ASSERT_EQ(host.Save(path, depth), SUCCESS);
  EXPECT_EQ(host.rowsRequested, (std::vector<int32_t>{2, 1, 0}));
  ExpectWholePicture(host, path, depth);
}

TEST_P(WriterAtEveryDepth, BitmapWithoutRowsIsHeaderAndEndWithThePrepareResult) {
  KernelLeakCheck leaks;
  const int32_t depth = GetParam();
  SaveHost host = PatternHost(depth, 40, 0);
  host.prepareResult = 3;
  const std::string path = OutPath();
  EXPECT_EQ(host.Save(path, depth), 3);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"prepare", "release"}));
  Bytes expected = ExpectedHeader(depth, 40, 0, host.palette);
  expected.insert(expected.end(), {0x00, 0xFF});
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_P(WriterAtEveryDepth, RowThatFailsEndsTheSaveWithItsResult) {
  KernelLeakCheck leaks;
  const int32_t depth = GetParam();
  SaveHost host = PatternHost(depth, 20, 4);
  host.failRow = 1;
  host.failRowResult = 0;
  const std::string path = OutPath();
  EXPECT_EQ(host.Save(path, depth), 0);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"prepare", "row 0", "row 1", "release"}));
  // Left unfinished: at 16 bits the header and the first row were written,
  // elsewhere they were still in the file buffer.
  const Bytes file = ReadFileBytes(path);
  EXPECT_TRUE(FileExists(path));
  if (depth == 16) {
    const WrittenRows first = ReadWrittenRows(file, depth, 20, 1, 636);
    ASSERT_EQ(first.error, "");
    EXPECT_EQ(first.lines[0], host.rows[0]);
    EXPECT_TRUE(first.tail.empty());
  } else {
    EXPECT_TRUE(file.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, WriterAtEveryDepth, testing::Values(1, 4, 8, 16, 24),
                         [](const testing::TestParamInfo<int32_t>& info) {
                           return std::to_string(info.param) + "Bits";
                         });

TEST(RasterWriter, EightBitHeaderHoldsTheWholeColourTable) {
  KernelLeakCheck leaks;
  SaveHost host = PatternHost(8, 8, 1);
  host.palette[5] = 0x302010;  // red 0x30, green 0x20, blue 0x10
  host.rows[0] = {0xAA, 0xAA, 0xAA, 0x01, 0x02, 0x03, 0x04, 0x05};
  const std::string path = OutPath();
  ASSERT_EQ(host.Save(path, 8), SUCCESS);
  const Bytes file = ReadFileBytes(path);
  EXPECT_EQ(Slice(file, 566, 2), Bytes({0x00, 0x98}));              // PackBitsRect
  EXPECT_EQ(Slice(file, 618, 4), Bytes({0x80, 0x00, 0x00, 0xFF}));  // ctFlags, ctSize 255
  EXPECT_EQ(Slice(file, 622 + 5 * 8, 8), Bytes({0x00, 0x05, 0x30, 0x30, 0x20, 0x20, 0x10, 0x10}));
  // A 2688-byte header, then the row with its one-byte count; 2697 bytes so
  // far is odd, so the end is padded.
  EXPECT_EQ(Slice(file, 2688 - 2, 2), Bytes({0x00, 0x00}));  // transfer mode srcCopy
  EXPECT_EQ(Slice(file, 2688, 9), Bytes({0x08, 0xFE, 0xAA, 0x04, 0x01, 0x02, 0x03, 0x04, 0x05}));
  EXPECT_EQ(file.size(), 2700u);
  EXPECT_EQ(Tail(file, 3), Bytes({0x00, 0x00, 0xFF}));
}

// Rows below 8 bytes are stored plain, as every reader takes them: a
// BitsRect at 1, 4 and 8 bits, a DirectBitsRect of packType 1 at 16 bits.
TEST(RasterWriter, NarrowRowsArePlain) {
  struct NarrowCase {
    int32_t depth;
    int32_t width;
    Bytes row;             // as the host stores it
    Bytes opcodeAndField;  // the record's opcode, then rowBytes (and packType at 16 bits)
    size_t rowsAt;
    Bytes stored;
  };
  const NarrowCase cases[] = {
      {1, 32, {0xF0, 0x0F, 0xAA, 0x55}, {0x00, 0x90, 0x80, 0x04}, 640 + 2 * 8, {0xF0, 0x0F, 0xAA, 0x55}},
      {4, 13, {1, 2, 3, 4, 5, 6, 0x70}, {0x00, 0x90, 0x80, 0x07}, 640 + 16 * 8, {1, 2, 3, 4, 5, 6, 0x70}},
      {8, 6, {0xAA, 0xAA, 0xAA, 1, 2, 3}, {0x00, 0x90, 0x80, 0x06}, 640 + 256 * 8, {0xAA, 0xAA, 0xAA, 1, 2, 3}},
      {16,
       3,
       {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00},
       {0x00, 0x9A, 0x00, 0x00},
       636,
       {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F}},
  };
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " bits");
    KernelLeakCheck leaks;
    SaveHost host = PatternHost(c.depth, c.width, 1);
    host.rows[0] = c.row;
    const std::string path = OutPath();
    ASSERT_EQ(host.Save(path, c.depth), SUCCESS);
    const Bytes file = ReadFileBytes(path);
    if (c.depth == 16) {
      EXPECT_EQ(Slice(file, 566, 2), Bytes({0x00, 0x9A}));
      EXPECT_EQ(Slice(file, 572, 2), Bytes({0x80, 0x06}));  // rowBytes
      EXPECT_EQ(Slice(file, 584, 2), Bytes({0x00, 0x01}));  // packType 1: rows not packed
    } else {
      EXPECT_EQ(Slice(file, 566, 4), c.opcodeAndField);
    }
    EXPECT_EQ(Slice(file, c.rowsAt, c.stored.size()), c.stored);
    EXPECT_EQ(file.size() - c.rowsAt - c.stored.size(), (c.rowsAt + c.stored.size()) % 2 ? 3u : 2u);
    ExpectWholePicture(host, path, c.depth);
  }
}

TEST(RasterWriter, TwentyFourBitRowIsPackedFromItsPlanes) {
  KernelLeakCheck leaks;
  SaveHost host = PatternHost(24, 3, 1);
  host.rows[0] = {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30};  // blue, green, red three times
  const std::string path = OutPath();
  ASSERT_EQ(host.Save(path, 24), SUCCESS);
  const Bytes file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), 636u + 7 + 3);
  // The red, green and blue planes are runs of three.
  EXPECT_EQ(Slice(file, 636, 10), Bytes({0x06, 0xFE, 0x30, 0xFE, 0x20, 0xFE, 0x10, 0x00, 0x00, 0xFF}));
}

TEST(RasterWriter, RowsThatReadersJudgeApartAreWrittenSoThatAllAgree) {
  // 24 bits: one pixel as plain red, green, blue (packType 2); two pixels and
  // 63 to 66 as four planes, the first zero (cmpCount 4). 8 and 16 bits:
  // 201 to 250 bytes padded to rowBytes 252.
  struct FormCase {
    int32_t depth, width;
    uint16_t rowBytes, packType, cmpCount;
  };
  for (const FormCase& c : {FormCase{24, 1, 4, 2, 3}, FormCase{24, 2, 8, 4, 4}, FormCase{24, 3, 12, 4, 3},
                            FormCase{24, 62, 248, 4, 3}, FormCase{24, 63, 252, 4, 4}, FormCase{24, 66, 264, 4, 4},
                            FormCase{24, 67, 268, 4, 3}, FormCase{16, 100, 200, 3, 2}, FormCase{16, 101, 252, 3, 2},
                            FormCase{16, 125, 252, 3, 2}, FormCase{16, 126, 252, 3, 2}}) {
    SCOPED_TRACE(std::to_string(c.depth) + " bits, width " + std::to_string(c.width));
    KernelLeakCheck leaks;
    SaveHost host = PatternHost(c.depth, c.width, 3);
    const std::string path = OutPath();
    ASSERT_EQ(host.Save(path, c.depth), SUCCESS);
    const Bytes file = ReadFileBytes(path);
    EXPECT_EQ(Slice(file, 572, 2), Bytes({uint8_t(0x80 | c.rowBytes >> 8), uint8_t(c.rowBytes)}));
    EXPECT_EQ(Slice(file, 584, 2), Bytes({0, uint8_t(c.packType)}));
    EXPECT_EQ(Slice(file, 602, 2), Bytes({0, uint8_t(c.cmpCount)}));
    ExpectWholePicture(host, path, c.depth);
  }
  for (const int32_t width : {200, 201, 250, 251}) {
    SCOPED_TRACE("8 bits, width " + std::to_string(width));
    SaveHost host = PatternHost(8, width, 3);
    const std::string path = OutPath();
    ASSERT_EQ(host.Save(path, 8), SUCCESS);
    const Bytes file = ReadFileBytes(path);
    const int32_t rowBytes = width > 200 && width <= 250 ? 252 : width;
    EXPECT_EQ(Slice(file, 568, 2), Bytes({uint8_t(0x80 | rowBytes >> 8), uint8_t(rowBytes)}));
    ExpectWholePicture(host, path, 8);
  }
}

TEST(RasterWriter, OddLengthIsPaddedBeforeTheEnd) {
  struct PadCase {
    int32_t depth;
    Bytes row;
    size_t rowsEnd;  // header and the one row
  };
  // 16 bits: count, literal of 2 pixels, repeat of 3 = 9 bytes. 24 bits: one
  // pixel plain, 3 bytes. Both behind an even 636-byte header; then a plain
  // row of one 16-bit pixel, 2 bytes, stays even.
  for (const PadCase& c :
       {PadCase{16, {1, 0, 2, 0, 3, 0, 3, 0, 3, 0}, 645}, PadCase{24, {1, 2, 3}, 639}, PadCase{16, {7, 0}, 638}}) {
    SCOPED_TRACE(std::to_string(c.depth) + " bits, " + std::to_string(c.row.size()) + " row bytes");
    KernelLeakCheck leaks;
    SaveHost host;
    host.width = static_cast<int32_t>(c.row.size()) / (c.depth / 8);
    host.height = 1;
    host.rows = {c.row};
    const std::string path = OutPath();
    ASSERT_EQ(host.Save(path, c.depth), SUCCESS);
    const Bytes file = ReadFileBytes(path);
    const Bytes end = c.rowsEnd % 2 ? Bytes{0x00, 0x00, 0xFF} : Bytes{0x00, 0xFF};
    EXPECT_EQ(file.size(), c.rowsEnd + end.size());
    EXPECT_EQ(Tail(file, end.size()), end);
    ExpectWholePicture(host, path, c.depth);
  }
}

struct CountCase {
  int32_t depth;
  int32_t width;
  size_t countBytes;
};

TEST(RasterWriter, CountWidthFollowsTheRecordRowBytes) {
  // 24 bits: rowBytes 4 x width (248 and 252); 16 bits: 2 x width (200, 250
  // padded to 252, and 252); 8 bits: width (200, 201 padded to 252, 251).
  for (const CountCase& c : {CountCase{24, 62, 1}, CountCase{24, 63, 2}, CountCase{16, 100, 1}, CountCase{16, 125, 2},
                             CountCase{16, 126, 2}, CountCase{8, 200, 1}, CountCase{8, 201, 2}, CountCase{8, 251, 2}}) {
    SCOPED_TRACE(std::to_string(c.depth) + " bits, width " + std::to_string(c.width));
    KernelLeakCheck leaks;
    SaveHost host = PatternHost(c.depth, c.width, 2);
    const std::string path = OutPath();
    ASSERT_EQ(host.Save(path, c.depth), SUCCESS);
    const Bytes file = ReadFileBytes(path);
    const size_t header = ExpectedHeader(c.depth, c.width, 2, host.palette).size();
    const WrittenRows written = ReadWrittenRows(file, c.depth, c.width, 2, header);
    // Read with the other count width, the rows would not decode to their length.
    ASSERT_EQ(written.error, "");
    EXPECT_EQ(written.countOffsets[0], header);
    const size_t count = c.countBytes == 2 ? (file[header] << 8 | file[header + 1]) : file[header];
    EXPECT_EQ(written.countOffsets[1] - written.countOffsets[0], c.countBytes + count);
    EXPECT_EQ(written.lines, host.rows);
  }
}

TEST(RasterWriter, WritesBlocksOf32766BytesAndRowByRowAtSixteenBits) {
  for (int32_t depth : {8, 24, 16}) {
    SCOPED_TRACE(std::to_string(depth) + " bits");
    KernelLeakCheck leaks;
    SaveHost host = PatternHost(depth, 1000, 300);
    const std::string path = OutPath();
    const int32_t writesBefore = KernelWriteCount();
    ASSERT_EQ(host.Save(path, depth), SUCCESS);
    const int32_t writes = KernelWriteCount() - writesBefore;
    const Bytes file = ReadFileBytes(path);
    ExpectWholePicture(host, path, depth);
    if (depth == 16) {
      EXPECT_EQ(writes, 1 + host.height + 1);  // header, each row, the end
    } else {
      ASSERT_GT(file.size(), 3u * 32766);
      EXPECT_EQ(writes, static_cast<int32_t>((file.size() + 32765) / 32766));
    }
  }
}

TEST(RasterWriter, PaletteOfNoEntriesBecomesTheDepthsGreyRamp) {
  struct RampCase {
    int32_t depth;
    std::vector<uint32_t> ramp;
  };
  std::vector<uint32_t> ramp16;
  for (uint32_t i = 0; i < 16; ++i) ramp16.push_back((255 - i * 17) * 0x010101u);
  std::vector<uint32_t> ramp256;
  for (uint32_t i = 0; i < 256; ++i) ramp256.push_back((255 - i) * 0x010101u);
  for (const RampCase& c : {RampCase{1, {0xFFFFFF, 0x000000}}, RampCase{4, ramp16}, RampCase{8, ramp256}}) {
    SCOPED_TRACE(std::to_string(c.depth) + " bits");
    KernelLeakCheck leaks;
    SaveHost host = PatternHost(c.depth, 12, 2);
    host.palette.clear();
    const std::string path = OutPath();
    ASSERT_EQ(host.Save(path, c.depth), SUCCESS);
    host.palette = c.ramp;
    ExpectWholePicture(host, path, c.depth);
  }
}

TEST(RasterWriter, ColourTableHoldsAtMostWhatTheDepthIndexes) {
  KernelLeakCheck leaks;
  SaveHost host = PatternHost(4, 12, 2);
  host.palette.resize(40, 0x123456);  // 40 entries behind the block; 16 can be indexed
  const std::string path = OutPath();
  ASSERT_EQ(host.Save(path, 4), SUCCESS);
  host.palette.resize(16);
  ExpectWholePicture(host, path, 4);

  SaveHost fewer = PatternHost(8, 12, 2);
  fewer.palette.resize(3);  // a table as short as the host's palette
  for (auto& row : fewer.rows)
    for (auto& index : row) index %= 3;
  const std::string fewerPath = OutPath();
  ASSERT_EQ(fewer.Save(fewerPath, 8), SUCCESS);
  ExpectWholePicture(fewer, fewerPath, 8);
  EXPECT_EQ(Slice(ReadFileBytes(fewerPath), 620, 2), Bytes({0x00, 0x02}));
}

TEST(RasterWriter, SixteenBitRowsWiderThanTheFileBufferFit) {
  // 16383 pixels that all differ from their neighbours pack to 32766 bytes
  // and 128 literal flags: more than a 32767-byte buffer holds.
  KernelLeakCheck leaks;
  SaveHost host;
  host.width = 16383;
  host.height = 2;
  for (int32_t r = 0; r < 2; ++r) {
    Bytes row;
    for (int32_t i = 0; i < host.width; ++i)
      row.insert(row.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>((i >> 8) + r)});
    host.rows.push_back(row);
  }
  const std::string path = OutPath();
  ASSERT_EQ(host.Save(path, 16), SUCCESS);
  ExpectWholePicture(host, path, 16);
  const Bytes file = ReadFileBytes(path);
  EXPECT_EQ(Slice(file, 636, 2), Bytes({0x80, 0x7E}));  // 32766 + 128 packed bytes
}

struct RefusalCase {
  std::string name;
  int32_t depth;
  int32_t width;  // of the prepared bitmap
  bool nullPrepared = false;
  bool nullRowWord = false;
  bool nullPalette = false;
};

class RefusedPreparation : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedPreparation, IsInvalidBeforeTheFileIsCreated) {
  KernelLeakCheck leaks;
  const RefusalCase& c = GetParam();
  SaveHost host = PatternHost(c.depth, 4, 1);
  host.preparedWidth = c.width;
  host.preparedIsNull = c.nullPrepared;
  host.rowWordIsNull = c.nullRowWord;
  if (c.nullPalette) {
    host.preparedColorCount = 2;
    host.palette.clear();
  }
  const std::string path = OutPath();
  EXPECT_EQ(host.Save(path, c.depth), ERROR_INVALID_REQUEST);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"prepare", "release"}));
  EXPECT_FALSE(FileExists(path));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPreparation,
    testing::Values(RefusalCase{"EightBitRowBytes32768", 8, 32768}, RefusalCase{"SixteenBitRowBytes32768", 16, 16384},
                    RefusalCase{"TwentyFourBitRowBytes32768", 24, 8192},
                    RefusalCase{"WidthBeyondSixteenBits", 1, 65536}, RefusalCase{"NegativeWidth", 8, -5},
                    RefusalCase{"NoPreparedBitmap", 8, 4, true}, RefusalCase{"NoRowBuffer", 24, 4, false, true},
                    RefusalCase{"PaletteEntriesWithoutABlock", 8, 4, false, false, true}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(RasterWriter, WidestRowsTheRecordHoldsAreWritten) {
  for (const CountCase& c : {CountCase{8, 32767, 2}, CountCase{24, 8191, 2}, CountCase{1, 65535, 2}}) {
    SCOPED_TRACE(std::to_string(c.depth) + " bits, width " + std::to_string(c.width));
    KernelLeakCheck leaks;
    SaveHost host = PatternHost(c.depth, c.width, 2);
    const std::string path = OutPath();
    ASSERT_EQ(host.Save(path, c.depth), SUCCESS);
    ExpectWholePicture(host, path, c.depth);
  }
}

TEST(RasterWriter, RefusesDepthsItCannotWriteBeforeAnyCallback) {
  KernelLeakCheck leaks;
  for (int32_t depth : {0, 2, 3, 32, -8}) {
    SaveHost host = PatternHost(8, 4, 1);
    const std::string path = OutPath();
    EXPECT_EQ(host.Save(path, depth), ERROR_BITS_PER_PIXEL) << depth;
    EXPECT_TRUE(host.calls.empty()) << depth;
    EXPECT_EQ(host.request.saveFlags, 0x20) << depth;
    EXPECT_FALSE(FileExists(path)) << depth;
  }
}

TEST(RasterWriter, FailedPreparationIsReleasedAndReturned) {
  KernelLeakCheck leaks;
  for (int32_t result : {0, -1, -300}) {
    SaveHost host = PatternHost(24, 4, 1);
    host.prepareResult = result;
    const std::string path = OutPath();
    EXPECT_EQ(host.Save(path, 24), result);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"prepare", "release"}));
    EXPECT_FALSE(FileExists(path));
  }
}

TEST(RasterWriter, FileThatCannotBeCreatedIsFileAccess) {
  KernelLeakCheck leaks;
  SaveHost host = PatternHost(8, 4, 1);
  EXPECT_EQ(host.Save(TempDir() + "/no/such/folder/out.pict", 8), ERROR_FILE_ACCESS);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"prepare", "release"}));
}

TEST(RasterWriter, RefusedBuffersLeaveAnEmptyFileAndReleaseEverything) {
  // The first allocation is the row buffer, the second the file buffer.
  for (int32_t failing : {1, 2}) {
    for (int32_t depth : {8, 16, 24}) {
      SCOPED_TRACE("allocation " + std::to_string(failing) + ", " + std::to_string(depth) + " bits");
      KernelLeakCheck leaks;
      SaveHost host = PatternHost(depth, 10, 3);
      const int32_t blocks = KernelLiveBlockCount();
      const int32_t handles = KernelOpenHandleCount();
      const std::string path = OutPath();
      KernelArmAllocFailure(failing);
      EXPECT_EQ(host.Save(path, depth), ERROR_NO_MEMORY);
      EXPECT_EQ(host.calls, (std::vector<std::string>{"prepare", "release"}));
      EXPECT_EQ(host.liveBlocksAtRelease, blocks);
      EXPECT_EQ(host.openHandlesAtRelease, handles);
      EXPECT_TRUE(FileExists(path));
      EXPECT_TRUE(ReadFileBytes(path).empty());
    }
  }
}

TEST(RasterWriter, ShortWriteIsFileWrite) {
  // Each write of the save in turn comes back short: the header (16 bits), a
  // row, a block, or the last piece with the end.
  for (int32_t depth : {1, 16, 24}) {
    SaveHost probe = PatternHost(depth, 4000, 200);
    const int32_t before = KernelWriteCount();
    ASSERT_EQ(probe.Save(OutPath(), depth), SUCCESS);
    const int32_t writes = KernelWriteCount() - before;
    ASSERT_GE(writes, 2);
    for (int32_t failing : std::set<int32_t>{1, 2, writes}) {
      SCOPED_TRACE(std::to_string(depth) + " bits, write " + std::to_string(failing) + " of " + std::to_string(writes));
      KernelLeakCheck leaks;
      SaveHost host = PatternHost(depth, 4000, 200);
      const int32_t blocks = KernelLiveBlockCount();
      KernelArmShortWrite(failing);
      EXPECT_EQ(host.Save(OutPath(), depth), ERROR_FILE_WRITE);
      EXPECT_EQ(host.releaseCount, 1);
      EXPECT_EQ(host.liveBlocksAtRelease, blocks);
    }
  }
}

TEST(RasterWriter, FullDiskIsFileWriteWithTheBlocksWrittenSoFar) {
  KernelLeakCheck leaks;
  SaveHost host = PatternHost(24, 500, 100);
  const std::string path = OutPath();
  KernelSetDiskSpace(40000);
  const int32_t result = host.Save(path, 24);
  KernelSetDiskSpace(-1);
  EXPECT_EQ(result, ERROR_FILE_WRITE);
  EXPECT_EQ(host.releaseCount, 1);
  // The first 32766-byte block fitted; the second came back short.
  const Bytes file = ReadFileBytes(path);
  EXPECT_GE(file.size(), 32766u);
  EXPECT_LE(file.size(), 40000u);
  EXPECT_EQ(Slice(file, 0, 636), ExpectedHeader(24, 500, 100, {}));
}

}  // namespace
}  // namespace pict_test
