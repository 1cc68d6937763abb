// The raster load: palettes, conversions, bands, partial loads, pages, the
// callback's stop, the layouts of other writers, and bad pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filter/host_requests.h"
#include "pict_read/raster_read.h"
#include "raster_read/raster_read_helpers.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

// An 8-bit picture of `bands` PackBitsRect records of `bandRows` rows each,
// with `between` written before every band but the first.
Bytes Banded8(int width, int bands, int bandRows, const std::vector<Bytes>& rows, uint32_t opcode = 0x98,
              void (*between)(PictureBuilder&) = nullptr) {
  PictureBuilder b;
  const int height = bands * bandRows;
  b.Preamble().HeaderV2(0, 0, height, width);
  for (int band = 0; band < bands; ++band) {
    PictureBuilder::PixMap pm = IndexedPixMap(width, height, 8);
    pm.srcTop = band * bandRows;
    pm.srcBottom = (band + 1) * bandRows;
    pm.srcRight = width;
    if (band > 0 && between) between(b);
    b.PixMapRecord(opcode, pm);
    if (opcode == 0x99) b.Region(0, 0, height, width);
    b.PackedRows(std::vector<Bytes>(rows.begin() + band * bandRows, rows.begin() + (band + 1) * bandRows), false);
  }
  b.EndPic();
  return b.bytes();
}

TEST(RasterLoadTest, PackBitsRect8WithItsPalette) {
  KernelLeakCheck leaks;
  const std::vector<Bytes> rows = PatternRows(4, 7);
  const LoadResult r = LoadPicture(PackBits8Picture(7, rows), MakeInfo(7, 4, 8), {.throughFilter = true});
  ASSERT_EQ(r.status, SUCCESS);
  EXPECT_EQ(r.lines, rows);
  EXPECT_EQ(r.flags, (std::vector<int32_t>{7, 3, 3, 11}));
  EXPECT_EQ(r.rows, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(r.colorCount, 256);
  ASSERT_EQ(r.palette.size(), 256u);
  EXPECT_EQ(r.palette[0], 0x0000FFu);  // red 0, green 0, blue 255
  EXPECT_EQ(r.palette[255], 0xFFFF00u);
  EXPECT_EQ(r.colorOrder, 0);
  EXPECT_EQ(r.rowOrder, 1);
}

TEST(RasterLoadTest, OneLinePictureGetsAllFlags) {
  const LoadResult r = LoadPicture(PackBits8Picture(3, PatternRows(1, 3)), MakeInfo(3, 1, 8));
  ASSERT_EQ(r.status, SUCCESS);
  EXPECT_EQ(r.flags, (std::vector<int32_t>{15}));
}

TEST(RasterLoadTest, IndexedDepthsDeliverRowsAsStored) {
  KernelLeakCheck leaks;
  for (int depth : {1, 4, 8}) {
    const int width = 13;
    const int rowBytes = (width * depth + 7) / 8;
    const std::vector<Bytes> rows = PatternRows(3, rowBytes, depth);
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, 3, width).PixMapRecord(0x98, IndexedPixMap(width, 3, depth));
    b.PackedRows(rows, false).EndPic();
    const LoadResult r = LoadPicture(b.bytes(), MakeInfo(width, 3, depth));
    ASSERT_EQ(r.status, SUCCESS) << depth;
    EXPECT_EQ(r.lines, rows) << depth;
    EXPECT_EQ(r.colorCount, 1 << depth);
  }
}

TEST(RasterLoadTest, VersionOneBitsRectGetsWhiteAndBlack) {
  KernelLeakCheck leaks;
  PictureBuilder b;
  b.Preamble().HeaderV1(0, 0, 3, 10).BitMapRecord(0x90, 2, 0, 0, 3, 10).PlainRows(PatternRows(3, 2)).EndPic();
  const LoadResult r = LoadPicture(b.bytes(), MakeInfo(10, 3, 1));
  ASSERT_EQ(r.status, SUCCESS);
  EXPECT_EQ(r.lines, PatternRows(3, 2));
  EXPECT_EQ(r.palette, (std::vector<uint32_t>{0xFFFFFF, 0x000000}));
  EXPECT_EQ(r.colorOrder, 0);
}

TEST(RasterLoadTest, DirectDepthsAreReordered) {
  KernelLeakCheck leaks;
  struct Case {
    int pixelSize, cmpCount, depth;
    Bytes row;       // as packed in the file: planes, or big-endian pixels
    Bytes expected;  // as delivered
  };
  const Case cases[] = {
      {32, 3, 24, {10, 20, 30, 40, 50, 60}, {50, 30, 10, 60, 40, 20}},
      {32, 4, 32, {1, 2, 10, 20, 30, 40, 50, 60}, {50, 30, 10, 1, 60, 40, 20, 2}},
      {16, 3, 16, {0x7C, 0x00, 0x03, 0xE0}, {0x00, 0x7C, 0xE0, 0x03}},
  };
  for (const Case& c : cases) {
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, 1, 2).DirectRecord(0x9A, DirectPixMap(2, 1, c.pixelSize, c.cmpCount));
    b.PackedRows({c.row}, false, c.pixelSize == 16 ? 2 : 1).EndPic();
    const LoadResult r = LoadPicture(b.bytes(), MakeInfo(2, 1, c.depth));
    ASSERT_EQ(r.status, SUCCESS) << c.depth;
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0], c.expected) << c.depth;
    EXPECT_EQ(r.colorCount, 0);
    EXPECT_EQ(r.colorOrder, 1);
  }
}

TEST(RasterLoadTest, BandsRegionsAndPartialLoads) {
  KernelLeakCheck leaks;
  const std::vector<Bytes> rows = PatternRows(30, 9);
  for (uint32_t opcode : {0x98u, 0x99u}) {
    const Bytes picture = Banded8(9, 3, 10, rows, opcode);
    // A read buffer smaller than a band makes refills happen inside rows.
    const LoadResult all = LoadPicture(picture, MakeInfo(9, 30, 8), {.readBufferSize = 13});
    ASSERT_EQ(all.status, SUCCESS);
    EXPECT_EQ(all.lines, rows);
    EXPECT_EQ(all.flags.back(), 11);

    const LoadResult part =
        LoadPicture(picture, MakeInfo(9, 30, 8), {.partialLoad = 1, .firstLine = 12, .lineCount = 5});
    ASSERT_EQ(part.status, SUCCESS);
    EXPECT_EQ(part.rows, (std::vector<int32_t>{12, 13, 14, 15, 16}));
    EXPECT_EQ(part.flags.front(), 3);
    EXPECT_EQ(part.lines, std::vector<Bytes>(rows.begin() + 12, rows.begin() + 17));
  }
}

// The range firstLine .. firstLine + lineCount - 1, cut to the picture: a
// range that starts above the top keeps only its rows inside.
TEST(RasterLoadTest, PartialLoadRangeIsCutToThePicture) {
  KernelLeakCheck leaks;
  struct Case {
    int32_t firstLine, lineCount;
    std::vector<int32_t> rows;
  };
  const Case cases[] = {{-2, 5, {0, 1, 2}}, {8, 10, {8, 9}}, {-3, 2, {}}, {4, 0, {}}};
  const std::vector<Bytes> rows = PatternRows(10, 4);
  for (const Case& c : cases) {
    const LoadResult r = LoadPicture(PackBits8Picture(4, rows), MakeInfo(4, 10, 8),
                                     {.partialLoad = 1, .firstLine = c.firstLine, .lineCount = c.lineCount});
    ASSERT_EQ(r.status, SUCCESS) << c.firstLine << "+" << c.lineCount;
    EXPECT_EQ(r.rows, c.rows) << c.firstLine << "+" << c.lineCount;
    for (size_t i = 0; i < r.rows.size(); ++i) EXPECT_EQ(r.lines[i], rows[r.rows[i]]);
  }
}

// A rectangular mask region that holds the dstRect hides nothing: the bands
// are delivered line by line, past their regions. A region of scan lines may
// hide pixels: the picture is left to the drawing, which clips by it.
TEST(RasterLoadTest, DirectBitsRgnSkipsItsRegion) {
  for (const bool scanLines : {false, true}) {
    SCOPED_TRACE(scanLines ? "region of scan lines" : "rectangular region");
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, 2, 2);
    for (int band = 0; band < 2; ++band) {
      PictureBuilder::PixMap pm = DirectPixMap(2, 2, 32, 3);
      pm.srcTop = band;
      pm.srcBottom = band + 1;
      pm.srcRight = 2;
      b.DirectRecord(0x9B, pm);
      if (scanLines)  // the same rectangle, as its inversion points
        b.U16(28).Rect(0, 0, 2, 2).U16(0).U16(0).U16(2).U16(0x7FFF).U16(2).U16(0).U16(2).U16(0x7FFF).U16(0x7FFF);
      else
        b.U16(10).Rect(0, 0, 2, 2);
      b.PackedRows({{1, 2, 3, 4, 5, 6}}, false);
    }
    b.EndPic();
    const LoadResult r = LoadPicture(b.bytes(), MakeInfo(2, 2, 24));
    if (scanLines) {
      EXPECT_EQ(r.status, pict::PICTURE_IS_DRAWING);
      continue;
    }
    ASSERT_EQ(r.status, SUCCESS);
    EXPECT_EQ(r.lines, (std::vector<Bytes>{{5, 3, 1, 6, 4, 2}, {5, 3, 1, 6, 4, 2}}));
  }
}

// The first record's region is read after the host's palette and orders are
// set, so a region cut short by the end of the file leaves them set.
TEST(RasterLoadTest, RegionCutShortLeavesThePaletteSet) {
  KernelLeakCheck leaks;
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 2, 4).PixMapRecord(0x99, IndexedPixMap(4, 2, 8)).U8(0);  // one byte of its size
  const LoadResult r = LoadPicture(b.bytes(), MakeInfo(4, 2, 8));
  EXPECT_EQ(r.status, ERROR_FILE_READ);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.colorCount, 256);
  EXPECT_EQ(r.rowOrder, 1);
}

TEST(RasterLoadTest, RequestedPageIsNumberedFromZero) {
  KernelLeakCheck leaks;
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 2, 4);
  for (int page = 0; page < 11; ++page)
    b.PixMapRecord(0x98, IndexedPixMap(4, 2, 8)).PackedRows(PatternRows(2, 4, page * 50), false);
  b.EndPic();
  for (int asked : {2, 11, 40}) {
    const LoadResult r = LoadPicture(b.bytes(), MakeInfo(4, 2, 8, 11), {.pageNumber = asked});
    ASSERT_EQ(r.status, SUCCESS);
    const int page = asked > 11 ? 11 : asked;
    EXPECT_EQ(r.pageNumber, page);
    EXPECT_EQ(r.lines, PatternRows(2, 4, (page - 1) * 50));
    EXPECT_EQ(r.rows, (std::vector<int32_t>{0, 1}));
  }
}

TEST(RasterLoadTest, EndOfPictureBeforeTheHeightIsSuccess) {
  const std::vector<Bytes> rows = PatternRows(20, 5);
  const LoadResult r = LoadPicture(Banded8(5, 2, 10, rows), MakeInfo(5, 30, 8));
  ASSERT_EQ(r.status, SUCCESS);
  EXPECT_EQ(r.lines.size(), 20u);
  for (int32_t flags : r.flags) EXPECT_EQ(flags & 8, 0);
}

// A polygon drawn between the bands of an image shows over it: the raster
// load leaves the picture to the drawing reader before any line, and the
// filter renders it whole.
TEST(RasterLoadTest, PolygonDrawnBetweenBandsMakesADrawing) {
  KernelLeakCheck leaks;
  const std::vector<Bytes> rows = PatternRows(20, 5);
  const Bytes picture = Banded8(5, 2, 10, rows, 0x98, [](PictureBuilder& b) {
    b.Op(0x71).U16(18).Rect(0, 0, 4, 4).Point(0, 0).Point(4, 4);  // paintPoly, two points
  });
  const LoadResult raster = LoadPicture(picture, MakeInfo(5, 20, 8));
  EXPECT_EQ(raster.status, pict::PICTURE_IS_DRAWING);
  EXPECT_TRUE(raster.lines.empty());
  const LoadResult rendered = LoadPicture(picture, MakeInfo(5, 20, 24), {.throughFilter = true});
  ASSERT_EQ(rendered.status, SUCCESS);
  EXPECT_EQ(rendered.rows.size(), 20u);
}

TEST(RasterLoadTest, CallbackResultStopsTheLoad) {
  KernelLeakCheck leaks;
  const LoadResult r =
      LoadPicture(Banded8(5, 3, 10, PatternRows(30, 5)), MakeInfo(5, 30, 8), {.stopAtRow = 5, .stopResult = -99});
  EXPECT_EQ(r.status, -99);
  EXPECT_EQ(r.rows.size(), 6u);
}

TEST(RasterLoadTest, ColourTableOfMoreThan256EntriesIsReadPast) {
  KernelLeakCheck leaks;
  PictureBuilder::PixMap pm = IndexedPixMap(4, 2, 8);
  pm.palette.assign(300, 0x112233);
  pm.palette[255] = 0xABCDEF;
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 2, 4).PixMapRecord(0x98, pm).PackedRows(PatternRows(2, 4), false).EndPic();
  const LoadResult r = LoadPicture(b.bytes(), MakeInfo(4, 2, 8));
  ASSERT_EQ(r.status, SUCCESS);
  EXPECT_EQ(r.lines, PatternRows(2, 4));
  EXPECT_EQ(r.colorCount, 256);
  EXPECT_EQ(r.palette[255], 0xABCDEFu);
}

// A device's table (ctFlags bit 15) holds its colours in pixel-value order
// whatever its value fields say; any other table places each colour at its
// value field, values above 255 standing for no pixel and values left out
// black.
TEST(RasterLoadTest, ColourTableEntriesTakeTheirPlaceAsQuickDrawDoes) {
  const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x777777};
  struct Case {
    const char* name;
    int ctFlags;
    std::vector<int> values;
    std::vector<uint32_t> palette;
  } cases[] = {
      {"DeviceTableInOrder", 0x8000, {7, 7, 0, 300}, colours},
      {"ValuesOutOfOrder", 0, {3, 1, 0, 2}, {0x0000FF, 0x00FF00, 0x777777, 0xFF0000}},
      {"ValueBeyondTheBitMap", 0, {0, 1, 256, 2}, {0xFF0000, 0x00FF00, 0x777777}},
      {"ValueLeftOut", 0, {0, 1, 4, 2}, {0xFF0000, 0x00FF00, 0x777777, 0x000000, 0x0000FF}},
      {"SameValueTwice", 0, {1, 0, 1, 2}, {0x00FF00, 0x0000FF, 0x777777}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    PictureBuilder::PixMap pm = IndexedPixMap(8, 2, 8);
    pm.palette = colours;
    pm.ctFlags = c.ctFlags;
    pm.values = c.values;
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, 2, 8).PixMapRecord(0x98, pm).PackedRows(PatternRows(2, 8), false).EndPic();
    const LoadResult r = LoadPicture(b.bytes(), MakeInfo(8, 2, 8));
    ASSERT_EQ(r.status, SUCCESS);
    EXPECT_EQ(r.lines, PatternRows(2, 8));
    EXPECT_EQ(r.palette, c.palette);
  }
  // ctSize -1: a table of no entries, and the picture keeps the default
  // grey ramp.
  KernelLeakCheck leaks;
  PictureBuilder::PixMap pm = IndexedPixMap(8, 2, 8);
  pm.palette.clear();
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 2, 8).PixMapRecord(0x98, pm).PackedRows(PatternRows(2, 8), false).EndPic();
  const LoadResult r = LoadPicture(b.bytes(), MakeInfo(8, 2, 8));
  ASSERT_EQ(r.status, SUCCESS);
  EXPECT_EQ(r.lines, PatternRows(2, 8));
  ASSERT_EQ(r.palette.size(), 256u);
  EXPECT_EQ(r.palette[0x80], 0x808080u);
}

TEST(RasterLoadTest, CountBeyondTheDecodeBufferIsCutNotOverrun) {
  KernelLeakCheck leaks;
  // 24 bits, width 700: two-byte counts accepted up to 4200, decode buffer
  // 4000 bytes. A row of 4100 packed bytes: a run filling the row, then
  // filler that only the cut drops.
  Bytes packed = {0x81, 0x40, 0x81, 0x40};  // runs of 128
  while (packed.size() < 4100) packed.push_back(0x00), packed.push_back(0x77);
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 2, 700).DirectRecord(0x9A, DirectPixMap(700, 2, 32, 3));
  b.PackedRow(packed, true).PackedRows({Bytes(2100, 0x20)}, true).EndPic();
  const LoadResult r = LoadPicture(b.bytes(), MakeInfo(700, 2, 24));
  ASSERT_EQ(r.status, SUCCESS);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[1], Bytes(2100, 0x20));  // the second row still found its count
}

// Rows laid out as other writers do: the standard reading of these is not
// consistent, the alternative is, and the pixels come out right.
TEST(RasterLoadTest, RowLayoutsOfOtherWriters) {
  KernelLeakCheck leaks;
  struct Case {
    const char* name;
    uint32_t opcode;
    int width, depth;
    bool twoByteCounts;  // as written
    bool unpackedRows;
    int padding;  // unpacked rows: bytes after each row, counted in the record's rowBytes
  };
  const Case cases[] = {
      {"TwoByteCountsAbove200", 0x98, 220, 8, true, false, 0},
      {"OneByteCountsBy3xWidth", 0x9A, 70, 24, false, false, 0},
      {"NarrowRowsUnpacked", 0x98, 5, 8, false, true, 0},
      {"NarrowRowsUnpackedAndPadded", 0x98, 5, 8, false, true, 1},
      {"NarrowRowsUnpacked1Bit", 0x98, 7, 1, false, true, 1},
      {"BitsRectRowsPaddedToRowBytes", 0x90, 9, 8, false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int height = 6;
    const int rowBytes = c.depth == 24 ? 3 * c.width : (c.width * c.depth + 7) / 8;
    std::vector<Bytes> rows = PatternRows(height, rowBytes);
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, height, c.width);
    if (c.depth == 24) {
      b.DirectRecord(c.opcode, DirectPixMap(c.width, height, 32, 3));
    } else {
      PictureBuilder::PixMap pm = IndexedPixMap(c.width, height, c.depth);
      if (c.unpackedRows) pm.rowBytes = rowBytes + c.padding;
      b.PixMapRecord(c.opcode, pm);
    }
    for (const Bytes& row : rows) {
      if (!c.unpackedRows) {
        b.PackedRows({row}, c.twoByteCounts);
        continue;
      }
      b.Raw(row);
      for (int i = 0; i < c.padding; ++i) b.U8(0xCC);
    }
    b.EndPic();
    const LoadResult r = LoadPicture(b.bytes(), MakeInfo(c.width, height, c.depth));
    EXPECT_EQ(r.status, SUCCESS);
    if (r.lines.size() != static_cast<size_t>(height)) {
      ADD_FAILURE() << r.lines.size() << " lines";
      continue;
    }
    if (c.depth != 24) {
      EXPECT_EQ(r.lines, rows);
    } else {
      EXPECT_EQ(r.lines[3][2], rows[3][0]);            // red plane's first byte: third byte of the first pixel
      EXPECT_EQ(r.lines[3][0], rows[3][2 * c.width]);  // blue plane's first byte
    }
  }
}

TEST(RasterLoadTest, StandardLayoutWinsWhenConsistent) {
  // Width 220 written with one-byte counts, as the standard rule says.
  const std::vector<Bytes> rows = PatternRows(5, 220);
  const LoadResult r = LoadPicture(PackBits8Picture(220, rows), MakeInfo(220, 5, 8));
  ASSERT_EQ(r.status, SUCCESS);
  EXPECT_EQ(r.lines, rows);
}

// A host that claims lines wider than the picture's rows: at width 300 the
// standard reading takes two-byte counts, which would resynchronise through
// the whole file; the rows' own one-byte counts are found instead, and the
// lines hold each row and zeros after it.
TEST(RasterLoadTest, HostWidthBeyondTheRowsFindsTheirCounts) {
  KernelLeakCheck leaks;
  const std::vector<Bytes> rows = PatternRows(6, 6);
  const LoadResult r = LoadPicture(Banded8(6, 2, 3, rows), MakeInfo(300, 6, 8));
  ASSERT_EQ(r.status, SUCCESS);
  ASSERT_EQ(r.lines.size(), 6u);
  for (size_t i = 0; i < rows.size(); ++i) {
    Bytes expected = rows[i];
    expected.resize(300, 0);
    EXPECT_EQ(r.lines[i], expected);
  }
}

// Bad pictures: each changes one thing of a good one.
struct BadCase {
  const char* name;
  std::function<void(Bytes&, FileInfo&, LoadOptions&)> change;
  int32_t expected;
};

class BadPictureTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadPictureTest, FailsCleanly) {
  KernelLeakCheck leaks;
  Bytes picture = Banded8(6, 2, 3, PatternRows(6, 6));
  FileInfo info = MakeInfo(6, 6, 8);
  LoadOptions options;
  ASSERT_EQ(LoadPicture(picture, info, options).status, SUCCESS);
  GetParam().change(picture, info, options);
  const LoadResult r = LoadPicture(picture, info, options);
  EXPECT_EQ(r.status, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BadPictureTest,
    testing::Values(
        BadCase{"HostDepth2", [](Bytes&, FileInfo&, LoadOptions& o) { o.bitmapBitsPerPixel = 2; },
                ERROR_BITS_PER_PIXEL},
        BadCase{"FormatNot56", [](Bytes&, FileInfo& i, LoadOptions&) { i.format = 55; }, ERROR_INVALID_REQUEST},
        BadCase{"PictureDepth2",
                [](Bytes&, FileInfo& i, LoadOptions& o) {
                  i.bitsPerPixel = 2;
                  o.bitmapBitsPerPixel = 8;
                },
                ERROR_INVALID_REQUEST},
        BadCase{"WidthZero", [](Bytes&, FileInfo& i, LoadOptions&) { i.width = 0; }, ERROR_INVALID_REQUEST},
        BadCase{"WidthTooLargeToServe", [](Bytes&, FileInfo& i, LoadOptions&) { i.width = 0x7FFFFFF0; },
                ERROR_NO_MEMORY},
        BadCase{"NoBitMap",
                [](Bytes& p, FileInfo&, LoadOptions&) {
                  p.erase(p.begin() + 552, p.end());
                  p.push_back(0);
                  p.push_back(0xFF);
                },
                pict::END_OF_PICTURE},
        BadCase{"TruncatedInTheColourTable",
                [](Bytes& p, FileInfo&, LoadOptions&) { p.erase(p.begin() + 700, p.end()); }, ERROR_FILE_READ},
        BadCase{"TruncatedInTheRows", [](Bytes& p, FileInfo&, LoadOptions&) { p.erase(p.end() - 12, p.end()); },
                ERROR_FILE_READ}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(RasterLoadTest, TruncatedAtAnyOffsetFailsCleanly) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 4, 6).ClipRect(0, 0, 4, 6);
  PictureBuilder::PixMap pm = IndexedPixMap(6, 4, 8);
  pm.srcBottom = 2;
  pm.srcRight = 6;
  b.PixMapRecord(0x99, pm).Region(0, 0, 2, 6).PackedRows(PatternRows(2, 6), false);
  pm.srcTop = 2;
  pm.srcBottom = 4;
  b.PixMapRecord(0x98, pm).PackedRows(PatternRows(2, 6, 9), false).EndPic();
  const Bytes whole = b.bytes();
  ASSERT_EQ(LoadPicture(whole, MakeInfo(6, 4, 8)).lines.size(), 4u);
  for (size_t size = 0; size < whole.size(); ++size) {
    KernelLeakCheck leaks;
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    FileInfo info{};
    InfoRequest request{};
    const std::string path = WriteTempFile("cut.pict", cut);
    request.fileHandle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
    request.fileInfo = &info;
    const int32_t infoStatus = pict::GetRasterInfoForHost(&request).code;
    KernelFileClose(request.fileHandle);
    EXPECT_TRUE(infoStatus == SUCCESS || infoStatus == ERROR_FILE_READ) << size << ": " << infoStatus;
    const LoadResult r = LoadPicture(cut, MakeInfo(6, 4, 8));
    // A cut in the rows delivers the rows before it; a cut right after a
    // whole record is the picture's end.
    EXPECT_TRUE(r.status == ERROR_FILE_READ || (r.status == SUCCESS && r.lines.size() >= 2))
        << size << ": " << r.status;
    EXPECT_LE(r.lines.size(), 4u);
  }
}

}  // namespace
}  // namespace pict_test
