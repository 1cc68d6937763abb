// fltInfo in raster mode: header fields, depth, compression and pages.
#include <gtest/gtest.h>

#include <cstring>

#include "filter/host_requests.h"
#include "pict_read/raster_read.h"
#include "raster_read/raster_read_helpers.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

// `pages` images of 8 bits, each split into `bands` PackBitsRect records.
Bytes PagedPicture(int pages, int bands, int width = 6, int bandRows = 3) {
  PictureBuilder b;
  // The frame is that of one page, however many pages follow: 3 bands of 3 rows give a height of
  // 9.
  const int height = bands * bandRows;
  b.Preamble().HeaderV2(0, 0, height, width);
  for (int p = 0; p < pages; ++p) {
    for (int band = 0; band < bands; ++band) {
      PictureBuilder::PixMap pm = IndexedPixMap(width, height, 8);
      // Source rows end before srcBottom: at 3 rows a band, band 1 covers rows 3 to 5. Every page
      // starts again at srcTop 0.
      pm.srcTop = band * bandRows;
      pm.srcBottom = (band + 1) * bandRows;
      pm.srcRight = width;
      b.PixMapRecord(0x98, pm).PackedRows(PatternRows(bandRows, width, p * 16 + band), false);
    }
  }
  b.EndPic();
  return b.bytes();
}

TEST(RasterInfoTest, StandardHeaderPackBitsRect) {
  // Declared first, so destroyed last, after the result and the other locals of the test.
  KernelLeakCheck leaks;
  const InfoResult r = RasterInfo(PackBits8Picture(5, PatternRows(3, 5)));
  ASSERT_EQ(r.status, SUCCESS);
  EXPECT_EQ(r.info.format, 56);
  EXPECT_EQ(r.info.width, 5);
  EXPECT_EQ(r.info.height, 3);
  EXPECT_EQ(r.info.bitsPerPixel, 8);
  // The size counts rows padded to four bytes: 5 pixels of 8 bits take 8 bytes, and 3 rows make
  // 24.
  EXPECT_EQ(r.info.imageSize, 24);
  EXPECT_STREQ(r.info.compression, "Run Length");
  EXPECT_EQ(r.info.xResolution, 72);
  EXPECT_EQ(r.info.yResolution, 72);
  EXPECT_EQ(r.info.colorOrder, 0);
  EXPECT_EQ(r.info.pageNumber, 1);
  EXPECT_EQ(r.info.pageCount, 0);  // one page: left as it was
}

TEST(RasterInfoTest, ExtendedHeaderResolutionAndSourceRectangle) {
  struct Case {
    uint32_t hRes, vRes;
    int srcTop, srcLeft, srcBottom, srcRight;
    int width, height, xRes, yRes;
  };
  // Resolutions are 16.16 fixed point: 0x00960000 is 150, and 0x00488000 is 72.5, reported as 72.
  // In the second case the source rectangle runs from 10 to 16 down and from 20 to 32 across, so
  // the size is 12 by 6 although the frame is 8 by 4.
  const Case cases[] = {
      {0x00960000, 0x00488000, 0, 0, 0, 0, 8, 4, 150, 72},  // fractions dropped, empty srcRect: picFrame
      {0x00480000, 0x00480000, 10, 20, 16, 32, 12, 6, 72, 72},
  };
  for (const Case& c : cases) {
    PictureBuilder b;
    b.Preamble().HeaderV2Extended(0, 0, 4, 8, c.hRes, c.vRes, c.srcTop, c.srcLeft, c.srcBottom, c.srcRight);
    // The record is placed in the coordinates of the source rectangle,
    // pixel for pixel.
    PictureBuilder::PixMap pm = IndexedPixMap(c.width, c.height, 8);
    pm.dstTop = c.srcTop;
    pm.dstLeft = c.srcLeft;
    pm.dstBottom = c.srcBottom;
    pm.dstRight = c.srcRight;
    b.PixMapRecord(0x98, pm).PackedRows(PatternRows(c.height, c.width), false).EndPic();
    const InfoResult r = RasterInfo(b.bytes());
    ASSERT_EQ(r.status, SUCCESS);
    EXPECT_EQ(r.info.width, c.width);
    EXPECT_EQ(r.info.height, c.height);
    EXPECT_EQ(r.info.xResolution, c.xRes);
    EXPECT_EQ(r.info.yResolution, c.yRes);
  }
}

TEST(RasterInfoTest, UnsignedFrameAndVersionOneKeepsResolution) {
  PictureBuilder b;
  b.Preamble().HeaderV1(0xFFF0, 0xFFE0, 0xFFF4, 0xFFF0);  // 16 wide, 4 high; coordinates above 32767
  b.BitMapRecord(0x90, 2, 0xFFF0, 0xFFE0, 0xFFF4, 0xFFF0).PlainRows(PatternRows(4, 2)).EndPic();
  const std::string path = WriteTempFile("v1.pict", b.bytes());
  FileInfo info;
  std::memset(&info, 0, sizeof info);
  // Values unlike a default such as 72 show whether the call wrote to these fields. The request is
  // built by hand because RasterInfo passes a FileInfo of its own and takes no presets.
  info.xResolution = 123;
  info.yResolution = 456;
  std::strcpy(info.compression, "kept");
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  request.fileInfo = &info;
  request.pageNumber = 1;
  ASSERT_EQ(Filter().info(&request), SUCCESS);
  KernelFileClose(request.fileHandle);
  EXPECT_EQ(info.width, 16);
  EXPECT_EQ(info.height, 4);
  EXPECT_EQ(info.bitsPerPixel, 1);
  EXPECT_EQ(info.xResolution, 123);
  EXPECT_EQ(info.yResolution, 456);
  EXPECT_STREQ(info.compression, "kept");  // BitsRect: not packed
}

TEST(RasterInfoTest, DirectBits16IsReportedAs16) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 10, 10).DirectRecord(0x9A, DirectPixMap(10, 10, 16, 3));
  b.PackedRows(PatternRows(10, 20), false, 2).EndPic();
  const InfoResult r = RasterInfo(b.bytes());
  ASSERT_EQ(r.status, SUCCESS);
  EXPECT_EQ(r.info.bitsPerPixel, 16);
  EXPECT_EQ(r.info.colorOrder, 1);
  // 10 pixels of 2 bytes make rows of 20, already a multiple of four, so 10 rows give 200 with no
  // padding.
  EXPECT_EQ(r.info.imageSize, 200);
  EXPECT_EQ(r.info.pageCount, 0);  // a first record other than PackBitsRect has no pages
}

TEST(RasterInfoTest, PagesAndThePageNumberClamp) {
  KernelLeakCheck leaks;
  struct Case {
    int pages, bands, asked, count, page;
  };
  // Pages are counted, not records: 2 pages of 3 bands hold 6 records and count as 2. A number
  // beyond the last page becomes the last, 5 of 2 giving 2, and 0 or a negative number becomes
  // page 1.
  const Case cases[] = {
      {2, 1, 2, 2, 2}, {2, 1, 5, 2, 2},  {2, 3, 1, 2, 1},     {3, 1, 7, 3, 3},
      {3, 1, 0, 3, 1}, {3, 1, -4, 3, 1}, {12, 2, 12, 12, 12},  // more pages than the first table holds
  };
  for (const Case& c : cases) {
    const InfoResult r = RasterInfo(PagedPicture(c.pages, c.bands), c.asked);
    ASSERT_EQ(r.status, SUCCESS);
    EXPECT_EQ(r.info.pageCount, c.count) << c.pages << " pages of " << c.bands << " bands";
    // The page used comes back both in the request and in the info.
    EXPECT_EQ(r.requestPage, c.page);
    EXPECT_EQ(r.info.pageNumber, c.page);
  }
}

TEST(RasterInfoTest, PadByteBeforeTheNextPage) {
  // Width 5: one-byte counts; the odd row bytes leave an odd end offset.
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 2, 5);
  for (int page = 0; page < 2; ++page) {
    // The first row is a literal run, 0x04 announcing 5 bytes. The second is a repeat: 0xFC is -4
    // as a signed byte, which stands for 5 copies of the 9. Both unpack to the width of 5.
    b.PixMapRecord(0x98, IndexedPixMap(5, 2, 8)).PackedRow({0x04, 1, 2, 3, 4, 5}, false).PackedRow({0xFC, 9}, false);
  }
  b.EndPic();
  EXPECT_EQ(RasterInfo(b.bytes(), 2).info.pageCount, 2);
}

TEST(RasterInfoTest, QuickTimeBeforeTheBitMapIsUnsupportedCompression) {
  KernelLeakCheck leaks;
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 2, 4).Op(0x8200).U32(0).EndPic();
  const std::string path = WriteTempFile("qt.pict", b.bytes());
  FileInfo info{};
  InfoRequest request{};
  request.fileHandle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  request.fileInfo = &info;
  // Asked of the raster reader directly, so the code compared is its own and not the one
  // Filter().info returns.
  EXPECT_EQ(pict::GetRasterInfoForHost(&request).code, ERROR_UNSUPPORTED_COMPRESSION);
  KernelFileClose(request.fileHandle);
}

}  // namespace
}  // namespace pict_test
