#include "pict_write/raster_header.h"

#include <algorithm>

#include "format/picture_format.h"

namespace pict {
namespace {

constexpr DepthFormat kDepthFormats[] = {
    // bits, record, packType, pixelType, pixelSize, cmpCount, cmpSize, transfer mode
    {1, kOpPackBitsRect, 0, 0, 1, 1, 8, 0},      {4, kOpPackBitsRect, 0, 0, 4, 1, 8, 0},
    {8, kOpPackBitsRect, 0, 0, 8, 1, 8, 0},      {16, kOpDirectBitsRect, 3, 16, 16, 2, 8, 64},
    {24, kOpDirectBitsRect, 4, 16, 32, 3, 8, 0},
};

constexpr size_t kDirectHeaderBytes = 636;
constexpr size_t kIndexedHeaderBytes = 640;  // before the colour table's entries
constexpr size_t kPaletteEntryRecordBytes = 8;
constexpr size_t kPaletteEntryBytes = 4;  // blue, green, red, unused

constexpr uint16_t kPixMapFlag = 0x8000;  // rowBytes top bit: a pixel map, not a bit map
constexpr uint32_t kDirectBaseAddr = 0x000000FF;
constexpr uint16_t kExtendedHeaderVersion = 0xFFFE;
constexpr int32_t kDefaultDpi = 72;

uint32_t Fixed(int32_t dotsPerInch) { return static_cast<uint32_t>(dotsPerInch) << 16; }
constexpr uint16_t kColorTableFlags = 0x8000;

// An 8-bit component as the table's 16 bits: the byte twice (c x 257).
uint16_t Component16(uint8_t c) { return static_cast<uint16_t>(c * 257); }

PictRect FrameOf(const RasterLayout& layout) { return PictRect{0, 0, layout.height, layout.width}; }

bool PutFrameRect(BigEndianWriter& out, const RasterLayout& layout) {
  return out.PutRect(0, 0, layout.height, layout.width);
}

// rowBytes up to pmReserved: the part that PackBitsRect and DirectBitsRect share.
bool PutPixMap(BigEndianWriter& out, const RasterLayout& layout) {
  const DepthFormat& f = *layout.format;
  return out.PutU16(static_cast<uint16_t>(kPixMapFlag | layout.rowBytes)) && PutFrameRect(out, layout) &&
         out.PutU16(0) /* pmVersion */ && out.PutU16(layout.packType) && out.PutU32(0) /* packSize */ &&
         out.PutU32(Fixed(layout.xResolution)) && out.PutU32(Fixed(layout.yResolution)) && out.PutU16(f.pixelType) &&
         out.PutU16(f.pixelSize) && out.PutU16(layout.cmpCount) && out.PutU16(f.cmpSize) &&
         out.PutU32(0) /* planeBytes */ && out.PutU32(0) /* pmTable */ && out.PutU32(0) /* pmReserved */;
}

bool PutPaletteEntry(BigEndianWriter& out, int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
  return out.PutU16(static_cast<uint16_t>(index)) && out.PutU16(Component16(red)) && out.PutU16(Component16(green)) &&
         out.PutU16(Component16(blue));
}

bool PutColorTable(BigEndianWriter& out, const RasterLayout& layout, const uint8_t* palette) {
  const int32_t n = layout.colorCount;
  if (!(out.PutU32(0) /* ctSeed */ && out.PutU16(kColorTableFlags) &&
        out.PutU16(static_cast<uint16_t>((n - 1) & 0xFF))))
    return false;
  for (int32_t i = 0; i < n; ++i) {
    bool ok;
    if (layout.defaultPalette) {
      const uint8_t grey = static_cast<uint8_t>(255 - (n > 1 ? i * 255 / (n - 1) : 0));
      ok = PutPaletteEntry(out, i, grey, grey, grey);
    } else {
      const uint8_t* entry = palette + i * kPaletteEntryBytes;
      ok = PutPaletteEntry(out, i, entry[2], entry[1], entry[0]);
    }
    if (!ok) return false;
  }
  return true;
}

// The version-2 start with the extended header: its resolution and the
// source rectangle (the frame, in the picture's pixels), as QuickDraw writes
// pictures of other resolutions. As long as the standard header.
bool PutExtendedVersion2Start(BigEndianWriter& out, const RasterLayout& layout) {
  return out.PutU16(0) && PutFrameRect(out, layout) && out.PutU16(kOpVersion) && out.PutU16(kVersion2) &&
         out.PutU16(kOpHeader) && out.PutU16(kExtendedHeaderVersion) && out.PutU16(0) &&
         out.PutU32(Fixed(layout.xResolution)) && out.PutU32(Fixed(layout.yResolution)) && PutFrameRect(out, layout) &&
         out.PutU32(0);
}

}  // namespace

int32_t WritableResolution(int32_t dotsPerInch) {
  return dotsPerInch > 0 && dotsPerInch <= 0x7FFF ? dotsPerInch : kDefaultDpi;
}

const DepthFormat* FindDepthFormat(int32_t bitsPerPixel) {
  for (const DepthFormat& format : kDepthFormats) {
    if (format.bitsPerPixel == bitsPerPixel) return &format;
  }
  return nullptr;
}

Status MakeRasterLayout(const DepthFormat& format, int32_t width, int32_t height, int32_t colorCount,
                        RasterLayout* layout) {
  const Status tooLarge = Failure(ERROR_INVALID_REQUEST, StatusReason::kSaveSize);
  if (width < 0 || width > kLargestDimension) return tooLarge.WithValue(width);
  if (height < 0 || height > kLargestDimension) return tooLarge.WithValue(height);
  const int64_t rowBytes = PixelRowBytes(format.pixelSize, width);
  if (rowBytes > kLargestRowBytes)
    return Failure(ERROR_INVALID_REQUEST, StatusReason::kSaveRowTooWide).WithValue(rowBytes);

  RasterLayout result;
  result.format = &format;
  result.width = width;
  result.height = height;
  result.opcode = format.opcode;
  result.packType = format.packType;
  result.cmpCount = format.cmpCount;
  if (format.bitsPerPixel == 24) {
    // Rows as component planes (the fourth byte of each pixel in rowBytes is
    // never stored), in the form that every reader's rules read alike.
    result.rowBytes = static_cast<int32_t>(rowBytes);
    result.hostRowBytes = 3 * width;
    result.packedRowBytes = 3 * width;
    switch (ReadableDirectRow(width)) {
      case DirectRowForm::kPlainRgb:
        result.packType = 2;
        result.plainRows = true;
        break;
      case DirectRowForm::kThreePlanes:
        break;
      case DirectRowForm::kFourPlanes:
        result.cmpCount = 4;
        result.packedRowBytes = 4 * width;
        break;
    }
  } else {
    // Rows of 201 to 250 bytes padded to 252, whose counts every rule takes
    // as two bytes.
    result.hostRowBytes = static_cast<int32_t>(rowBytes);
    result.rowBytes = ReadableRowBytes(result.hostRowBytes);
    result.packedRowBytes = result.rowBytes;
    result.plainRows = result.rowBytes < kPlainRowBytes;
  }
  result.countBytes = result.rowBytes > kOneByteCountRowBytes ? 2 : 1;
  if (result.plainRows && format.bitsPerPixel != 24) {
    if (HasColorTable(format))
      result.opcode = kOpBitsRect;
    else
      result.packType = 1;
  }
  if (HasColorTable(format)) {
    const int32_t indexable = 1 << format.bitsPerPixel;
    result.defaultPalette = colorCount <= 0;
    result.colorCount = result.defaultPalette ? indexable : std::min(colorCount, indexable);
  }
  *layout = result;
  return kSuccess;
}

size_t RasterHeaderSize(const RasterLayout& layout) {
  if (!HasColorTable(*layout.format)) return kDirectHeaderBytes;
  return kIndexedHeaderBytes + kPaletteEntryRecordBytes * static_cast<size_t>(layout.colorCount);
}

bool PutRasterHeader(BigEndianWriter& out, const RasterLayout& layout, const uint8_t* palette) {
  if (out.room() < RasterHeaderSize(layout)) return false;
  const DepthFormat& f = *layout.format;
  // Preamble, picture start with the version-2 header, DefHilite, the frame
  // as clip, and the bit-map record's opcode.
  const bool extended = layout.xResolution != kDefaultDpi || layout.yResolution != kDefaultDpi;
  bool ok = out.PutZeros(kPreambleSize) &&
            (extended ? PutExtendedVersion2Start(out, layout)
                      : PutVersion2Start(out, FrameOf(layout), layout.width, layout.height)) &&
            out.PutU16(kOpDefHilite) && PutRectClip(out, FrameOf(layout)) && out.PutU16(layout.opcode);
  if (!ok) return false;
  if (HasColorTable(f)) {
    ok = PutPixMap(out, layout) && PutColorTable(out, layout, palette);
  } else {
    ok = out.PutU32(kDirectBaseAddr) && PutPixMap(out, layout);
  }
  // srcRect, dstRect, transfer mode.
  return ok && PutFrameRect(out, layout) && PutFrameRect(out, layout) && out.PutU16(f.transferMode);
}

}  // namespace pict
