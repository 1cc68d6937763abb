// The writer's frame: header, picture frame, clip, end record, the walk over
// layers and the failures of a save.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pict_vector_write/vector_write.h"
#include "pict_vector_write/vector_writer.h"
#include "support/test_host.h"
#include "vector_write/fake_library.h"

namespace pict_test {
namespace {

Bytes Slice(const Bytes& bytes, size_t from, size_t n) {
  if (from + n > bytes.size()) return {};
  return Bytes(bytes.begin() + from, bytes.begin() + from + n);
}

TEST(VectorFrame, EmptyDrawingIsHeaderClipAndEnd) {
  KernelLeakCheck leaks;
  FakeDrawing drawing(0, 0, 200, 100);
  const Bytes file = SaveFake(drawing);
  ASSERT_EQ(file.size(), 566u);
  EXPECT_EQ(Slice(file, 0, 512), Bytes(512, 0));
  // picSize, picFrame (the extent: 0, 0, 100, 200), VersionOp, version 2,
  // HeaderOp, -1, reserved, 0, 0, picW 17272 and picH 8636 as 16.16, 0.
  EXPECT_EQ(Hex(Slice(file, 512, 40)), Hex(Cat({Be16({0, 0, 0, 100, 200, 0x0011, 0x02FF, 0x0C00, 0xFFFF, 0xFFFF}),
                                                Bytes(8, 0), Be16({0x4378, 0, 0x21BC, 0}), Bytes(4, 0)})));
  // Clip: the extent rectangle, the drawing's extent as its corners map.
  EXPECT_EQ(Hex(Slice(file, 552, 12)), Hex(Be16({0x0001, 0x000A, 0, 0, 100, 200})));
  EXPECT_EQ(Hex(Slice(file, 564, 2)), "00 FF ");
}

struct FrameCase {
  double lowX, lowY, highX, highY;
  Bytes frameSize;  // bytes 540..547
  Bytes clip;       // bytes 552..563
};

void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << "(" << c.lowX << ", " << c.lowY << ")-(" << c.highX << ", " << c.highY << ")";
}

class VectorFrameSize : public ::testing::TestWithParam<FrameCase> {};

TEST_P(VectorFrameSize, ScalesTheStoredSizeAndClipsToTheExtent) {
  const FrameCase& c = GetParam();
  FakeDrawing drawing(c.lowX, c.lowY, c.highX, c.highY);
  const Bytes file = SaveFake(drawing);
  EXPECT_EQ(Hex(Slice(file, 540, 8)), Hex(c.frameSize));
  EXPECT_EQ(Hex(Slice(file, 552, 12)), Hex(c.clip));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VectorFrameSize,
    ::testing::Values(
        // 400 x 100: picW 34544 wraps into 16 bits as 86 F0.
        FrameCase{0, 0, 400, 100, Be16({0x86F0, 0, 0x21BC, 0}), Be16({1, 10, 0, 0, 100, 400})},
        FrameCase{0, 0, 640, 480, Be16({0x2CFB, 0, 0x21BC, 0}), Be16({1, 10, 0, 0, 0x01E0, 0x0280})},
        // Below the x axis: the frame still starts at the top.
        FrameCase{0, -480, 640, 0, Be16({0x2CFB, 0, 0x21BC, 0}), Be16({1, 10, 0, 0, 0x01E0, 0x0280})},
        // No width: scale 0, everything zero.
        FrameCase{5, 5, 5, 105, Bytes(8, 0), Be16({1, 10, 0, 5, 100, 5})},
        FrameCase{0, 10, 100, 0, Bytes(8, 0), Be16({1, 10, 0, 0, -10, 100})},
        // Above the x axis and high up: the objects map to rows 0 to 100.
        FrameCase{0, 100, 100, 200, Be16({0x21BC, 0, 0x21BC, 0}), Be16({1, 10, 0, 0, 100, 100})}));

TEST(VectorFrame, PictureFrameFollowsTheExtentAfterEveryObject) {
  FakeDrawing drawing(0, 0, 200, 100);
  AddBare(drawing, 16);
  const Bytes file = SaveFake(drawing);
  ASSERT_EQ(file.size(), 566u) << "an unknown type writes no records";
  EXPECT_EQ(Hex(Slice(file, 514, 8)), Hex(Be16({0, 0, 100, 200})));
  EXPECT_EQ(drawing.gets, 0);
}

TEST(VectorFrame, ExtentThatGrowsDuringTheWalkIsRewritten) {
  FakeDrawing drawing(0, 0, 200, 100);
  AddLine(drawing, P(1, 2), P(3, 4), Pen(0));
  AddLine(drawing, P(5, 6), P(7, 8), Pen(0)).growExtentTo = P(400, 300);
  const Bytes file = SaveFake(drawing);
  EXPECT_EQ(Hex(Slice(file, 514, 8)), Hex(Be16({0, 0, 300, 400})));
  EXPECT_EQ(Hex(Slice(file, 552, 12)), Hex(Be16({1, 10, 0, 0, 100, 200}))) << "the clip keeps the first extent";
  const auto records = ParseRecords(RecordsOf(file));
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(Hex(records[5].bytes), Hex(Be16({0x20, 94, 5, 92, 7}))) << "mapped with the extent before it";
}

TEST(VectorFrame, LayersAndObjectsAreWrittenInTheLibrarysOrder) {
  FakeDrawing drawing(0, 0, 200, 100);
  AddLine(drawing, P(1, 2), P(3, 4), Pen(0));
  drawing.layers.emplace_back();
  AddBare(drawing, 16);
  AddLine(drawing, P(5, 6), P(7, 8), Pen(0));
  const Bytes records = RecordsOf(SaveFake(drawing));
  const auto parsed = ParseRecords(records);
  ASSERT_EQ(parsed.size(), 6u);
  EXPECT_EQ(Hex(parsed[2].bytes), Hex(Be16({0x20, 98, 1, 96, 3})));
  EXPECT_EQ(Hex(parsed[5].bytes), Hex(Be16({0x20, 94, 5, 92, 7})));
  EXPECT_EQ(drawing.gets, drawing.frees);
}

TEST(VectorFrame, EveryRecordStartsAtAnEvenOffset) {
  FakeDrawing drawing(0, 0, 200, 100);
  AddText(drawing, P(10, 20), "Hi", 12, Pen(0));
  AddText(drawing, P(10, 20), "odd", 12, Pen(0));
  AddLine(drawing, P(1, 2), P(3, 4), Pen(0));
  const Bytes records = RecordsOf(SaveFake(drawing));
  for (const WrittenRecord& record : ParseRecords(records)) EXPECT_EQ(record.offset % 2, 0u) << record.opcode;
}

TEST(VectorFrame, FailedObjectEndsTheSaveWithoutEndRecord) {
  KernelLeakCheck leaks;
  FakeDrawing drawing(0, 0, 200, 100);
  AddLine(drawing, P(1, 2), P(3, 4), Pen(0));
  drawing.getObjectResult = -77;
  int32_t status = 0;
  const Bytes file = SaveFake(drawing, &status);
  EXPECT_EQ(status, -77);
  ASSERT_EQ(file.size(), 564u);
  EXPECT_EQ(Hex(Slice(file, 514, 8)), Hex(Be16({0, 0, 100, 200}))) << "the frame is updated all the same";
  EXPECT_EQ(drawing.frees, 0) << "nothing to release when the description was refused";
}

TEST(VectorFrame, EnumerationFailureIsTheSavesResult) {
  KernelLeakCheck leaks;
  FakeDrawing drawing(0, 0, 200, 100);
  drawing.enumResult = ERROR_INVALID_REQUEST;
  int32_t status = 0;
  EXPECT_EQ(SaveFake(drawing, &status).size(), 564u);
  EXPECT_EQ(status, ERROR_INVALID_REQUEST);
}

TEST(VectorFrame, NullDrawingAndUncreatableFile) {
  KernelLeakCheck leaks;
  FakeDrawing drawing(0, 0, 200, 100);
  const pict::VectorBinding binding = FakeBinding(drawing);
  EXPECT_EQ(pict::WriteVectorPictureWith(binding, nullptr, "/tmp/x.pict").code, ERROR_NO_VECTOR_HANDLE);
  const std::string missing = TempDir() + "/no/such/folder/out.pict";
  EXPECT_EQ(pict::WriteVectorPictureWith(binding, &drawing.handle, missing.c_str()).code, ERROR_FILE_ACCESS);
  EXPECT_EQ(pict::WriteVectorPictureWith(binding, &drawing.handle, nullptr).code, ERROR_FILE_ACCESS);
}

TEST(VectorFrame, RefusedWorkBufferIsNoMemory) {
  KernelLeakCheck leaks;
  FakeDrawing drawing(0, 0, 200, 100);
  const std::string path = TempDir() + "/nomem.pict";
  KernelArmAllocFailure(1);
  EXPECT_EQ(pict::WriteVectorPictureWith(FakeBinding(drawing), &drawing.handle, path.c_str()).code, ERROR_NO_MEMORY);
}

// A drawing with a bit of everything, whose save makes several writes.
void FillMixedDrawing(FakeDrawing& drawing) {
  AddRect(drawing, P(10, 10), P(110, 60), Pen(0), Brush(0xFF));
  AddText(drawing, P(10, 20), std::string(600, 'x'), 12, Pen(0));
  std::vector<VectorPoint> many;
  for (int i = 0; i < 9000; ++i) many.push_back(P(i % 100, i / 100));
  AddPolygon(drawing, many, Pen(0, 1, VECTOR_PEN_NULL), Brush(0xFF));
  FakeObject& ellipse = AddEllipse(drawing, P(50, 50), 20, 10, Pen(0xFF00), Brush(0, VECTOR_BRUSH_HOLLOW));
  SetOutline(ellipse, {P(70, 50), P(50, 60), P(30, 50)}, {6, 2, 2});
}

TEST(VectorFrame, ShortWriteAnywhereIsFileWriteWithoutLeak) {
  FakeDrawing drawing(0, 0, 200, 100);
  FillMixedDrawing(drawing);
  const int32_t before = KernelWriteCount();
  const Bytes good = SaveFake(drawing);
  const int32_t writes = KernelWriteCount() - before;
  ASSERT_GE(writes, 3);
  ASSERT_EQ(Hex(Slice(good, good.size() - 2, 2)), "00 FF ");
  for (int32_t n = 1; n <= writes; ++n) {
    KernelLeakCheck leaks;
    FakeDrawing again(0, 0, 200, 100);
    FillMixedDrawing(again);
    const std::string path = TempDir() + "/short.pict";
    KernelArmShortWrite(n);
    EXPECT_EQ(pict::WriteVectorPictureWith(FakeBinding(again), &again.handle, path.c_str()).code, ERROR_FILE_WRITE)
        << "short write " << n;
    EXPECT_EQ(again.gets, again.frees);
  }
}

TEST(VectorFrame, FullDiskIsFileWrite) {
  KernelLeakCheck leaks;
  FakeDrawing drawing(0, 0, 200, 100);
  FillMixedDrawing(drawing);
  const std::string path = TempDir() + "/full.pict";
  KernelSetDiskSpace(2000);
  const pict::Status status = pict::WriteVectorPictureWith(FakeBinding(drawing), &drawing.handle, path.c_str());
  KernelSetDiskSpace(-1);
  EXPECT_EQ(status.code, ERROR_FILE_WRITE);
}

TEST(VectorFrame, TruncationWrapsAtSixteenBits) {
  EXPECT_EQ(pict::TruncateTo16(40000.0), -25536);
  EXPECT_EQ(pict::TruncateTo16(-2.7), -2);
  EXPECT_EQ(pict::TruncateTo16(65541.9), 5);
  EXPECT_EQ(pict::TruncateTo16(-32769.0), 32767);
  EXPECT_EQ(pict::TruncateTo16(65536.0 * 1e6 + 7), 7);
  EXPECT_EQ(pict::TruncateTo16(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(pict::TruncateTo16(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(pict::TruncateTo16(-std::numeric_limits<double>::infinity()), 0);
}

}  // namespace
}  // namespace pict_test
