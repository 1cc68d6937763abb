// Image objects written as bit-map records: a drawing that is one image
// reads back through the raster side as the image's pixels, at every depth
// the library holds, narrow and wide rows alike; a clipped image is the Rgn
// form of its record with its clip as the mask region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel_host.h"
#include "platform/vector/qxveclib.h"
#include "support/picture_builder.h"
#include "support/test_host.h"
#include "support/vector_records.h"

namespace pict_test {
namespace {

struct Raster {
  int32_t status = 0;
  FileInfo info{};
  std::vector<Bytes> lines;
};

int32_t KeepLine(FileInfo* info, BitmapHandle*, const uint8_t* line, int32_t, int32_t, int32_t, void* user) {
  const size_t bytes = (static_cast<size_t>(info->width) * info->bitsPerPixel + 7) / 8;
  static_cast<std::vector<Bytes>*>(user)->emplace_back(line, line + bytes);
  return SUCCESS;
}

// fltInfo and fltLoad in raster mode, as a host calls them.
Raster ReadRaster(const std::string& path) {
  Raster raster;
  InfoRequest info;
  std::memset(&info, 0, sizeof info);
  info.fileHandle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  info.fileInfo = &raster.info;
  info.mode = PICT_MODE_RASTER;
  info.sizeMode = 1;
  info.pageNumber = 1;
  raster.status = Filter().info(&info);
  KernelFileClose(info.fileHandle);
  if (raster.status != SUCCESS) return raster;
  BitmapHandle* bitmap = KernelCreateBitmap(raster.info.width, 1, raster.info.bitsPerPixel);
  LoadRequest load;
  std::memset(&load, 0, sizeof load);
  load.fileName = path.c_str();
  load.bitmap = bitmap;
  load.lineCallback = KeepLine;
  load.userData = &raster.lines;
  load.readBufferSize = 4096;
  load.fileInfo = &raster.info;
  load.mode = PICT_MODE_RASTER;
  load.pageNumber = 1;
  raster.status = Filter().load(&load);
  KernelDestroyBitmap(bitmap);
  return raster;
}

// An image record of `width` by `height` pixels above the x axis (the
// writer maps y from 0 up to the frame's top), from (0, height) to (width, 0).
VectorImageObject ImageRecord(int width, int height, int bits, std::vector<uint8_t>& pixels) {
  VectorImageObject image;
  std::memset(&image, 0, sizeof image);
  EXPECT_EQ(Qx_VecInitObject(&image), QX_SUCCESS);
  image.header.size = sizeof image;
  image.header.type = VECTOR_IMAGE;
  image.corner1 = vector_test::Pt(0, height);
  image.corner2 = vector_test::Pt(width, 0);
  image.width = width;
  image.height = height;
  image.bitsPerPixel = bits;
  image.rowBytes = static_cast<int32_t>(pixels.size()) / height;
  image.pixels = pixels.data();
  image.pen = vector_test::Pen(0, 1, VECTOR_PEN_NULL);
  return image;
}

// Saves a drawing of the one image in vector mode; the file's path.
std::string SaveImage(const VectorImageObject& image) {
  VectorHandle drawing;
  EXPECT_NE(vector_test::SetUpDrawing(&drawing), nullptr);
  EXPECT_EQ(Qx_VecAddObject(&drawing, nullptr, VECTOR_IMAGE, &image, 0), QX_SUCCESS);
  const std::string path = TempDir() + "/image.pict";
  SaveRequest save;
  std::memset(&save, 0, sizeof save);
  save.fileName = path.c_str();
  save.mode = PICT_MODE_VECTOR;
  save.vector = &drawing;
  EXPECT_EQ(Filter().save(&save), SUCCESS);
  Qx_VecFree(&drawing);
  return path;
}

bool Holds(const Bytes& file, const Bytes& part) {
  return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

struct Case {
  const char* name;
  int width, height, bits;
};

TEST(ImageRecords, AnImageReadsBackAsItsPixels) {
  const Case cases[] = {{"32 bits", 5, 3, 32}, {"32 bits, two-byte counts", 70, 2, 32},
                        {"8 bits", 7, 3, 8},   {"8 bits, two-byte counts", 300, 2, 8},
                        {"1 bit", 13, 4, 1},   {"1 bit, narrow rows", 3, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    const int rowBytes = (c.width * c.bits + 7) / 8;
    std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * c.height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<COLORREF> palette;
    for (int i = 0; i < 256; ++i) palette.push_back(RGB(i, 255 - i, i / 2));
    VectorImageObject image = ImageRecord(c.width, c.height, c.bits, pixels);
    if (c.bits == 8) {
      image.palette = palette.data();
      image.paletteCount = 256;
    }
    const std::string path = SaveImage(image);

    const Raster raster = ReadRaster(path);
    ASSERT_EQ(raster.status, SUCCESS);
    EXPECT_EQ(raster.info.width, c.width);
    EXPECT_EQ(raster.info.height, c.height);
    ASSERT_EQ(static_cast<int>(raster.lines.size()), c.height);
    for (int y = 0; y < c.height; ++y) {
      const uint8_t* row = &pixels[static_cast<size_t>(y) * rowBytes];
      Bytes expected;
      if (c.bits == 32) {
        EXPECT_EQ(raster.info.bitsPerPixel, 24);
        for (int x = 0; x < c.width; ++x) expected.insert(expected.end(), {row[4 * x], row[4 * x + 1], row[4 * x + 2]});
      } else {
        EXPECT_EQ(raster.info.bitsPerPixel, c.bits);
        expected.assign(row, row + rowBytes);
        if (c.bits == 1 && c.width % 8) expected.back() &= static_cast<uint8_t>(0xFF << (8 - c.width % 8));
        Bytes got = raster.lines[y];
        if (c.bits == 1 && c.width % 8) got.back() &= static_cast<uint8_t>(0xFF << (8 - c.width % 8));
        EXPECT_EQ(got, expected) << "row " << y;
        continue;
      }
      EXPECT_EQ(raster.lines[y], expected) << "row " << y;
    }
  }
}

// A clipped image is the Rgn form of its record; behind the dstRect and the
// mode lies the clip as a region in picture coordinates.
TEST(ImageRecords, AClippedImageIsTheRgnFormWithItsClipAsTheMask) {
  struct ClipCase {
    const char* name;
    int bits;
    std::vector<VectorClipRect> clip;
    Bytes opcodeAndRowBytes;  // where the record starts
    Bytes placementAndMask;   // dstRect, mode, region
  } cases[] = {
      {"an L of two bands",
       8,
       {{0, 4, 4, 2}, {0, 2, 2, 0}},
       {0x00, 0x99, 0x80, 0x04},
       Bytes{0,    0,    0,    0,    0,    4,    0,    4,    0, 0,  // dstRect, srcCopy
             0x00, 0x24, 0,    0,    0,    0,    0,    4,    0, 4,  // size 36, bounding box
             0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x7F, 0xFF,        // v 0: h 0 and 4
             0x00, 0x02, 0x00, 0x02, 0x00, 0x04, 0x7F, 0xFF,        // v 2: h 2 and 4 toggle off
             0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x7F, 0xFF,        // v 4: the rest ends
             0x7F, 0xFF}},
      {"one rectangle inside, 32 bits",
       32,
       {{1, 3, 3, 1}},
       {0x00, 0x9B, 0x00, 0x00, 0x00, 0xFF},
       Bytes{0, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0x00, 0x0A, 0, 1, 0, 1, 0, 3, 0, 3}},
      {"overlapping rectangles as one",
       8,
       {{0, 4, 3, 0}, {1, 4, 4, 0}},
       {0x00, 0x99, 0x80, 0x04},
       Bytes{0, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0x00, 0x0A, 0, 0, 0, 0, 0, 4, 0, 4}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    std::vector<uint8_t> pixels(static_cast<size_t>(4 * c.bits / 8) * 4, 0);
    VectorImageObject image = ImageRecord(4, 4, c.bits, pixels);
    image.clip = const_cast<VectorClipRect*>(c.clip.data());
    image.clipCount = static_cast<int32_t>(c.clip.size());
    const Bytes file = ReadFileBytes(SaveImage(image));
    EXPECT_TRUE(Holds(file, c.opcodeAndRowBytes));
    EXPECT_TRUE(Holds(file, c.placementAndMask));
  }
}

// A region past 32000 bytes is written as records of the image that each
// carry a part of it; here one band of 8100 spans, cut into pieces of spans.
TEST(ImageRecords, AClipTooLargeForOneRegionIsWrittenInParts) {
  KernelLeakCheck leaks;
  std::vector<uint8_t> pixels(16, 0);
  VectorImageObject image = ImageRecord(4, 4, 8, pixels);
  std::vector<VectorClipRect> clip;
  for (int i = 0; i < 8100; ++i) clip.push_back({2.0 * i, 4, 2.0 * i + 1, 0});
  image.clip = clip.data();
  image.clipCount = static_cast<int32_t>(clip.size());
  const Bytes file = ReadFileBytes(SaveImage(image));
  // From the opcode to the region: the pixel map, 256 colours, srcRect, dstRect, mode.
  constexpr size_t kToRegion = 2 + 2 + 8 + 2 + 2 + 4 + 4 + 4 + 2 + 2 + 2 + 2 + 12 + 8 + 8 * 256 + 18;
  const Bytes opcode = {0x00, 0x99, 0x80, 0x04};
  const auto u16 = [&](size_t at) { return static_cast<int>(file.at(at) << 8 | file.at(at + 1)); };
  int pieces = 0, nextH = 0;
  for (auto at = file.begin(); (at = std::search(at, file.end(), opcode.begin(), opcode.end())) != file.end(); ++at) {
    const size_t region = static_cast<size_t>(at - file.begin()) + kToRegion;
    const int size = u16(region);
    SCOPED_TRACE(pieces);
    EXPECT_LE(size, 32000);
    EXPECT_EQ(u16(region + 2), 0);  // bounding box top
    EXPECT_EQ(u16(region + 6), 4);  // bottom
    // v 0 and the h values of the piece's spans, 0x7FFF; v 4 and the same; 0x7FFF.
    const int points = (size - 10 - 2 - 8) / 4;
    ASSERT_EQ(u16(region + 10), 0);
    for (int k = 0; k < points; ++k) ASSERT_EQ(u16(region + 12 + 2 * k), nextH + k) << "point " << k;
    EXPECT_EQ(u16(region + 12 + 2 * points), 0x7FFF);
    EXPECT_EQ(u16(region + 14 + 2 * points), 4);
    EXPECT_EQ(u16(region + size - 2), 0x7FFF);
    nextH += points;
    ++pieces;
  }
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(nextH, 16200) << "every span's two ends, once";
}

TEST(ImageRecords, AClipOfNoAreaWritesNoRecord) {
  std::vector<uint8_t> pixels(16, 0);
  VectorImageObject image = ImageRecord(4, 4, 8, pixels);
  VectorClipRect clip[] = {{1, 1, 1, 3}, {0, 2, 4, 2}};
  image.clip = clip;
  image.clipCount = 2;
  const Bytes file = ReadFileBytes(SaveImage(image));
  ASSERT_FALSE(file.empty());
  EXPECT_FALSE(Holds(file, {0x00, 0x99, 0x80, 0x04}));
  EXPECT_FALSE(Holds(file, {0x00, 0x98, 0x80, 0x04}));
}

}  // namespace
}  // namespace pict_test
