// The interpreter and its handlers, run in-process over a recording fake of
// the vector library: the calls it receives, and the objects with their
// coordinates, pens, brushes and texts.
#include "pict_vector_read/vector_reader.h"

#include <gtest/gtest.h>

#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_handlers.h"
#include "support/test_host.h"
#include "vector_read/vector_read_helpers.h"

namespace pict_test {
namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

// Reads a picture and expects it to succeed; the objects it added.
std::vector<RecordedObject> Objects(const PictureBuilder& picture) {
  Recorder recorder;
  const pict::Status status = ReadWithRecorder(picture.bytes(), recorder);
  EXPECT_EQ(status.code, SUCCESS);
  return recorder.objects;
}

PictureBuilder& Polygon(PictureBuilder& picture, uint32_t opcode, const std::vector<std::pair<int, int>>& points) {
  picture.Op(opcode).U16(10 + 4 * static_cast<int>(points.size())).Rect(0, 0, 100, 100);
  for (auto [v, h] : points) picture.Point(v, h);
  return picture;
}

PictureBuilder& LongText(PictureBuilder& picture, int v, int h, const std::string& text) {
  picture.Op(0x28).Point(v, h).U8(static_cast<uint32_t>(text.size()));
  for (char c : text) picture.U8(static_cast<uint8_t>(c));
  return picture;
}

PictureBuilder& OffsetText(PictureBuilder& picture, uint32_t opcode, std::vector<uint8_t> offsets,
                           const std::string& text) {
  picture.Op(opcode);
  for (uint8_t offset : offsets) picture.U8(offset);
  picture.U8(static_cast<uint32_t>(text.size()));
  for (char c : text) picture.U8(static_cast<uint8_t>(c));
  return picture;
}

// --- The run ----------------------------------------------------------------

TEST(VectorReader, GoldenLogOfAPictureWithEveryShape) {
  KernelLeakCheck leaks;
  PictureBuilder picture = VectorPicture(2);
  picture.ClipRect(0, 0, 200, 300).Op(0x0A).Zeros(8);   // clip and fill pattern: read, not drawn
  picture.Op(0x20).Point(10, 20).Point(30, 40);         // Line
  picture.Op(0x30).Rect(10, 20, 30, 40);                // frameRect
  picture.Op(0x50).Rect(0, 0, 50, 100);                 // frameOval
  picture.Op(0x60).Rect(0, 0, 50, 100).U16(0).U16(90);  // frameArc of an ellipse
  Polygon(picture, 0x70, {{0, 0}, {0, 10}, {10, 10}});  // framePoly
  LongText(picture, 100, 10, "AB");
  picture.EndPic();

  Recorder recorder;
  EXPECT_EQ(ReadWithRecorder(picture.bytes(), recorder).code, SUCCESS);
  EXPECT_EQ(Joined(recorder.log),
            "Init\n"
            "Empty\n"
            "AddLayer 0 flags 0\n"
            "SetActiveLayer\n"
            "AddObject 2\n"
            "AddObject 3\n"
            "AddObject 7\n"
            "AddObject 10\n"
            "AddObject 6\n"
            "AddObject 14\n"
            "SetParallelogram points\n"
            "SetOrigin\n"
            "SetCamera\n"
            "Free\n");
  ASSERT_EQ(recorder.layers.size(), 1u);
  const VectorLayerDesc& layer = recorder.layers[0];
  const int32_t size = layer.size, visible = layer.visible;  // packed: copied out
  EXPECT_EQ(size, 57);
  EXPECT_STREQ(layer.name, "0");
  EXPECT_EQ(visible, 1);
  for (size_t i = 2; i < sizeof layer.name; ++i) EXPECT_EQ(layer.name[i], 0);
  for (uint8_t b : layer.reserved49) EXPECT_EQ(b, 0);
}

TEST(VectorReader, EndOpcodeFirstGivesAnEmptyDrawingWithoutALayer) {
  KernelLeakCheck leaks;
  Recorder recorder;
  EXPECT_EQ(ReadWithRecorder(VectorPicture(2).EndPic().bytes(), recorder).code, SUCCESS);
  // The extent is the picture frame, objects or none.
  EXPECT_EQ(Joined(recorder.log), "Init\nEmpty\nSetParallelogram points\nSetOrigin\nSetCamera\nFree\n");
  EXPECT_TRUE(recorder.layers.empty());
}

TEST(VectorReader, CallersDrawingIsEmptiedAndNotInitialised) {
  KernelLeakCheck leaks;
  Recorder recorder;
  recorder.objects.push_back(RecordedObject{});  // what the drawing held before
  VectorHandle drawing{};
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x30).Rect(0, 0, 5, 5).EndPic();
  EXPECT_EQ(ReadWithRecorder(picture.bytes(), recorder, &drawing).code, SUCCESS);
  EXPECT_EQ(recorder.log.front(), "Empty");
  ASSERT_EQ(recorder.objects.size(), 1u);
  EXPECT_EQ(recorder.objects[0].type, VECTOR_RECTANGLE);
}

TEST(VectorReader, Version1PictureReadsOneByteOpcodes) {
  PictureBuilder picture = VectorPicture(1);
  picture.Op(0x04).U8(1);  // TxFace: one byte, no pad in version 1
  picture.Op(0x22).Point(5, 6).U8(1).U8(2);
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 1u);
  const auto line = objects[0].As<VectorLineObject>();
  EXPECT_EQ(XY(line.start), (Point2{6.5, -5.5})) << "the middle of the pen";
  EXPECT_EQ(XY(line.end), (Point2{7.5, -7.5}));
}

TEST(VectorReader, Opcode0xFF00IsPassedOverAndReadingGoesOn) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0xFF00).Op(0x30).Rect(1, 2, 3, 4).EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].type, VECTOR_RECTANGLE);
}

TEST(VectorReader, OtherOpcodesAreReadAndDropped) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x03).U16(3).Op(0x05).U16(1).Op(0x08).U16(8).Op(0x09).Zeros(8).Op(0x0B).U16(4).U16(4);
  picture.Op(0x0C).U16(0).U16(0).Op(0x2C).U16(5).U8(0).U8(0).U8(0).U8(0).U8(0);
  picture.Op(0xA1).U16(100).U16(2).U16(0).Op(0xA0).U16(5).Op(0x1C).Op(0x1E);
  picture.Op(0x35).Rect(0, 0, 1, 1).Op(0x45).Rect(0, 0, 1, 1).Op(0x57).Rect(0, 0, 1, 1).Op(0x66).Zeros(12);
  picture.Op(0x75).U16(22).Zeros(20).Op(0x3D).Op(0x5E).Op(0x6F).U32(0).Op(0x86).U16(10).Zeros(8);
  picture.EndPic();
  EXPECT_TRUE(Objects(picture).empty()) << "reserved forms, patterns, fonts, comments draw nothing";
}

struct FailureCase {
  const char* name;
  Bytes picture;
  int32_t status;
};

class ReaderFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ReaderFailureTest, EndsWithTheStreamsCodeAndLeaksNothing) {
  KernelLeakCheck leaks;
  Recorder recorder;
  EXPECT_EQ(ReadWithRecorder(GetParam().picture, recorder).code, GetParam().status);
  EXPECT_EQ(recorder.log.back(), "Free") << "the owned drawing is released";
}

// An indexed pixel map of 8 by 2 pixels at `depth` whose rows are stored in
// `rowBytes`.
PictureBuilder::PixMap BadPixMap(int depth, int rowBytes) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = rowBytes;
  pm.bottom = 2;
  pm.right = 8;
  pm.pixelSize = depth;
  pm.palette = {0xFFFFFF, 0x000000};
  return pm;
}

Bytes Build(const std::function<void(PictureBuilder&)>& body, int version = 2) {
  PictureBuilder picture = VectorPicture(version);
  body(picture);
  return picture.bytes();
}

INSTANTIATE_TEST_SUITE_P(
    BadPictures, ReaderFailureTest,
    testing::Values(
        FailureCase{"NoEndOpcode", Build([](PictureBuilder& p) { p.Op(0x30).Rect(0, 0, 1, 1); }), ERROR_FILE_READ},
        FailureCase{"CutInsideARecord", Build([](PictureBuilder& p) { p.Op(0x30).U16(0).U16(0); }), ERROR_FILE_READ},
        FailureCase{"NotAPicture", Bytes(600, 0x11), ERROR_FILE_READ},
        FailureCase{"PackBitsRectInADrawing", Build([](PictureBuilder& p) { p.Op(0x98).Zeros(50).EndPic(); }),
                    ERROR_INVALID_REQUEST},
        FailureCase{"BitsRectInVersion1CutShort",
                    Build([](PictureBuilder& p) { p.BitMapRecord(0x90, 2, 0, 0, 1, 1).EndPic(); }, 1), ERROR_FILE_READ},
        FailureCase{"BitMapOfThreeBits", Build([](PictureBuilder& p) { p.PixMapRecord(0x98, BadPixMap(3, 2)); }),
                    ERROR_INVALID_REQUEST},
        FailureCase{"PlainRowsShorterThanTheirPixels",
                    Build([](PictureBuilder& p) { p.PixMapRecord(0x90, BadPixMap(8, 2)).Zeros(8).EndPic(); }),
                    ERROR_INVALID_REQUEST},
        FailureCase{"PackedRowsCutShort",
                    Build([](PictureBuilder& p) { p.PixMapRecord(0x98, BadPixMap(8, 8)).U8(20).Zeros(4); }),
                    ERROR_FILE_READ},
        FailureCase{"BitMapRegionSmallerThanItsBox",
                    Build([](PictureBuilder& p) { p.PixMapRecord(0x99, BadPixMap(8, 8)).U16(4).Zeros(40); }),
                    ERROR_FILE_READ},
        FailureCase{"ReservedTwoByteOpcodeCutShort", Build([](PictureBuilder& p) { p.Op(0x0700).Zeros(12); }),
                    ERROR_FILE_READ},
        FailureCase{"0xFF00AtTheEndOfTheFile", Build([](PictureBuilder& p) { p.Op(0xFF00); }), ERROR_FILE_READ},
        FailureCase{"PolygonSizeLies", Build([](PictureBuilder& p) { p.Op(0x70).U16(0xFFFF).Zeros(20).EndPic(); }),
                    ERROR_FILE_READ},
        FailureCase{"ClipRegionPastTheEnd", Build([](PictureBuilder& p) { p.Op(0x01).U16(0x4000).Zeros(8).EndPic(); }),
                    ERROR_FILE_READ},
        FailureCase{"SkipBeyondTheFile", Build([](PictureBuilder& p) { p.Op(0xD0).U32(0x7FFFFFF0).EndPic(); }),
                    ERROR_FILE_READ}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A picture that makes the reader allocate every kind of block it uses: the
// drawing, the stream buffer and its growth, a pixel pattern's data and its
// pixels, the polygon block and its growth, and text copies.
Bytes EveryAllocation() {
  PictureBuilder picture = VectorPicture(2);
  // FillPixPat of 64 x 48 pixels of 8 bits in literal runs: more data than
  // half of the pattern reader's first read holds, so that a short read of
  // it is cut short too.
  PictureBuilder::PixMap pm;
  pm.rowBytes = 64;
  pm.bottom = 48;
  pm.right = 64;
  pm.palette = {0xFF0000, 0x0000FF};
  std::vector<Bytes> rows(48, Bytes(64));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < 64; ++x) rows[y][x] = static_cast<uint8_t>((x + y) % 2);
  picture.Op(0x14).PixPatFull(Bytes(8, 0xAA), pm, rows);
  picture.Op(0x34).Rect(0, 0, 10, 10);
  Polygon(picture, 0x70, {{0, 0}, {0, 10}, {10, 10}});
  std::vector<std::pair<int, int>> many;
  for (int i = 0; i < 400; ++i) many.push_back({i, i});
  Polygon(picture, 0x71, many);
  LongText(picture, 10, 10, "first");
  OffsetText(picture, 0x29, {5}, "second");
  picture.EndPic();
  return picture.bytes();
}

TEST(VectorReader, EveryRefusedAllocationIsNoMemoryAndLeaksNothing) {
  const Bytes picture = EveryAllocation();
  int failures = 0;
  for (int n = 1; n < 50; ++n) {
    KernelLeakCheck leaks;
    Recorder recorder;
    KernelArmAllocFailure(n);
    const pict::Status status = ReadWithRecorder(picture, recorder);
    KernelDisarmFaults();
    if (status.ok()) break;
    EXPECT_EQ(status.code, ERROR_NO_MEMORY) << "allocation " << n;
    ++failures;
  }
  // The drawing, the stream buffer and its growth, the pattern's data and
  // pixels, the polygon block and its growth, two text copies.
  EXPECT_EQ(failures, 9);
}

TEST(VectorReader, EveryShortReadIsFileReadAndLeaksNothing) {
  const Bytes picture = EveryAllocation();
  int reads = 0;
  {
    Recorder recorder;
    const int32_t before = KernelReadCount();
    ASSERT_EQ(ReadWithRecorder(picture, recorder).code, SUCCESS);
    reads = KernelReadCount() - before;
  }
  for (int n = 1; n <= reads; ++n) {
    KernelLeakCheck leaks;
    Recorder recorder;
    KernelArmShortRead(n);
    EXPECT_EQ(ReadWithRecorder(picture, recorder).code, ERROR_FILE_READ) << "read " << n << " of " << reads;
    KernelDisarmFaults();
  }
}

TEST(VectorReader, LibraryFailuresArePassedUpUnchanged) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x30).Rect(0, 0, 1, 1).Op(0x30).Rect(0, 0, 2, 2).EndPic();
  struct Case {
    int Recorder::*failAt;
    int n;
    size_t objects;
  };
  for (const Case& c : {Case{&Recorder::failAddLayer, 1, 0}, Case{&Recorder::failSetActiveLayer, 1, 0},
                        Case{&Recorder::failAddObject, 1, 0}, Case{&Recorder::failAddObject, 2, 1}}) {
    KernelLeakCheck leaks;
    Recorder recorder;
    recorder.*c.failAt = c.n;
    recorder.failureCode = -423;
    EXPECT_EQ(ReadWithRecorder(picture.bytes(), recorder).code, -423);
    EXPECT_EQ(recorder.objects.size(), c.objects);
    EXPECT_EQ(recorder.log.back(), "Free");
  }
}

// --- Handlers called one by one -------------------------------------------

// A reader with the recorder's binding and a drawing, fed one opcode's data.
class HandlerTest : public testing::Test {
 protected:
  HandlerTest() {
    reader_.binding = recorder_.Binding();
    reader_.drawing = &drawing_;
    pict::ResetVectorReader(&reader_);
  }
  pict::Status Run(pict::OpcodeHandler handler, int32_t opcode, Bytes data) {
    data_ = std::move(data);
    reader_.stream.opcode = opcode;
    reader_.stream.data = data_.data();
    reader_.stream.length = static_cast<int32_t>(data_.size());
    const pict::Status status = handler(&reader_);
    reader_.stream = pict::OpcodeStream{};
    return status;
  }
  ~HandlerTest() override {
    reader_.drawing = nullptr;
    pict::ReleaseVectorReader(&reader_);
  }

  KernelLeakCheck leaks_;
  Recorder recorder_;
  VectorHandle drawing_{};
  pict::VectorReader reader_;
  Bytes data_;
};

TEST_F(HandlerTest, FailedLayerLeavesTheFlagClearAndTheNextObjectTriesAgain) {
  recorder_.failAddLayer = 1;
  EXPECT_EQ(Run(pict::HandleRect, 0x30, {0, 0, 0, 0, 0, 5, 0, 5}).code, recorder_.failureCode);
  EXPECT_FALSE(reader_.layerCreated);
  EXPECT_EQ(Run(pict::HandleRect, 0x30, {0, 0, 0, 0, 0, 5, 0, 5}).code, SUCCESS);
  EXPECT_TRUE(reader_.layerCreated);
  EXPECT_EQ(Run(pict::HandleRect, 0x38, {}).code, SUCCESS);
  EXPECT_EQ(recorder_.addLayerCalls, 2) << "later objects reuse the layer";
}

TEST_F(HandlerTest, PenAndTextPositionsMoveEvenWhenTheObjectIsRefused) {
  recorder_.failAddObject = 1;
  EXPECT_EQ(Run(pict::HandleLineFrom, 0x21, {0, 7, 0, 3}).code, recorder_.failureCode);
  EXPECT_EQ(XY(reader_.penPosition), (Point2{3, -7}));
  recorder_.failAddObject = 2;
  EXPECT_EQ(Run(pict::HandleLongText, 0x28, {0, 9, 0, 4, 1, 'a'}).code, recorder_.failureCode);
  EXPECT_EQ(XY(reader_.textPosition), (Point2{4, -9}));
}

TEST_F(HandlerTest, RefusedTextCopyAddsNothingAndLeavesThePosition) {
  KernelArmAllocFailure(1);
  EXPECT_EQ(Run(pict::HandleLongText, 0x28, {0, 9, 0, 4, 1, 'a'}).code, ERROR_NO_MEMORY);
  EXPECT_EQ(XY(reader_.textPosition), (Point2{0, 0}));
  EXPECT_TRUE(recorder_.objects.empty());
}

TEST_F(HandlerTest, PolygonCountIsBoundedByTheData) {
  // The size claims 1000 points; the data holds two. Nothing is added and no
  // point is read past the data.
  Bytes record = {0x0F, 0xAA, 0, 0, 0, 0, 0, 9, 0, 9, 0, 1, 0, 2, 0, 3, 0, 4};
  EXPECT_EQ(Run(pict::HandlePoly, 0x70, record).code, SUCCESS);
  EXPECT_TRUE(recorder_.objects.empty());
  EXPECT_EQ(reader_.polygonPoints.size(), 0);
}

// Data shorter than the fields the opcode table gives the record (handed
// in here: the stream never holds such) is a read error that changes nothing.
TEST_F(HandlerTest, AttributeRecordsCutShortAreReadErrorsAndChangeNothing) {
  EXPECT_EQ(Run(pict::HandlePenSize, 0x07, {0, 5}).code, ERROR_FILE_READ);
  EXPECT_EQ(Run(pict::HandleTextSize, 0x0D, {5}).code, ERROR_FILE_READ);
  EXPECT_EQ(Run(pict::HandleRgbForeground, 0x1A, {1, 2, 3, 4}).code, ERROR_FILE_READ);
  EXPECT_EQ(Run(pict::HandleRgbBackground, 0x1B, {1, 2, 3, 4, 5}).code, ERROR_FILE_READ);
  EXPECT_EQ(Run(pict::HandleClassicForeground, 0x0E, {0, 205}).code, ERROR_FILE_READ);
  EXPECT_EQ(Run(pict::HandlePenMode, 0x08, {0}).code, ERROR_FILE_READ);
  EXPECT_EQ(Run(pict::HandlePattern, 0x0A, {0x55, 0xAA}).code, ERROR_FILE_READ);
  EXPECT_EQ(reader_.outlinePen.width, 1);
  EXPECT_EQ(reader_.textSize, 0);
  EXPECT_EQ(reader_.outlinePen.colour, 0u);
  EXPECT_EQ(reader_.fillBrush.colour, 0u);
}

TEST_F(HandlerTest, ResetRestoresTheInitialAttributesAndKeepsTheCallersDrawing) {
  EXPECT_EQ(Run(pict::HandlePenSize, 0x07, {0, 5, 0, 5}).code, SUCCESS);
  EXPECT_EQ(Run(pict::HandleRect, 0x30, {0, 1, 0, 2, 0, 3, 0, 4}).code, SUCCESS);
  pict::ResetVectorReader(&reader_);
  EXPECT_EQ(reader_.drawing, &drawing_);
  EXPECT_FALSE(reader_.layerCreated);
  EXPECT_EQ(reader_.stream.file, -1);
  const VectorPen& pen = reader_.outlinePen;
  EXPECT_EQ(pen.size, 64);
  EXPECT_EQ(pen.style, VECTOR_PEN_SOLID | VECTOR_PEN_ENDCAP_SQUARE) << "QuickDraw's square pen";
  EXPECT_EQ(pen.width, 1);
  EXPECT_EQ(pen.colour, 0u);
  EXPECT_EQ(reader_.penWidth, 1);
  EXPECT_EQ(reader_.penHeight, 1);
  EXPECT_EQ(reader_.foreground, 0u);
  EXPECT_EQ(reader_.background, kWhite);
  EXPECT_EQ(reader_.invisiblePen.style, VECTOR_PEN_NULL);
  EXPECT_EQ(reader_.invisiblePen.width, 1);
  EXPECT_EQ(reader_.fillBrush.size, int32_t{sizeof(VectorBrush)});  // 172 on i386
  EXPECT_EQ(reader_.fillBrush.style, VECTOR_BRUSH_SOLID);
  EXPECT_EQ(reader_.fillBrush.colour, 0u) << "the fill pattern, black";
  EXPECT_EQ(reader_.hollowBrush.style, VECTOR_BRUSH_HOLLOW);
  EXPECT_EQ(reader_.hollowBrush.colour, 0u);
  EXPECT_EQ(XY(reader_.lastRectangle[1]), (Point2{0, 0}));
  EXPECT_EQ(reader_.binding.addObject, recorder_.Binding().addObject) << "the binding is kept";
}

}  // namespace
}  // namespace pict_test
