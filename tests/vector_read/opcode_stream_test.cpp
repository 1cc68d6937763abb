// The opcode stream: header check, the data of each opcode kind, pad bytes,
// the buffer's growth, and what it makes of records that lie.
#include "pict_vector_read/opcode_stream.h"

#include <gtest/gtest.h>

#include "format/picture_format.h"
#include "kernel_io/kernel_io.h"
#include "support/test_host.h"
#include "vector_read/vector_read_helpers.h"

namespace pict_test {
namespace {

using pict::NextOpcode;
using pict::OpcodeStream;
using pict::Status;

using pict::kFirstOpcodeVersion1;
using pict::kFirstOpcodeVersion2;

// A stream opened on a picture, with its header read; released at the end.
class StreamOver {
 public:
  explicit StreamOver(const Bytes& picture) : file_(picture) {
    open_ = pict::OpenOpcodeStream(&stream, file_.handle());
    if (open_.ok()) header = pict::ReadOpcodeStreamHeader(&stream);
  }
  ~StreamOver() { pict::ReleaseOpcodeStream(&stream); }
  int32_t Position() const { return pict::FilePosition(file_.handle()); }
  Bytes Data() const { return Bytes(stream.data, stream.data + stream.length); }

  OpcodeStream stream;
  Status header = ERROR_FILE_READ;

 private:
  OpenPicture file_;
  Status open_;
};

// --- Header -----------------------------------------------------------------

struct HeaderCase {
  const char* name;
  Bytes picture;
  int32_t status;
  int32_t version;
  int32_t position;
};

Bytes WithByte(Bytes bytes, size_t offset, uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

Bytes Truncated(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes Version1WithNoisyPreamble() {
  PictureBuilder picture;
  for (int i = 0; i < 512; ++i) picture.U8(0xFF);
  picture.HeaderV1(0, 0, 10, 10).EndPic();
  return picture.bytes();
}

Bytes ExtendedVersion2() {
  PictureBuilder picture;
  picture.Preamble().HeaderV2Extended(0, 0, 10, 10, 72u << 16, 72u << 16, 0, 0, 10, 10).EndPic();
  return picture.bytes();
}

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, ChecksTheVersionMarksAndPositionsOnTheFirstOpcode) {
  KernelLeakCheck leaks;
  const HeaderCase& c = GetParam();
  {
    StreamOver stream(c.picture);
    EXPECT_EQ(stream.header.code, c.status);
    if (c.status == SUCCESS) {
      EXPECT_EQ(stream.stream.version, c.version);
      EXPECT_EQ(stream.Position(), c.position);
    }
  }
}

const Bytes kVersion2 = VectorPicture(2).EndPic().bytes();

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderTest,
    testing::Values(HeaderCase{"Version1", VectorPicture(1).EndPic().bytes(), SUCCESS, 1, kFirstOpcodeVersion1},
                    HeaderCase{"Version1WhateverThePreambleHolds", Version1WithNoisyPreamble(), SUCCESS, 1,
                               kFirstOpcodeVersion1},
                    HeaderCase{"Version2", kVersion2, SUCCESS, 2, kFirstOpcodeVersion2},
                    HeaderCase{"Version2Extended", ExtendedVersion2(), SUCCESS, 2, kFirstOpcodeVersion2},
                    HeaderCase{"HeaderOpcodeWrong", WithByte(kVersion2, 527, 0x01), ERROR_FILE_READ, 0, 0},
                    HeaderCase{"VersionDataWrong", WithByte(kVersion2, 525, 0xFE), ERROR_FILE_READ, 0, 0},
                    HeaderCase{"VersionMarkWrong", WithByte(kVersion2, 523, 0x12), ERROR_FILE_READ, 0, 0},
                    HeaderCase{"EndsBefore524", Truncated(kVersion2, 523), ERROR_FILE_READ, 0, 0},
                    HeaderCase{"EndsInsideVersion2Header", Truncated(kVersion2, 530), ERROR_FILE_READ, 0, 0},
                    HeaderCase{"EndsInsideThePreamble", Truncated(kVersion2, 100), ERROR_FILE_READ, 0, 0}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// --- Opcode data ------------------------------------------------------------

struct DataCase {
  const char* name;
  int version;
  uint32_t opcode;
  Bytes after;       // the bytes that follow the opcode on file
  int32_t status;    // of NextOpcode
  Bytes held;        // what the buffer holds
  int32_t consumed;  // bytes read or passed over after the opcode, pad included
};

class OpcodeDataTest : public testing::TestWithParam<DataCase> {};

TEST_P(OpcodeDataTest, HoldsTheRecordAndStopsOnTheNextOpcode) {
  KernelLeakCheck leaks;
  const DataCase& c = GetParam();
  PictureBuilder picture = VectorPicture(c.version);
  picture.Op(c.opcode).Raw(c.after);
  {
    StreamOver stream(picture.bytes());
    ASSERT_TRUE(stream.header.ok());
    const int32_t start = stream.Position();
    EXPECT_EQ(NextOpcode(&stream.stream).code, c.status);
    EXPECT_EQ(stream.stream.opcode, static_cast<int32_t>(c.opcode));
    if (c.status == SUCCESS) {
      EXPECT_EQ(stream.Data(), c.held);
      EXPECT_EQ(stream.Position() - start, (c.version == 1 ? 1 : 2) + c.consumed);
    }
  }
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Opcodes, OpcodeDataTest,
    testing::Values(
        DataCase{"Nop", 2, 0x00, {}, SUCCESS, {}, 0},
        DataCase{"RegionSameFormHasNoData", 2, 0x8C, {0x00, 0x20}, SUCCESS, {}, 0},
        DataCase{"TxFaceOneBytePadded", 2, 0x04, {0x01, 0x00}, SUCCESS, {0x01}, 2},
        DataCase{"TxFaceInVersion1HasNoPad", 1, 0x04, {0x01, 0xFF}, SUCCESS, {0x01}, 1},
        DataCase{"TxSize", 2, 0x0D, {0x00, 0x0C}, SUCCESS, {0x00, 0x0C}, 2},
        DataCase{"PnSize", 2, 0x07, {0, 2, 0, 3}, SUCCESS, {0, 2, 0, 3}, 4},
        DataCase{"RGBFgCol", 2, 0x1A, {1, 2, 3, 4, 5, 6}, SUCCESS, {1, 2, 3, 4, 5, 6}, 6},
        DataCase{"FrameRect", 2, 0x30, {0, 1, 0, 2, 0, 3, 0, 4}, SUCCESS, {0, 1, 0, 2, 0, 3, 0, 4}, 8},
        DataCase{"FrameArc", 2, 0x60, Bytes(12, 7), SUCCESS, Bytes(12, 7), 12},
        DataCase{"FrameSameArcHoldsTheAngles", 2, 0x68, {0, 0, 0, 90}, SUCCESS, {0, 0, 0, 90}, 4},
        DataCase{
            "ClipSelfSized", 2, 0x01, {0, 10, 0, 0, 0, 0, 0, 5, 0, 5}, SUCCESS, {0, 10, 0, 0, 0, 0, 0, 5, 0, 5}, 10},
        DataCase{"OddSelfSizedPadded",
                 2,
                 0x70,
                 {0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0},
                 SUCCESS,
                 {0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                 14},
        DataCase{"FontNameLengthPrefixed", 2, 0x2C, Cat({0, 5}, Cat(Text("Arial"), {0})), SUCCESS, Text("Arial"), 8},
        DataCase{"EmptyLengthPrefixed", 2, 0xA2, {0, 0}, SUCCESS, {}, 2},
        // Reserved opcodes beside the text and bit-map ones: a length that
        // does not count itself, then data.
        DataCase{"ReservedLengthPrefixed", 2, 0x24, {0, 5, 1, 2, 3, 4, 5, 0}, SUCCESS, {1, 2, 3, 4, 5}, 8},
        DataCase{"ReservedEmpty", 2, 0x9C, {0, 0}, SUCCESS, {}, 2},
        DataCase{"LongTextEvenCountPadded", 2, 0x28, Cat({0, 100, 0, 10, 4}, Cat(Text("abcd"), {0})), SUCCESS,
                 Cat({0, 100, 0, 10, 4}, Text("abcd")), 10},
        DataCase{"LongTextOddCountNoPad", 2, 0x28, Cat({0, 100, 0, 10, 3}, Text("abc")), SUCCESS,
                 Cat({0, 100, 0, 10, 3}, Text("abc")), 8},
        DataCase{"DHText", 2, 0x29, Cat({30, 2}, Text("hi")), SUCCESS, Cat({30, 2}, Text("hi")), 4},
        DataCase{"DVText", 2, 0x2A, Cat({12, 1}, Cat(Text("x"), {0})), SUCCESS, Cat({12, 1}, Text("x")), 4},
        DataCase{"DHDVText", 2, 0x2B, Cat({1, 2, 1}, Text("y")), SUCCESS, Cat({1, 2, 1}, Text("y")), 4},
        DataCase{"TextCountAbove127", 1, 0x28, Cat({0, 1, 0, 1, 200}, Bytes(200, 'z')), SUCCESS,
                 Cat({0, 1, 0, 1, 200}, Bytes(200, 'z')), 205},
        DataCase{"LongComment", 2, 0xA1, {0, 100, 0, 3, 7, 8, 9, 0}, SUCCESS, {0, 100, 0, 3, 7, 8, 9}, 8},
        DataCase{"ShortComment", 2, 0xA0, {0, 130}, SUCCESS, {0, 130}, 2},
        DataCase{"LongReservedSkipped", 2, 0xD0, {0, 0, 0, 6, 1, 2, 3, 4, 5, 6}, SUCCESS, {}, 10},
        DataCase{"EndOfPicture", 2, 0xFF, {}, SUCCESS, {}, 0},
        // A dither pixel pattern is walked by its structure (type, pattern, RGB); none in the buffer.
        DataCase{"DitherPixPatWalked",
                 2,
                 0x13,
                 Cat(Bytes{0, 2, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, Bytes{0x80, 0, 0x40, 0, 0x20, 0}),
                 SUCCESS,
                 {},
                 16},
        DataCase{"PixPatCutShort", 2, 0x12, {0, 1}, ERROR_FILE_READ, {}, 0},
        // Reserved opcodes beside the polygons and regions carry their data.
        DataCase{"ReservedPolygonSelfSized",
                 2,
                 0x75,
                 {0, 10, 0, 0, 0, 0, 0, 1, 0, 1},
                 SUCCESS,
                 {0, 10, 0, 0, 0, 0, 0, 1, 0, 1},
                 10},
        DataCase{"ReservedRegionSelfSized", 2, 0x87, {0, 4, 7, 7}, SUCCESS, {0, 4, 7, 7}, 4},
        DataCase{"ReservedWithoutData", 2, 0x18, {}, SUCCESS, {}, 0},
        DataCase{"LongReservedOddLengthPadded", 2, 0xD0, {0, 0, 0, 3, 1, 2, 3, 0}, SUCCESS, {}, 8},
        DataCase{"BitsRectRefused", 2, 0x90, Bytes(40, 0), ERROR_INVALID_REQUEST, {}, 0},
        DataCase{"BitsRgnRefused", 2, 0x91, Bytes(40, 0), ERROR_INVALID_REQUEST, {}, 0},
        DataCase{"PackBitsRectRefused", 2, 0x98, Bytes(40, 0), ERROR_INVALID_REQUEST, {}, 0},
        DataCase{"PackBitsRgnRefused", 2, 0x99, Bytes(40, 0), ERROR_INVALID_REQUEST, {}, 0},
        DataCase{"DirectBitsRectRefused", 2, 0x9A, Bytes(50, 0), ERROR_INVALID_REQUEST, {}, 0},
        DataCase{"DirectBitsRgnRefused", 2, 0x9B, Bytes(50, 0), ERROR_INVALID_REQUEST, {}, 0},
        // Reserved two-byte opcodes: twice the high byte of data, or a 32-bit
        // length. HeaderOp is the header's alone: a second one is refused.
        DataCase{"HeaderOpInsideTheStreamRefused", 2, 0x0C00, Bytes(24, 0), ERROR_INVALID_REQUEST, {}, 0},
        DataCase{"ReservedAfterHeaderOpPassed", 2, 0x0C01, Bytes(24, 0), SUCCESS, {}, 24},
        DataCase{"ReservedTwoByteOpcodePassed", 2, 0x2A07, Bytes(84, 0), SUCCESS, {}, 84},
        DataCase{"ReservedWithNoDataPassed", 2, 0x8077, {}, SUCCESS, {}, 0},
        DataCase{"ReservedLongPassedWithItsPad", 2, 0xA000, {0, 0, 0, 3, 1, 2, 3, 0}, SUCCESS, {}, 8},
        DataCase{"UncompressedQuickTimePassed", 2, 0x8201, {0, 0, 0, 2, 1, 2}, SUCCESS, {}, 6},
        // A size below its own two bytes holds nothing more, as QuickDraw
        // reads it; the raster scan passes it alike.
        DataCase{"SelfSizedSizeZero", 2, 0x01, {0, 0, 1, 2}, SUCCESS, {0, 0}, 2},
        DataCase{"SelfSizedSizeOne", 2, 0x01, {0, 1, 1, 2}, SUCCESS, {0, 1}, 2},
        DataCase{"SelfSizedBeyondTheFile", 2, 0x70, {0, 100, 1, 2, 3, 4}, ERROR_FILE_READ, {}, 0},
        DataCase{"FixedCutShort", 2, 0x30, {0, 1, 0}, ERROR_FILE_READ, {}, 0},
        DataCase{"TextCutShort", 2, 0x28, Cat({0, 1, 0, 1, 9}, Text("abc")), ERROR_FILE_READ, {}, 0},
        DataCase{"TextHeaderCutShort", 2, 0x2B, {1, 2}, ERROR_FILE_READ, {}, 0},
        DataCase{"LongCommentBeyondTheFile", 2, 0xA1, {0, 100, 0x10, 0, 1}, ERROR_FILE_READ, {}, 0},
        DataCase{"LengthCutShort", 2, 0xA3, {0}, ERROR_FILE_READ, {}, 0},
        DataCase{"SkipLengthCannotMoveBack", 2, 0xD0, {0xFF, 0xFF, 0xFF, 0xF0, 0, 0}, ERROR_FILE_READ, {}, 0},
        DataCase{"SkipLengthCutShort", 2, 0xFE, {0, 0, 1}, ERROR_FILE_READ, {}, 0}),
    [](const testing::TestParamInfo<DataCase>& info) { return info.param.name; });

TEST(OpcodeStream, CompressedQuickTimeNotesWhereItsDataLies) {
  KernelLeakCheck leaks;
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x8200).U32(5).Raw({1, 2, 3, 4, 5}).Align().EndPic();
  StreamOver stream(picture.bytes());
  ASSERT_TRUE(stream.header.ok());
  ASSERT_EQ(NextOpcode(&stream.stream).code, SUCCESS);
  EXPECT_EQ(stream.stream.opcode, 0x8200);
  EXPECT_EQ(stream.stream.length, 0) << "the data is not held";
  EXPECT_EQ(stream.stream.quickTimeOffset, kFirstOpcodeVersion2 + 6);
  EXPECT_EQ(stream.stream.quickTimeLength, 5u);
  EXPECT_EQ(stream.Position(), kFirstOpcodeVersion2 + 12) << "behind the data and its pad";
  ASSERT_EQ(NextOpcode(&stream.stream).code, SUCCESS);
  EXPECT_EQ(stream.stream.opcode, 0xFF);
  EXPECT_EQ(stream.stream.quickTimeLength, 0u);
}

TEST(OpcodeStream, ShortOpcodeReadLeavesNoOpcodeCurrent) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0xFF00).U8(0x00);  // an opcode without data, then the next opcode's first byte only
  StreamOver stream(picture.bytes());
  ASSERT_TRUE(stream.header.ok());
  EXPECT_EQ(NextOpcode(&stream.stream).code, SUCCESS);
  EXPECT_EQ(stream.stream.opcode, 0xFF00);
  EXPECT_EQ(NextOpcode(&stream.stream).code, ERROR_FILE_READ);
  EXPECT_NE(stream.stream.opcode, 0xFF00);
}

TEST(OpcodeStream, SkipBeyondTheFileFailsOnTheNextRead) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0xD0).U32(100000).EndPic();
  StreamOver stream(picture.bytes());
  ASSERT_TRUE(stream.header.ok());
  EXPECT_EQ(NextOpcode(&stream.stream).code, SUCCESS);
  EXPECT_EQ(NextOpcode(&stream.stream).code, ERROR_FILE_READ);
}

// A polygon record of `size` bytes: size, bounding box, points.
PictureBuilder& Polygon(PictureBuilder& picture, uint32_t opcode, int pointCount) {
  picture.Op(opcode).U16(10 + 4 * pointCount).Rect(0, 0, 100, 100);
  for (int i = 0; i < pointCount; ++i) picture.Point(i, 2 * i);
  return picture;
}

TEST(OpcodeStream, BufferGrowsToExactlyTheRecordAndIsReused) {
  KernelLeakCheck leaks;
  PictureBuilder picture = VectorPicture(2);
  Polygon(picture, 0x70, 300);  // 1210 bytes
  Polygon(picture, 0x70, 3);    // 22 bytes
  picture.EndPic();
  {
    StreamOver stream(picture.bytes());
    ASSERT_TRUE(stream.header.ok());
    EXPECT_EQ(stream.stream.buffer.size(), pict::kInitialStreamCapacity);
    ASSERT_EQ(NextOpcode(&stream.stream).code, SUCCESS);
    EXPECT_EQ(stream.stream.length, 1210);
    EXPECT_EQ(stream.stream.buffer.size(), 1210);
    const uint8_t* grown = stream.stream.data;
    EXPECT_EQ(stream.Data()[1210 - 1], static_cast<uint8_t>(2 * 299));  // the last point's h, low byte
    ASSERT_EQ(NextOpcode(&stream.stream).code, SUCCESS);
    EXPECT_EQ(stream.stream.length, 22);
    EXPECT_EQ(stream.stream.buffer.size(), 1210);
    EXPECT_EQ(stream.stream.data, grown);
    ASSERT_EQ(NextOpcode(&stream.stream).code, SUCCESS);
    EXPECT_EQ(stream.stream.opcode, 0xFF);
  }
}

TEST(OpcodeStream, RefusedGrowthIsNoMemoryAndLeavesNothingToDoubleFree) {
  KernelLeakCheck leaks;
  PictureBuilder picture = VectorPicture(2);
  Polygon(picture, 0x70, 300).EndPic();
  {
    StreamOver stream(picture.bytes());
    ASSERT_TRUE(stream.header.ok());
    KernelArmAllocFailure(1);
    EXPECT_EQ(NextOpcode(&stream.stream).code, ERROR_NO_MEMORY);
    EXPECT_EQ(stream.stream.buffer.size(), 0);
    EXPECT_EQ(stream.stream.data, nullptr);
  }
}

TEST(OpcodeStream, OpenRefusedIsNoMemory) {
  KernelLeakCheck leaks;
  OpcodeStream stream;
  KernelArmAllocFailure(1);
  EXPECT_EQ(pict::OpenOpcodeStream(&stream, 3).code, ERROR_NO_MEMORY);
  pict::ReleaseOpcodeStream(&stream);
  EXPECT_EQ(stream.file, -1);
}

TEST(OpcodeStream, ReleaseClosesTheStreamButNotTheFile) {
  KernelLeakCheck leaks;
  OpenPicture file(kVersion2);
  OpcodeStream stream;
  ASSERT_EQ(pict::OpenOpcodeStream(&stream, file.handle()).code, SUCCESS);
  EXPECT_EQ(stream.file, file.handle());
  pict::ReleaseOpcodeStream(&stream);
  EXPECT_EQ(stream.file, -1);
  EXPECT_EQ(stream.data, nullptr);
  EXPECT_EQ(stream.buffer.size(), 0);
  EXPECT_GE(pict::FilePosition(file.handle()), 0) << "the caller's handle stays open";
}

}  // namespace
}  // namespace pict_test
