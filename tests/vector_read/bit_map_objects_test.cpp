// Bit-map records of a drawing read in vector mode through the real plug-in
// and vector library: each is an image object at its destination rectangle
// with the pixels of its srcRect, at every depth and row layout, clipped to
// the mask region of the Rgn forms; the row layouts of other writers read
// as the raster reading reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/other_writers.h"
#include "support/picture_builder.h"
#include "support/test_host.h"
#include "vector_read/vector_read_helpers.h"

namespace pict_test {
namespace {

struct Images {
  std::vector<VectorObjectRef> refs;
};

int32_t CollectObjects(VectorHandle* drawing, VectorLayerRef layer, void* user) {
  return Qx_VecEnumObjectsInLayer(
      drawing, layer,
      [](VectorHandle*, VectorObjectRef object, void* images) -> int32_t {
        static_cast<Images*>(images)->refs.push_back(object);
        return SUCCESS;
      },
      user, 0);
}

struct ImageCase {
  const char* name;
  Bytes picture;
  int width, height, bitsPerPixel;
  Point2 corner1, corner2;        // the destination: top-left, bottom-right in drawing units
  std::vector<Bytes> rows;        // the image's rows, each rowBytes long
  std::vector<COLORREF> palette;  // empty: none expected
  int mode = VECTOR_IMAGE_COPY;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class BitMapObjectTest : public testing::TestWithParam<ImageCase> {};

// Reads the picture in vector mode into a drawing of the real library,
// which the caller frees.
int32_t LoadDrawing(const Bytes& picture, VectorHandle* drawing) {
  OpenPicture file(picture);
  EXPECT_EQ(Qx_VecInit(drawing), SUCCESS);
  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  const std::string name = file.name();
  request.fileName = name.c_str();
  request.mode = PICT_MODE_VECTOR;
  request.vector = drawing;
  return Filter().load(&request);
}

TEST_P(BitMapObjectTest, IsAnImageOfItsPixelsAtItsDestination) {
  const ImageCase& c = GetParam();
  KernelLeakCheck leaks;
  const int32_t library = Qx_VecLiveAllocationCount();
  {
    VectorHandle drawing{};
    ASSERT_EQ(LoadDrawing(c.picture, &drawing), SUCCESS);
    Images images;
    ASSERT_EQ(Qx_VecEnumLayers(&drawing, CollectObjects, &images), SUCCESS);
    ASSERT_EQ(images.refs.size(), 1u);
    VectorAnyObject any;
    std::memset(&any, 0, sizeof any);
    ASSERT_EQ(Qx_VecGetObject(&drawing, images.refs[0], VECTOR_IMAGE, &any), SUCCESS);
    const VectorImageObject& image = any.image;
    EXPECT_EQ(image.header.type, VECTOR_IMAGE);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(XY(image.corner1), c.corner1);
    EXPECT_EQ(XY(image.corner2), c.corner2);
    EXPECT_EQ(image.mode, c.mode);
    ASSERT_EQ(image.height, static_cast<int>(c.rows.size()));
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* row = image.pixels + y * image.rowBytes;
      EXPECT_EQ(Bytes(row, row + c.rows[y].size()), c.rows[y]) << "row " << y;
    }
    EXPECT_EQ(std::vector<COLORREF>(image.palette, image.palette + image.paletteCount), c.palette);
    EXPECT_EQ(Qx_VecFreeObject(VECTOR_IMAGE, &any), SUCCESS);
    EXPECT_EQ(Qx_VecFree(&drawing), SUCCESS);
  }
  EXPECT_EQ(Qx_VecLiveAllocationCount(), library);
}

PictureBuilder::PixMap Indexed(int width, int height, int depth, int rowBytes, std::vector<uint32_t> palette) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = rowBytes;
  pm.bottom = height;
  pm.right = width;
  pm.pixelSize = depth;
  pm.palette = std::move(palette);
  return pm;
}

PictureBuilder::PixMap Direct(int width, int height, int depth, int rowBytes, int packType, int cmpCount) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = rowBytes;
  pm.bottom = height;
  pm.right = width;
  pm.packType = packType;
  pm.pixelType = 16;
  pm.pixelSize = depth;
  pm.cmpCount = cmpCount;
  pm.cmpSize = depth == 16 ? 5 : 8;
  return pm;
}

std::vector<ImageCase> Cases() {
  std::vector<ImageCase> cases;
  {  // A plain bit map of version 1 at (20, 10)-(22, 19): the port's colours, 1 bit.
    PictureBuilder p = VectorPicture(1);
    p.BitMapRecord(0x90, 2, 20, 10, 22, 19).PlainRows({{0xA5, 0x80}, {0x5A, 0x00}}).EndPic();
    cases.push_back({"Version1BitsRect",
                     p.bytes(),
                     9,
                     2,
                     1,
                     {10, -20},
                     {19, -22},
                     {{0xA5, 0x80}, {0x5A, 0x00}},
                     {RGB(255, 255, 255), RGB(0, 0, 0)}});
  }
  {  // 4-bit indexes, packed, placed at (0, 0)-(20, 40), twice the size.
    PictureBuilder p = VectorPicture(2);
    PictureBuilder::PixMap pm = Indexed(20, 2, 4, 10, {0xFF0000, 0x00FF00, 0x0000FF});
    pm.dstBottom = 4;
    pm.dstRight = 40;
    Bytes top(10, 0x01), bottom(10, 0x22);
    p.PixMapRecord(0x98, pm).PackedRows({top, bottom}, false).EndPic();
    Bytes indexes0, indexes1;
    for (int x = 0; x < 20; ++x) {
      indexes0.push_back(x % 2);
      indexes1.push_back(2);
    }
    cases.push_back({"PackBits4Bit",
                     p.bytes(),
                     20,
                     2,
                     8,
                     {0, 0},
                     {40, -4},
                     {indexes0, indexes1},
                     {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}});
  }
  {  // 2-bit indexes, unpacked (rowBytes below 8), cut to the srcRect's second and third pixels.
    PictureBuilder p = VectorPicture(2);
    PictureBuilder::PixMap pm = Indexed(4, 1, 2, 2, {0x000000, 0x111111, 0x222222, 0x333333});
    pm.srcTop = 0;
    pm.srcLeft = 1;
    pm.srcBottom = 1;
    pm.srcRight = 3;
    pm.dstBottom = 1;
    pm.dstLeft = 1;
    pm.dstRight = 3;
    p.PixMapRecord(0x98, pm).PlainRows({{0x1B, 0x00}}).EndPic();  // 0, 1, 2, 3
    cases.push_back({"TwoBitCutToItsSrcRect",
                     p.bytes(),
                     2,
                     1,
                     8,
                     {1, 0},
                     {3, -1},
                     {{1, 2}},
                     {RGB(0, 0, 0), RGB(0x11, 0x11, 0x11), RGB(0x22, 0x22, 0x22), RGB(0x33, 0x33, 0x33)}});
  }
  {  // Colour tables: a device's (ctFlags bit 15) in order whatever its value fields; another by its value fields.
    for (const int ctFlags : {0x8000, 0}) {
      PictureBuilder p = VectorPicture(2);
      PictureBuilder::PixMap pm = Indexed(2, 1, 8, 2, {0xFF0000, 0x00FF00, 0x0000FF});
      pm.ctFlags = ctFlags;
      pm.values = {2, 0, 1};
      p.PixMapRecord(0x98, pm).PlainRows({{0, 2}}).EndPic();
      cases.push_back({ctFlags ? "DeviceColourTable" : "ColourTableByValues",
                       p.bytes(),
                       2,
                       1,
                       8,
                       {0, 0},
                       {2, -1},
                       {{0, 2}},
                       ctFlags ? std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}
                               : std::vector<COLORREF>{RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 0)}});
    }
  }
  {  // 16-bit pixels, PackBits of 2-byte items: red 0x7C00 and blue 0x001F.
    PictureBuilder p = VectorPicture(2);
    PictureBuilder::PixMap pm = Direct(4, 1, 16, 8, 0, 3);
    Bytes row = {0x7C, 0x00, 0x7C, 0x00, 0x00, 0x1F, 0x00, 0x1F};
    p.DirectRecord(0x9A, pm).PackedRows({row}, false, 2).EndPic();
    const Bytes red = {0, 0, 255, 0}, blue = {255, 0, 0, 0};
    Bytes expected;
    for (const Bytes* b : {&red, &red, &blue, &blue}) expected.insert(expected.end(), b->begin(), b->end());
    cases.push_back({"Direct16", p.bytes(), 4, 1, 32, {0, 0}, {4, -1}, {expected}, {}});
  }
  {  // 32-bit pixels as packed planes of red, green, blue; DirectBitsRgn's region passed over; srcOr is
     // copied at this depth.
    PictureBuilder p = VectorPicture(2);
    PictureBuilder::PixMap pm = Direct(3, 2, 32, 12, 4, 3);
    pm.mode = 1;
    p.DirectRecord(0x9B, pm).U16(10).Rect(0, 0, 2, 3);
    p.PackedRows({{10, 20, 30, 40, 50, 60, 70, 80, 90}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, false).EndPic();
    cases.push_back({"Direct32PlanesWithRegion",
                     p.bytes(),
                     3,
                     2,
                     32,
                     {0, 0},
                     {3, -2},
                     {{70, 40, 10, 0, 80, 50, 20, 0, 90, 60, 30, 0}, {7, 4, 1, 0, 8, 5, 2, 0, 9, 6, 3, 0}},
                     {}});
  }
  {  // 32-bit pixels one a row (rows under 8 bytes): plain as in memory, as QuickDraw stores them, or packed planes.
    for (const bool packed : {false, true}) {
      PictureBuilder p = VectorPicture(2);
      p.DirectRecord(0x9A, Direct(1, 2, 32, 4, 0, 3));
      if (packed) {
        p.PackedRows({{10, 20, 30}, {40, 50, 60}}, false);
      } else {
        p.PlainRows({{0, 10, 20, 30}, {0, 40, 50, 60}});
      }
      p.EndPic();
      cases.push_back({packed ? "Direct32NarrowPacked" : "Direct32NarrowAsInMemory",
                       p.bytes(),
                       1,
                       2,
                       32,
                       {0, 0},
                       {1, -2},
                       {{30, 20, 10, 0}, {60, 50, 40, 0}},
                       {}});
    }
  }
  {  // A 1-bit pixel map laid over the drawing in srcOr, and one in transparent.
    for (const int mode : {1, 36}) {
      PictureBuilder p = VectorPicture(2);
      PictureBuilder::PixMap pm = Indexed(8, 1, 1, 2, {0xFFFFFF, 0x000000});
      pm.mode = mode;
      p.PixMapRecord(0x98, pm).PlainRows({{0xF0, 0x00}}).EndPic();
      cases.push_back({mode == 1 ? "OneBitSrcOr" : "OneBitTransparent",
                       p.bytes(),
                       8,
                       1,
                       1,
                       {0, 0},
                       {8, -1},
                       {{0xF0}},
                       {RGB(255, 255, 255), RGB(0, 0, 0)},
                       mode == 1 ? VECTOR_IMAGE_OR : VECTOR_IMAGE_TRANSPARENT});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Records, BitMapObjectTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ImageCase>& info) { return info.param.name; });

// The mask region of the Rgn forms is the image's clip, in drawing units.
struct Clip {
  double x1, y1, x2, y2;
  bool operator==(const Clip&) const = default;
};
void PrintTo(const Clip& c, std::ostream* os) {
  *os << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
}

// The load's status and, for each image object, its clip.
struct Loaded {
  int32_t status = 0;
  std::vector<std::vector<Clip>> clips;
};
Loaded LoadClips(const Bytes& picture) {
  Loaded loaded;
  VectorHandle drawing{};
  loaded.status = LoadDrawing(picture, &drawing);
  if (loaded.status != SUCCESS) {
    (void)Qx_VecFree(&drawing);  // a failed load may have released it already
    return loaded;
  }
  Images images;
  EXPECT_EQ(Qx_VecEnumLayers(&drawing, CollectObjects, &images), SUCCESS);
  for (VectorObjectRef ref : images.refs) {
    VectorAnyObject any;
    std::memset(&any, 0, sizeof any);
    EXPECT_EQ(Qx_VecGetObject(&drawing, ref, VECTOR_IMAGE, &any), SUCCESS);
    std::vector<Clip> clip;
    for (int32_t i = 0; i < any.image.clipCount; ++i) {
      const VectorClipRect& r = any.image.clip[i];
      clip.push_back({r.x1, r.y1, r.x2, r.y2});
    }
    loaded.clips.push_back(clip);
    EXPECT_EQ(Qx_VecFreeObject(VECTOR_IMAGE, &any), SUCCESS);
  }
  EXPECT_EQ(Qx_VecFree(&drawing), SUCCESS);
  return loaded;
}

// An 8 x 8 PackBitsRgn at (20, 10)-(28, 18) with the mask `region` writes.
template <typename Region>
Bytes MaskedPicture(Region&& region, int opcode = 0x99) {
  PictureBuilder p = VectorPicture(2);
  PictureBuilder::PixMap pm = Indexed(8, 8, 8, 8, {0xFF0000});
  pm.dstTop = 20;
  pm.dstLeft = 10;
  pm.dstBottom = 28;
  pm.dstRight = 18;
  p.PixMapRecord(opcode, pm);
  region(p);
  if (opcode == 0x99) {
    p.PackedRows(std::vector<Bytes>(8, Bytes(8, 0)), false);
  } else {
    p.PlainRows(std::vector<Bytes>(8, Bytes(8, 0)));
  }
  p.EndPic();
  return p.bytes();
}

// The picture, cut short in the middle of its region (size 10, (22, 12)-(26, 16)).
Bytes CutInsideTheRegion(const Bytes& picture) {
  const Bytes region = {0, 10, 0, 22, 0, 12, 0, 26, 0, 16};
  const auto at = std::search(picture.begin(), picture.end(), region.begin(), region.end());
  EXPECT_NE(at, picture.end());
  return Bytes(picture.begin(), at + 6);
}

TEST(BitMapMask, TheRegionIsTheImagesClip) {
  const Bytes inside = MaskedPicture([](PictureBuilder& p) { p.Region(22, 12, 26, 16); });
  struct Case {
    const char* name;
    Bytes picture;
    std::vector<std::vector<Clip>> clips;  // per image; an empty clip: drawn whole
    int32_t status = SUCCESS;
  } cases[] = {
      {"AnLOfTwoBands",  // the top half of the image, and the left half of the bottom half
       MaskedPicture([](PictureBuilder& p) {
         p.Region(20, 10, 28, 18, {{20, 10, 18}, {24, 14, 18}, {28, 10, 14}});
       }),
       {{{10, -20, 18, -24}, {10, -24, 14, -28}}}},
      {"TwoRectanglesApartOnBitsRgn",
       MaskedPicture(
           [](PictureBuilder& p) {
             p.Region(20, 10, 28, 18, {{20, 10, 12, 16, 18}, {28, 10, 12, 16, 18}});
           },
           0x91),
       {{{10, -20, 12, -28}, {16, -20, 18, -28}}}},
      {"ARectangleInsideTheDestination", inside, {{{12, -22, 16, -26}}}},
      {"ARectangleHoldingTheDestinationMasksNothing",
       MaskedPicture([](PictureBuilder& p) { p.Region(0, 0, 200, 300); }),
       {{}}},
      {"ARectangleOfNoAreaShowsNothing", MaskedPicture([](PictureBuilder& p) { p.Region(22, 12, 22, 16); }), {}},
      {"ScanLinesOfNoAreaShowNothing",
       MaskedPicture([](PictureBuilder& p) {
         p.Region(20, 10, 28, 18, {{20, 10, 10}});
       }),
       {}},
      // A region that cannot be one, or that the file does not hold, is a read error.
      {"SizeBelowTen", MaskedPicture([](PictureBuilder& p) { p.U16(8).Rect(22, 12, 26, 16); }), {}, ERROR_FILE_READ},
      {"SizeOfNothing", MaskedPicture([](PictureBuilder& p) { p.U16(0); }), {}, ERROR_FILE_READ},
      {"SizePastTheFile",
       MaskedPicture([](PictureBuilder& p) { p.U16(0x7000).Rect(22, 12, 26, 16); }),
       {},
       ERROR_FILE_READ},
      {"CutInsideTheRegion", CutInsideTheRegion(inside), {}, ERROR_FILE_READ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    const int32_t library = Qx_VecLiveAllocationCount();
    const Loaded loaded = LoadClips(c.picture);
    EXPECT_EQ(loaded.status, c.status);
    EXPECT_EQ(loaded.clips, c.clips);
    EXPECT_EQ(Qx_VecLiveAllocationCount(), library);
  }
}

// ---- Rows of other writers' layouts ----

// The image object of a drawing that holds one bit map, as red, green, blue
// per pixel (indexes through its palette); empty when the load fails or
// there is no single image.
struct ImagePixels {
  int32_t status = 0;
  int width = 0, height = 0;
  Bytes rgb;
};
ImagePixels LoadImagePixels(const Bytes& picture) {
  ImagePixels out;
  VectorHandle drawing{};
  out.status = LoadDrawing(picture, &drawing);
  if (out.status != SUCCESS) {
    (void)Qx_VecFree(&drawing);
    return out;
  }
  Images images;
  EXPECT_EQ(Qx_VecEnumLayers(&drawing, CollectObjects, &images), SUCCESS);
  for (VectorObjectRef ref : images.refs) {
    VectorAnyObject any;
    std::memset(&any, 0, sizeof any);
    if (Qx_VecGetObject(&drawing, ref, VECTOR_IMAGE, &any) != SUCCESS || any.image.header.type != VECTOR_IMAGE)
      continue;
    const VectorImageObject& image = any.image;
    out.width = image.width;
    out.height = image.height;
    for (int y = 0; y < image.height; ++y) {
      const uint8_t* row = image.pixels + y * image.rowBytes;
      for (int x = 0; x < image.width; ++x) {
        COLORREF c = 0;
        if (image.bitsPerPixel == 32) {
          c = RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        } else {
          const int index = image.bitsPerPixel == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
          c = index < image.paletteCount ? image.palette[index] : 0;
        }
        out.rgb.insert(out.rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
      }
    }
    EXPECT_EQ(Qx_VecFreeObject(VECTOR_IMAGE, &any), SUCCESS);
  }
  EXPECT_EQ(Qx_VecFree(&drawing), SUCCESS);
  return out;
}

// The picture with a line drawn after its bit map (before OpEndPic): a
// drawing, whose bit map is read by the drawing reader.
Bytes WithALineAfter(Bytes picture) {
  EXPECT_GE(picture.size(), 2u);
  EXPECT_EQ(picture[picture.size() - 2], 0x00);
  EXPECT_EQ(picture.back(), 0xFF);
  const Bytes line = {0x00, 0x20, 0, 0, 0, 0, 0, 1, 0, 1};
  picture.insert(picture.end() - 2, line.begin(), line.end());
  return picture;
}

// The source image's red, green and blue, alpha dropped: an image object
// has none.
Bytes SourceRgb(const SourceImage& source) {
  Bytes rgb;
  const size_t step = static_cast<size_t>(source.channels);
  for (size_t i = 0; i + step <= source.pixels.size(); i += step)
    rgb.insert(rgb.end(), source.pixels.begin() + static_cast<std::ptrdiff_t>(i),
               source.pixels.begin() + static_cast<std::ptrdiff_t>(i) + 3);
  return rgb;
}

// The fixtures of tests/data/other_writers/ (ImageMagick, GraphicsMagick and
// ppmtopict rows with two-byte counts where the standard reading takes one),
// which the raster reading decodes to their source pixels, decode to the
// same pixels when a line after the bit map makes them drawings.
TEST(OtherWritersInADrawing, BitMapsDecodeToTheirSourcePixels) {
  const std::string data = OtherWritersData();
  const std::pair<const char*, const char*> fixtures[] = {
      {"imagemagick_8bit_201x6.pict", "source_201x6.ppm"},
      {"graphicsmagick_8bit_201x6.pict", "source_201x6.ppm"},
      {"ppmtopict_8bit_205x6.pict", "source_205x6.ppm"},
      {"imagemagick_32bit_51x6.pict", "source_51x6.ppm"},
      {"imagemagick_32bit_alpha_51x6.pict", "source_51x6_alpha.pam"},
      {"graphicsmagick_32bit_alpha_51x6.pict", "source_51x6_alpha.pam"},
  };
  for (const auto& [picture, source] : fixtures) {
    SCOPED_TRACE(picture);
    KernelLeakCheck leaks;
    const Bytes bytes = ReadFileBytes(data + picture);
    ASSERT_FALSE(bytes.empty());
    const SourceImage expected = ReadSourceImage(data + source);
    const ImagePixels image = LoadImagePixels(WithALineAfter(bytes));
    EXPECT_EQ(image.status, SUCCESS);
    EXPECT_EQ(image.width, expected.width);
    EXPECT_EQ(image.height, expected.height);
    EXPECT_TRUE(image.rgb == SourceRgb(expected)) << "the image's pixels differ from the source's";
  }
}

// Rows in the layouts that other writers use, built here: each bit map lies
// inside a larger frame with a line after it, and its image holds exactly
// the pixels written.
TEST(OtherWritersInADrawing, EveryLayoutThatTheRasterReadingTakes) {
  const std::vector<uint32_t> grey = [] {
    std::vector<uint32_t> ramp;
    for (uint32_t i = 0; i < 256; ++i) ramp.push_back(i * 0x010101);
    return ramp;
  }();
  // Rows of `rowBytes` bytes of indexes that vary, with runs.
  auto indexRows = [](int rows, int rowBytes) {
    std::vector<Bytes> out;
    for (int y = 0; y < rows; ++y) {
      Bytes row;
      for (int x = 0; x < rowBytes; ++x) row.push_back(static_cast<uint8_t>(x < rowBytes / 2 ? y * 7 + x : 200 + y));
      out.push_back(row);
    }
    return out;
  };
  auto greyOf = [](const std::vector<Bytes>& rows, int width) {
    Bytes rgb;
    for (const Bytes& row : rows)
      for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), {row[x], row[x], row[x]});
    return rgb;
  };
  struct Case {
    const char* name;
    Bytes picture;
    int width, height;
    Bytes rgb;
  };
  std::vector<Case> cases;
  auto inAFrame = [](int height, int width) {
    PictureBuilder p;
    p.Preamble().HeaderV2(0, 0, height + 20, width + 20);
    return p;
  };
  auto lineAndEnd = [](PictureBuilder& p) {
    p.Align().Op(0x20).U16(0).U16(0).U16(5).U16(5).EndPic();
    return p.bytes();
  };
  {  // 220 bytes a row packed with two-byte counts (the standard takes one up to 250).
    const std::vector<Bytes> rows = indexRows(4, 220);
    PictureBuilder p = inAFrame(4, 220);
    p.PixMapRecord(0x98, Indexed(220, 4, 8, 220, grey)).PackedRows(rows, true);
    cases.push_back({"TwoByteCountsAt220", lineAndEnd(p), 220, 4, greyOf(rows, 220)});
  }
  {  // Narrow rows (rowBytes below 8) packed, as the standard reading takes them.
    const std::vector<Bytes> rows = indexRows(3, 6);
    PictureBuilder p = inAFrame(3, 6);
    p.PixMapRecord(0x98, Indexed(6, 3, 8, 6, grey)).PackedRows(rows, false);
    cases.push_back({"NarrowRowsPacked", lineAndEnd(p), 6, 3, greyOf(rows, 6)});
  }
  {  // Plain rows padded to the record's rowBytes of 12 for 9 pixels.
    const std::vector<Bytes> rows = indexRows(3, 12);
    PictureBuilder p = inAFrame(3, 9);
    p.PixMapRecord(0x90, Indexed(9, 3, 8, 12, grey)).PlainRows(rows);
    cases.push_back({"PlainRowsPadded", lineAndEnd(p), 9, 3, greyOf(rows, 9)});
  }
  {  // 16-bit pixels, 110 a row (220 bytes), packed in 2-byte items with two-byte counts.
    std::vector<Bytes> rows;
    Bytes rgb;
    for (int y = 0; y < 2; ++y) {
      Bytes row;
      for (int x = 0; x < 110; ++x) {
        const uint16_t pixel = x < 60 ? 0x7C00 : static_cast<uint16_t>((x % 32) << 5 | y);
        row.insert(row.end(), {static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)});
        const auto five = [](int v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
        rgb.insert(rgb.end(), {five(pixel >> 10 & 31), five(pixel >> 5 & 31), five(pixel & 31)});
      }
      rows.push_back(row);
    }
    PictureBuilder p = inAFrame(2, 110);
    p.DirectRecord(0x9A, Direct(110, 2, 16, 220, 0, 3)).PackedRows(rows, true, 2);
    cases.push_back({"SixteenBitTwoByteCounts", lineAndEnd(p), 110, 2, rgb});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    const ImagePixels image = LoadImagePixels(c.picture);
    EXPECT_EQ(image.status, SUCCESS);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_TRUE(image.rgb == c.rgb) << "the image's pixels differ from those written";
  }
}

}  // namespace
}  // namespace pict_test
