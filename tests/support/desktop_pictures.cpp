/*
 * Builds a fixed set of small pictures in memory, so that tests need no sample files.
 * DesktopPictures calls one helper for each kind of picture and gathers the results under names;
 * DesktopPicture builds that list again and picks one entry. Pixels follow simple formulas of x
 * and y, which lets a test work out the colour it should find. The variants without a preamble are
 * ordinary pictures with their first 512 bytes removed.
 */
#include "support/desktop_pictures.h"

#include <stdexcept>

#include "support/image_encoders.h"
#include "support/quicktime_pictures.h"

namespace pict_test {
namespace {

constexpr int kPackBitsRect = 0x98;
constexpr int kDirectBitsRect = 0x9A;

// An indexed bit map of `depth` bits whose pixel (x, y) is (x + 2 y) modulo
// the palette's size, with an extended header of `dpi` dots per inch.
Bytes IndexedPicture(int depth, int width, int height, const std::vector<uint32_t>& palette, int dpi = 72) {
  PictureBuilder b;
  b.Preamble();
  // At 144 dpi a bit map of 30 x 12 pixels gets a frame of 15 x 6. The division drops fractions,
  // so sizes should be chosen to divide evenly. Resolutions are 16.16 fixed-point numbers, hence
  // the shift by 16.
  if (dpi == 72) {
    b.HeaderV2(0, 0, height, width);
  } else {
    // The frame at 72 dpi, the bit map's pixels in srcRect.
    b.HeaderV2Extended(0, 0, height * 72 / dpi, width * 72 / dpi, static_cast<uint32_t>(dpi) << 16,
                       static_cast<uint32_t>(dpi) << 16, 0, 0, height, width);
  }
  PictureBuilder::PixMap pm;
  // Rounded up to an even number of bytes: 21 pixels of 4 bits are 84 bits, which gives 12 bytes
  // though 11 would hold them.
  pm.rowBytes = (width * depth + 15) / 16 * 2;
  pm.bottom = height;
  pm.right = width;
  pm.pixelSize = depth;
  pm.cmpSize = depth;
  pm.palette = palette;
  pm.hRes = pm.vRes = static_cast<uint32_t>(dpi) << 16;
  std::vector<Bytes> rows(height, Bytes(pm.rowBytes, 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The palette may have no more than 2^depth entries, or an index would spill into the
      // neighbouring pixel. Pixels fill a byte from the high bits down: at 4 bits, x = 1 has bit 4
      // and a shift of 0, the low half of byte 0.
      const int index = (x + 2 * y) % static_cast<int>(palette.size());
      const int bit = x * depth;
      rows[y][bit / 8] |= static_cast<uint8_t>(index << (8 - depth - bit % 8));
    }
  b.PixMapRecord(kPackBitsRect, pm).PackedRows(rows, false);
  return b.EndPic().bytes();
}

// A direct bit map: 16 bits (x-r-g-b 1-5-5-5), or 32 bits in planes (alpha
// first when `cmpCount` is 4), pixel (x, y) a gradient; alpha `alpha(x)`.
Bytes DirectPicture(int pixelSize, int cmpCount, int width, int height, bool usedAlpha) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, height, width);
  PictureBuilder::PixMap pm;
  const bool sixteen = pixelSize == 16;
  // A 32-bit record states four bytes per pixel even when cmpCount is 3 and the rows below hold
  // three planes.
  pm.rowBytes = width * (sixteen ? 2 : 4);
  pm.bottom = height;
  pm.right = width;
  pm.packType = sixteen ? 3 : 4;
  pm.pixelType = 16;
  pm.pixelSize = pixelSize;
  pm.cmpCount = cmpCount;
  pm.cmpSize = sixteen ? 5 : 8;
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    if (sixteen) {
      for (int x = 0; x < width; ++x) {
        // Pixel (1, 2) has red 3, green 10 and blue 3, which makes 0x0D43, stored high byte first
        // as 0x0D, 0x43.
        const unsigned pixel = ((x * 3) & 31) << 10 | ((y * 5) & 31) << 5 | ((x + y) & 31);
        row.push_back(static_cast<uint8_t>(pixel >> 8));
        row.push_back(static_cast<uint8_t>(pixel));
      }
    } else {
      if (cmpCount == 4)
        for (int x = 0; x < width; ++x) row.push_back(usedAlpha ? static_cast<uint8_t>(255 - 20 * x) : 0);
      for (int x = 0; x < width; ++x) row.push_back(static_cast<uint8_t>(10 * x + y));
      // Green is constant along a row and packs as a repeat, while the red and blue ramps change
      // at each pixel and need literals.
      for (int x = 0; x < width; ++x) row.push_back(static_cast<uint8_t>(7 * y));
      for (int x = 0; x < width; ++x) row.push_back(static_cast<uint8_t>(200 - 9 * x));
    }
    rows.push_back(row);
  }
  b.DirectRecord(kDirectBitsRect, pm).PackedRows(rows, false, sixteen ? 2 : 1);
  return b.EndPic().bytes();
}

// Version 1: a 1-bit bit map of 16 x 8, a checkerboard of 2-pixel squares.
Bytes VersionOnePicture() {
  PictureBuilder b;
  b.Preamble().HeaderV1(0, 0, 8, 16);
  b.BitMapRecord(0x90, 2, 0, 0, 8, 16);
  std::vector<Bytes> rows;
  for (int y = 0; y < 8; ++y) rows.push_back((y / 2) % 2 ? Bytes{0x33, 0x33} : Bytes{0xCC, 0xCC});
  b.PlainRows(rows);
  return b.EndPic().bytes();
}

// A drawing of 120 x 80: a frame, a red filled square, a blue oval.
Bytes Drawing() {
  // Colour opcodes set a state that later shapes use, so their order matters: the frame comes
  // before any colour is set and takes the default. Rectangles are given as top, left, bottom,
  // right.
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 80, 120);
  b.Op(0x30).Rect(0, 0, 80, 120);                  // frameRect
  b.Op(0x1A).U16(0xFFFF).U16(0x0000).U16(0x0000);  // RGBFgCol red
  b.Op(0x31).Rect(10, 10, 50, 50);                 // paintRect
  b.Op(0x1A).U16(0x0000).U16(0x0000).U16(0xFFFF);  // RGBFgCol blue
  b.Op(0x51).Rect(20, 60, 70, 110);                // paintOval
  return b.EndPic().bytes();
}

Bytes QuickTime() {
  QuickTimeFields png;
  png.codec = 0x706E6720;  // 'png '
  png.width = 12;
  png.height = 9;
  png.data = EncodePng(PatternPixels(12, 9, 3), 12, 9, 3);
  return QuickTimePicture(png);
}

Bytes TwoPages() {
  const std::vector<uint32_t> palette = {0x000000, 0xFFFFFF};
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 4, 8);
  // Both bit maps have the same bounds, the whole frame, and so lie over each other instead of
  // forming bands. The first is all index 0, black, and the second all index 1, white.
  for (int page = 0; page < 2; ++page) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = 8;
    pm.bottom = 4;
    pm.right = 8;
    pm.palette = palette;
    b.PixMapRecord(kPackBitsRect, pm).PackedRows(std::vector<Bytes>(4, Bytes(8, static_cast<uint8_t>(page))), false);
  }
  return b.EndPic().bytes();
}

}  // namespace

std::vector<NamedPicture> DesktopPictures() {
  const std::vector<uint32_t> sixteen = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF,
                                         0x00FFFF, 0x808080, 0x404040, 0xC0C0C0, 0x800000, 0x008000,
                                         0x000080, 0x808000, 0x800080, 0x000000};
  std::vector<uint32_t> grey;
  for (int i = 0; i < 256; ++i) grey.push_back(static_cast<uint32_t>(i * 0x010101));
  std::vector<NamedPicture> pictures = {
      {"v1_1bit", VersionOnePicture()},
      {"v2_4bit", IndexedPicture(4, 21, 7, sixteen)},
      {"v2_8bit_144dpi", IndexedPicture(8, 30, 12, grey, 144)},
      {"v2_16bit", DirectPicture(16, 3, 9, 5, false)},
      {"v2_32bit_alpha", DirectPicture(32, 4, 10, 6, true)},
      {"v2_32bit_unused_alpha", DirectPicture(32, 4, 10, 6, false)},
      {"v2_24bit", DirectPicture(32, 3, 11, 4, false)},
      {"drawing", Drawing()},
      {"quicktime", QuickTime()},
      {"two_pages", TwoPages()},
  };
  // Pictures from resource forks and archives: no preamble.
  Bytes bare = IndexedPicture(4, 21, 7, sixteen);
  // The picture then begins with its size word, and the version mark moves from byte 522 to byte
  // 10.
  bare.erase(bare.begin(), bare.begin() + 512);
  pictures.push_back({"v2_no_preamble", bare});
  Bytes bareOne = VersionOnePicture();
  bareOne.erase(bareOne.begin(), bareOne.begin() + 512);
  pictures.push_back({"v1_no_preamble", bareOne});
  Bytes bareDrawing = Drawing();
  bareDrawing.erase(bareDrawing.begin(), bareDrawing.begin() + 512);
  pictures.push_back({"drawing_no_preamble", bareDrawing});
  return pictures;
}

// Throws on an unknown name, so a misspelt fixture fails at once instead of passing as an empty
// picture.
Bytes DesktopPicture(const std::string& name) {
  for (const NamedPicture& picture : DesktopPictures())
    if (picture.name == name) return picture.bytes;
  throw std::invalid_argument("no fixture " + name);
}

}  // namespace pict_test
