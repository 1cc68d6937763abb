// Which pictures raster information and the raster load take line by line,
// and which they leave to the drawing reader: what the whole picture holds
// around its bit maps decides, before any line goes to the host.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "filter/host_requests.h"
#include "pict_read/raster_read.h"
#include "platform/kernel/kernel.h"
#include "raster_read/raster_read_helpers.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

constexpr int kWidth = 12, kHeight = 6;

// An 8-bit record of rows `top` to `bottom` of the frame, placed there.
void Band(PictureBuilder& b, int top, int bottom) {
  PictureBuilder::PixMap pm = IndexedPixMap(kWidth, bottom - top, 8);
  pm.top = top;
  pm.bottom = bottom;
  b.PixMapRecord(0x98, pm).PackedRows(PatternRows(bottom - top, kWidth, top), false);
}

void WholeImage(PictureBuilder& b) { Band(b, 0, kHeight); }

// The whole image as a PackBitsRgn, its mask region written by `region`.
template <typename Region>
void MaskedImage(PictureBuilder& b, Region&& region) {
  b.PixMapRecord(0x99, IndexedPixMap(kWidth, kHeight, 8));
  region(b);
  b.PackedRows(PatternRows(kHeight, kWidth), false);
}
void Line(PictureBuilder& b) { b.Op(0x20).U16(1).U16(1).U16(5).U16(10); }
void LongComment(PictureBuilder& b) { b.Op(0xA1).U16(100).U16(4).U32(0); }

struct KindCase {
  const char* name;
  std::function<void(PictureBuilder&)> opcodes;  // between the header and OpEndPic
  bool drawing;
  int lines = kHeight;  // delivered line by line when not a drawing
};

// A record `width` pixels wide of rows `top` to `bottom`, placed at `left`.
void NarrowBand(PictureBuilder& b, int top, int bottom, int left, int width) {
  PictureBuilder::PixMap pm = IndexedPixMap(width, bottom - top, 8);
  pm.top = top;
  pm.bottom = bottom;
  pm.left = left;
  pm.right = left + width;
  b.PixMapRecord(0x98, pm).PackedRows(PatternRows(bottom - top, width, top), false);
}

Bytes Picture(const KindCase& c) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, kHeight, kWidth);
  c.opcodes(b);
  b.EndPic();
  return b.bytes();
}

// Raster information of `picture`: the raster reading's own answer, or
// through the plug-in (a drawing described at its frame's size).
enum class Through { kRasterReading, kPlugIn };
int32_t InfoOf(const Bytes& picture, Through through, FileInfo& info) {
  const std::string path = WriteTempFile("kind.pict", picture);
  std::memset(&info, 0, sizeof info);
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  EXPECT_GE(request.fileHandle, 0);
  request.fileInfo = &info;
  request.mode = PICT_MODE_RASTER;
  request.sizeMode = 3;  // the drawing's own size: its frame
  request.pageNumber = 1;
  const int32_t code =
      through == Through::kPlugIn ? Filter().info(&request) : pict::GetRasterInfoForHost(&request).code;
  KernelFileClose(request.fileHandle);
  return code;
}

int32_t RasterInfoCode(const Bytes& picture) {
  FileInfo info;
  return InfoOf(picture, Through::kRasterReading, info);
}

TEST(PictureKindTest, DrawingAnywhereAroundTheBitMapsMakesADrawing) {
  const KindCase cases[] = {
      {"OneImage", WholeImage, false},
      {"TwoBands", [](PictureBuilder& b) { Band(b, 0, 3), Band(b, 3, kHeight); }, false},
      {"CommentsAroundIt", [](PictureBuilder& b) { LongComment(b), WholeImage(b), LongComment(b); }, false},
      {"TwoPages", [](PictureBuilder& b) { WholeImage(b), WholeImage(b); }, false},
      {"MaskHoldingTheImage",
       [](PictureBuilder& b) { MaskedImage(b, [](PictureBuilder& r) { r.Region(-1, -1, kHeight, kWidth); }); }, false},
      {"MaskSmallerThanTheImage",
       [](PictureBuilder& b) { MaskedImage(b, [](PictureBuilder& r) { r.Region(0, 0, kHeight, kWidth - 1); }); }, true},
      {"MaskOfAnL",
       [](PictureBuilder& b) {
         MaskedImage(b, [](PictureBuilder& r) {
           r.Region(0, 0, kHeight, kWidth, {{0, 0, kWidth}, {3, 6, kWidth}, {kHeight, 0, 6}});
         });
       },
       true},
      {"LineOverAWholeImage", [](PictureBuilder& b) { WholeImage(b), Line(b); }, true},
      {"TextOverAWholeImage",
       [](PictureBuilder& b) {
         WholeImage(b);
         b.Op(0x28).U16(5).U16(2).U8(2).Raw({'O', 'K'});
       },
       true},
      {"PolygonOverAWholeImage",
       [](PictureBuilder& b) {
         WholeImage(b);
         b.Op(0x71).U16(18).Rect(0, 0, 4, 4).U16(0).U16(0).U16(4).U16(4);
       },
       true},
      {"LineBetweenBands", [](PictureBuilder& b) { Band(b, 0, 3), Line(b), Band(b, 3, kHeight); }, true},
      // One bit map, or its bands, across the frame from its top-left
      // corner, delivered as it is: the rows that it holds.
      {"ShortOfTheBottom", [](PictureBuilder& b) { Band(b, 0, 4); }, false, 4},
      {"BandsShortOfTheBottom", [](PictureBuilder& b) { Band(b, 0, 2), Band(b, 2, 4); }, false, 4},
      {"NarrowerThanTheFrame", [](PictureBuilder& b) { NarrowBand(b, 0, kHeight, 0, kWidth / 2); }, true},
      {"PlacedBelowTheTop", [](PictureBuilder& b) { Band(b, 2, kHeight); }, true},
      {"PlacedRightOfTheLeft", [](PictureBuilder& b) { NarrowBand(b, 0, kHeight, 2, kWidth - 2); }, true},
      {"NarrowerWithABandBelow",
       [](PictureBuilder& b) { NarrowBand(b, 0, 3, 0, kWidth / 2), NarrowBand(b, 3, kHeight, 0, kWidth / 2); }, true},
      // Drawing before an image shows where the image does not cover it.
      {"LineUnderAShortImage", [](PictureBuilder& b) { Line(b), Band(b, 0, 4); }, true},
      {"LineUnderAWholeImage", [](PictureBuilder& b) { Line(b), WholeImage(b); }, false},
      {"BandsWithAGap", [](PictureBuilder& b) { Band(b, 0, 2), Band(b, 3, kHeight); }, true},
      {"SmallerImageOverIt", [](PictureBuilder& b) { WholeImage(b), Band(b, 2, 4); }, true},
      {"ScaledOntoTheFrame",
       [](PictureBuilder& b) {
         PictureBuilder::PixMap pm = IndexedPixMap(kWidth / 2, kHeight / 2, 8);
         pm.dstBottom = kHeight;
         pm.dstRight = kWidth;
         b.PixMapRecord(0x98, pm).PackedRows(PatternRows(kHeight / 2, kWidth / 2), false);
       },
       true},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    const Bytes picture = Picture(c);
    const int32_t expected = c.drawing ? pict::PICTURE_IS_DRAWING : SUCCESS;
    EXPECT_EQ(RasterInfoCode(picture), expected);
    // The load decides alike, before a line is delivered.
    const LoadResult load = LoadPicture(picture, MakeInfo(kWidth, kHeight, 8));
    EXPECT_EQ(load.status, expected);
    EXPECT_EQ(load.lines.size(), c.drawing ? 0u : static_cast<size_t>(c.lines));
  }
}

// A frame above v = 0 has a size in QuickDraw's signed coordinates only:
// the raster reading, which takes them unsigned, would refuse it, and the
// picture is read as a drawing of the frame's size.
TEST(PictureKindTest, FrameAboveTheOriginIsADrawing) {
  KernelLeakCheck leaks;
  PictureBuilder b;
  b.Preamble().HeaderV2(-kHeight, 0, 0, kWidth);
  Band(b, -kHeight, 0);
  const Bytes picture = b.EndPic().bytes();
  EXPECT_EQ(RasterInfoCode(picture), pict::PICTURE_IS_DRAWING);
  FileInfo info;
  EXPECT_EQ(InfoOf(picture, Through::kPlugIn, info), SUCCESS);
  EXPECT_EQ(info.width, kWidth);
  EXPECT_EQ(info.height, kHeight);
}

// The pass over the rest of the picture reads what the file holds: a file
// cut inside the image stays the raster reading's, which delivers the rows
// that came and says where the file broke off.
TEST(PictureKindTest, CutInsideTheImageStaysRaster) {
  KernelLeakCheck leaks;
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, kHeight, kWidth);
  Band(b, 0, kHeight);
  Bytes picture = b.bytes();
  picture.resize(picture.size() - 10);
  EXPECT_EQ(RasterInfoCode(picture), SUCCESS);
  const LoadResult load = LoadPicture(picture, MakeInfo(kWidth, kHeight, 8));
  EXPECT_EQ(load.status, ERROR_FILE_READ);
  EXPECT_GT(load.lines.size(), 0u);
}

}  // namespace
}  // namespace pict_test

namespace pict_test {
namespace {

// The kind is decided once for the information and the load that follows
// it (the check reads every row), and never taken for another picture: a
// file rewritten in place with the same size, within the same timestamp
// tick, is checked again.
int32_t InfoOfFile(const std::string& path) {
  FileInfo info;
  std::memset(&info, 0, sizeof info);
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  request.fileInfo = &info;
  request.mode = PICT_MODE_RASTER;
  request.pageNumber = 1;
  const int32_t code = pict::GetRasterInfoForHost(&request).code;
  KernelFileClose(request.fileHandle);
  return code;
}

// A picture of one 8-bit record of 1,100 rows of 1,024 bytes, each row one
// run: more than a megabyte of rows for the check to pass, in a small file.
// `after` follows the record.
Bytes LargeRecordPicture(const std::function<void(PictureBuilder&)>& after) {
  constexpr int kLargeWidth = 1024, kLargeHeight = 1100;
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, kLargeHeight, kLargeWidth);
  PictureBuilder::PixMap pm = IndexedPixMap(kLargeWidth, kLargeHeight, 8);
  b.PixMapRecord(0x98, pm).PackedRows(std::vector<Bytes>(kLargeHeight, Bytes(kLargeWidth, 7)), true);
  after(b);
  return b.EndPic().bytes();
}

TEST(PictureKindTest, DecidedOnceForTheSameFileAndAgainForNewBytes) {
  KernelLeakCheck leaks;
  const std::string large = WriteTempFile("large.pict", LargeRecordPicture([](PictureBuilder&) {}));
  int32_t before = KernelReadCount();
  EXPECT_EQ(InfoOfFile(large), SUCCESS);
  const int32_t checked = KernelReadCount() - before;
  before = KernelReadCount();
  EXPECT_EQ(InfoOfFile(large), SUCCESS);
  EXPECT_LT(KernelReadCount() - before, checked) << "the pass over the rows is made once";

  // A line after the image, or a comment of the same 10 bytes: a drawing or
  // a raster picture, in files of the same size under the same name.
  const Bytes drawing = LargeRecordPicture(Line);
  const Bytes raster = LargeRecordPicture([](PictureBuilder& b) { b.Op(0xA1).U16(100).U16(4).U32(0); });
  ASSERT_EQ(drawing.size(), raster.size());
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(InfoOfFile(WriteTempFile("rewritten.pict", drawing)), pict::PICTURE_IS_DRAWING);
    EXPECT_EQ(InfoOfFile(WriteTempFile("rewritten.pict", raster)), SUCCESS);
    // A memory file registered again: its new bytes may lie where the old
    // ones did.
    const char* name = "/memory/rewritten.pict";
    ASSERT_EQ(KernelRegisterMemoryFile(name, drawing.data(), static_cast<int32_t>(drawing.size())), SUCCESS);
    EXPECT_EQ(InfoOfFile(name), pict::PICTURE_IS_DRAWING);
    ASSERT_EQ(KernelRegisterMemoryFile(name, raster.data(), static_cast<int32_t>(raster.size())), SUCCESS);
    EXPECT_EQ(InfoOfFile(name), SUCCESS);
    KernelRegisterMemoryFile(name, nullptr, 0);
  }
}

}  // namespace
}  // namespace pict_test
