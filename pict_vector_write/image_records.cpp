// Image objects as bit-map records: 32-bit images as a DirectBitsRect of
// three component planes, 8- and 1-bit images as a PackBitsRect with their
// colour table, each at its destination rectangle in its transfer mode. A
// clipped image is the Rgn form of its record (DirectBitsRgn, PackBitsRgn)
// with its clip as the mask region.
#include <algorithm>
#include <cstring>

#include "format/opcodes.h"
#include "format/picture_format.h"
#include "format/readable_rows.h"
#include "kernel_io/kernel_io.h"
#include "pict_vector_write/mask_region.h"
#include "pict_vector_write/vector_writer.h"

namespace pict {
namespace {
constexpr uint32_t kResolution72 = 72u << 16;
constexpr int32_t kLiteralRun = 128;
constexpr int32_t kTwoByteCounts = kOneByteCountsUpTo;  // rowBytes above it: two-byte row counts
constexpr int32_t kNarrowRowBytes = kPlainRowsBelow;    // rows narrower than this are stored unpacked

// PackBits of literal runs only: a valid encoding that every reader
// decodes, at one byte in 128 more than the row.
int32_t PackedSize(int32_t bytes) { return bytes + (bytes + kLiteralRun - 1) / kLiteralRun; }
bool PutLiteralRuns(BigEndianWriter& out, const uint8_t* row, int32_t bytes) {
  for (int32_t at = 0; at < bytes; at += kLiteralRun) {
    const int32_t n = std::min(kLiteralRun, bytes - at);
    if (!out.PutU8(static_cast<uint8_t>(n - 1)) || !out.PutBytes(row + at, static_cast<size_t>(n))) return false;
  }
  return true;
}

struct Placement {
  PicturePoint low, high;  // dstRect: top left, bottom right
};

// The mask region of the Rgn form; none for the Rect form.
struct MaskBytes {
  const uint8_t* bytes = nullptr;
  int32_t size = 0;
  // The record's opcode: the Rgn form follows the Rect form's.
  uint16_t Opcode(uint16_t rectForm) const { return bytes ? static_cast<uint16_t>(rectForm + 1) : rectForm; }
};

// The region behind the mode, where the Rgn forms keep it.
Status WriteMask(VectorWriter& writer, const MaskBytes& mask, int64_t& written) {
  if (!mask.bytes) return kSuccess;
  RETURN_IF_FAILED(
      AppendRecord(writer, mask.size, [&](BigEndianWriter& out) { return out.PutBytes(mask.bytes, mask.size); }));
  written += mask.size;
  return kSuccess;
}

Placement PlaceImage(const VectorWriter& writer, const VectorImageObject& image) {
  const PicturePoint a = MapPoint(writer, image.corner1), b = MapPoint(writer, image.corner2);
  return {{std::min(a.v, b.v), std::min(a.h, b.h)}, {std::max(a.v, b.v), std::max(a.h, b.h)}};
}

// packSize, hRes, vRes.
bool PutPixMapTail(BigEndianWriter& out) {
  return out.PutU32(0) && out.PutU32(kResolution72) && out.PutU32(kResolution72);
}

bool PutRectsAndMode(BigEndianWriter& out, const VectorImageObject& image, const Placement& place) {
  return out.PutRect(0, 0, image.height, image.width) &&
         out.PutRect(place.low.v, place.low.h, place.high.v, place.high.h) &&
         out.PutU16(static_cast<uint16_t>(image.mode));
}

// The bytes of a packed row's count: two when the record's rowBytes passes
// 250.
int32_t CountSize(int32_t recordRowBytes) { return recordRowBytes > kTwoByteCounts ? 2 : 1; }

// One row of `rowBytes` bytes: its count (of the width that the record's
// rowBytes gives) and the packed bytes, or the plain bytes of a narrow row.
Status WriteRow(VectorWriter& writer, const uint8_t* row, int32_t rowBytes, int32_t recordRowBytes, bool packed) {
  if (!packed) {
    return AppendRecord(writer, rowBytes, [&](BigEndianWriter& out) { return out.PutBytes(row, rowBytes); });
  }
  const int32_t packedSize = PackedSize(rowBytes);
  const int32_t countSize = CountSize(recordRowBytes);
  return AppendRecord(writer, countSize + packedSize, [&](BigEndianWriter& out) {
    const bool counted =
        countSize == 2 ? out.PutU16(static_cast<uint16_t>(packedSize)) : out.PutU8(static_cast<uint8_t>(packedSize));
    return counted && PutLiteralRuns(out, row, rowBytes);
  });
}

// 32-bit images in the row form that every reader reads alike
// (format/readable_rows.h): three planes, four with a zero plane first, or
// one pixel's red, green and blue plain.
Status WriteDirect(VectorWriter& writer, const VectorImageObject& image, const Placement& place, const MaskBytes& mask,
                   int64_t& written) {
  const int32_t w = image.width;
  const DirectRowForm form = ReadableDirectRow(w);
  const int32_t rowBytes = 4 * w;
  const uint16_t packType = form == DirectRowForm::kPlainRgb ? 2 : 4;
  const int32_t planeCount = form == DirectRowForm::kFourPlanes ? 4 : 3;
  const int32_t stored = planeCount * w;
  constexpr int32_t kHeadSize = 2 + 4 + 2 + 8 + 2 + 2 + 4 + 4 + 4 + 2 + 2 + 2 + 2 + 12 + 18;
  RETURN_IF_FAILED(AppendRecord(writer, kHeadSize, [&](BigEndianWriter& out) {
    return out.PutU16(mask.Opcode(kOpDirectBitsRect)) && out.PutU32(0xFF) &&
           out.PutU16(static_cast<uint16_t>(rowBytes | 0x8000)) && out.PutRect(0, 0, image.height, w) &&
           out.PutU16(0) && out.PutU16(packType) && PutPixMapTail(out) && out.PutU16(16) && out.PutU16(32) &&
           out.PutU16(static_cast<uint16_t>(planeCount)) && out.PutU16(8) && out.PutZeros(12) &&
           PutRectsAndMode(out, image, place);
  }));
  written += kHeadSize;
  RETURN_IF_FAILED(WriteMask(writer, mask, written));
  KernelBlock planes;
  RETURN_IF_FAILED(planes.Allocate(stored));
  std::memset(planes.bytes(), 0, static_cast<size_t>(stored));  // the zero plane of four
  const bool packed = form != DirectRowForm::kPlainRgb;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* pixel = image.pixels + static_cast<size_t>(y) * image.rowBytes;
    uint8_t* red = planes.bytes() + (planeCount - 3) * w;
    for (int32_t x = 0; x < w; ++x, pixel += 4) {  // blue, green, red, unused
      red[x] = pixel[2];
      red[w + x] = pixel[1];
      red[2 * w + x] = pixel[0];
    }
    // The count follows the record's rowBytes (4 * w).
    RETURN_IF_FAILED(WriteRow(writer, planes.bytes(), stored, rowBytes, packed));
    written += packed ? CountSize(rowBytes) + PackedSize(stored) : stored;
  }
  return kSuccess;
}

// The palette that the library would draw with: the image's, or white and
// black for 1 bit, grey levels for 8.
COLORREF PaletteEntry(const VectorImageObject& image, int32_t i) {
  if (image.paletteCount > 0) return i < image.paletteCount ? image.palette[i] : RGB(0, 0, 0);
  if (image.bitsPerPixel == 1) return i ? RGB(0, 0, 0) : RGB(255, 255, 255);
  return RGB(i, i, i);
}

Status WriteIndexed(VectorWriter& writer, const VectorImageObject& image, const Placement& place, const MaskBytes& mask,
                    int64_t& written) {
  const int32_t bits = image.bitsPerPixel;
  // Even, and padded where the readers' count rules differ.
  const int32_t rowBytes = ReadableRowBytes(((image.width * bits + 15) / 16) * 2);
  const int32_t entries = 1 << bits;
  const int32_t headSize = 2 + 2 + 8 + 2 + 2 + 4 + 4 + 4 + 2 + 2 + 2 + 2 + 12 + 8 + 8 * entries + 18;
  RETURN_IF_FAILED(AppendRecord(writer, headSize, [&](BigEndianWriter& out) {
    bool ok = out.PutU16(mask.Opcode(kOpPackBitsRect)) && out.PutU16(static_cast<uint16_t>(rowBytes | 0x8000)) &&
              out.PutRect(0, 0, image.height, image.width) && out.PutU16(0) && out.PutU16(0) && PutPixMapTail(out) &&
              out.PutU16(0) && out.PutU16(static_cast<uint16_t>(bits)) && out.PutU16(1) &&
              out.PutU16(static_cast<uint16_t>(bits)) && out.PutZeros(12) && out.PutU32(0) && out.PutU16(0) &&
              out.PutU16(static_cast<uint16_t>(entries - 1));
    for (int32_t i = 0; ok && i < entries; ++i) {
      const COLORREF colour = PaletteEntry(image, i);
      ok = out.PutU16(static_cast<uint16_t>(i)) && out.PutU16(GetRValue(colour) * 257u) &&
           out.PutU16(GetGValue(colour) * 257u) && out.PutU16(GetBValue(colour) * 257u);
    }
    return ok && PutRectsAndMode(out, image, place);
  }));
  written += headSize;
  RETURN_IF_FAILED(WriteMask(writer, mask, written));
  KernelBlock row;
  RETURN_IF_FAILED(row.Allocate(rowBytes));
  const auto used = static_cast<int32_t>(PixelRowBytes(bits, image.width));
  const bool packed = rowBytes >= kNarrowRowBytes;
  for (int32_t y = 0; y < image.height; ++y) {
    std::memset(row.bytes(), 0, static_cast<size_t>(rowBytes));
    std::memcpy(row.bytes(), image.pixels + static_cast<size_t>(y) * image.rowBytes, static_cast<size_t>(used));
    RETURN_IF_FAILED(WriteRow(writer, row.bytes(), rowBytes, rowBytes, packed));
    written += packed ? CountSize(rowBytes) + PackedSize(rowBytes) : rowBytes;
  }
  return kSuccess;
}

// One bit-map record of the image, with the mask region when given.
Status WriteImageRecord(VectorWriter& writer, const VectorImageObject& image, const Placement& place,
                        const MaskBytes& mask) {
  int64_t written = 0;
  if (image.bitsPerPixel == 32) {
    RETURN_IF_FAILED(WriteDirect(writer, image, place, mask, written));
  } else if (image.bitsPerPixel == 8 || image.bitsPerPixel == 1) {
    RETURN_IF_FAILED(WriteIndexed(writer, image, place, mask, written));
  } else {
    return ERROR_INVALID_REQUEST;
  }
  // Version-2 opcodes start at even offsets.
  if (written % 2 == 0) return kSuccess;
  return AppendRecord(writer, 1, [](BigEndianWriter& out) { return out.PutU8(0); });
}

struct ClippedImage {
  VectorWriter* writer;
  const VectorImageObject* image;
  const Placement* place;
};

// The clip in picture coordinates. When it is one rectangle that holds the
// whole destination it masks nothing: `masks` comes back false.
Status MapClip(const VectorWriter& writer, const VectorImageObject& image, const Placement& place, KernelBlock& block,
               bool& masks) {
  RETURN_IF_FAILED(block.Allocate(image.clipCount * static_cast<int32_t>(sizeof(MaskRect))));
  auto* rects = reinterpret_cast<MaskRect*>(block.bytes());
  for (int32_t i = 0; i < image.clipCount; ++i) rects[i] = MapClipRect(writer, image.clip[i]);
  masks = !(image.clipCount == 1 && rects[0].top <= place.low.v && rects[0].left <= place.low.h &&
            rects[0].bottom >= place.high.v && rects[0].right >= place.high.h);
  return kSuccess;
}

}  // namespace

Status WriteImage(VectorWriter& writer, const VectorImageObject& image) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return kSuccess;  // nothing to draw
  // Every row goes to the work buffer whole: wider images than it holds are
  // refused.
  if (3 * int64_t{image.width} + 2 + PackedSize(3 * image.width) > kWorkBufferSize) return ERROR_INVALID_REQUEST;
  const Placement place = PlaceImage(writer, image);
  if (image.clipCount <= 0 || !image.clip) return WriteImageRecord(writer, image, place, MaskBytes{});
  KernelBlock clip;
  bool masks = true;
  RETURN_IF_FAILED(MapClip(writer, image, place, clip, masks));
  if (!masks) return WriteImageRecord(writer, image, place, MaskBytes{});
  // A clip whose region is too large for one record is written as several
  // records of the image, each with a part of it; a clip of no area writes
  // nothing.
  ClippedImage clipped{&writer, &image, &place};
  return EncodeMaskRegions(
      reinterpret_cast<const MaskRect*>(clip.bytes()), image.clipCount, kMaxMaskRegionBytes,
      [](const uint8_t* region, int32_t size, void* user) -> Status {
        const auto& c = *static_cast<const ClippedImage*>(user);
        return WriteImageRecord(*c.writer, *c.image, *c.place, MaskBytes{region, size});
      },
      &clipped);
}

}  // namespace pict
