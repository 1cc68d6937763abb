// The largest sizes that one call of the filter accepts, and so the most
// memory that it asks of the kernel, in one place. A picture or a request
// that asks for more is refused with the code named beside each limit; sizes
// read from a file are checked against these before anything is allocated.
#ifndef PICT_FORMAT_LIMITS_H
#define PICT_FORMAT_LIMITS_H

#include <cstdint>

namespace pict {

// Raster images. Picture coordinates are 16-bit, so no bit map is wider or
// higher than 65535 pixels. A frame or source rectangle whose far side lies
// before its near side (a negative size) is refused by raster information
// with ERROR_INVALID_REQUEST, as a width of 0 or less is refused by the load.
inline constexpr int32_t kMaxImageWidth = 0xFFFF;
inline constexpr int32_t kMaxImageHeight = 0xFFFF;

// The load's row buffer holds 4 x width + 16 bytes and its decode buffer at
// least 4000, width being the larger of FileInfo.width and the host bitmap's
// width; a width above kMaxImageWidth is refused with ERROR_NO_MEMORY (the
// buffers it asks for are not served), so neither buffer exceeds
// kMaxRowBufferBytes.
inline constexpr int32_t kRowBufferSlack = 16;
inline constexpr int32_t kMinimumDecodeBufferSize = 4000;
inline constexpr int32_t kMaxRowBufferBytes = 4 * kMaxImageWidth + kRowBufferSlack;

// The read-ahead buffer of a load is LoadRequest.readBufferSize bytes; a
// larger request is lowered to kMaxReadBufferSize (rows are then read in
// blocks of that size), one of 0 or less takes the page-counting size.
inline constexpr int32_t kMaxReadBufferSize = 16 << 20;
inline constexpr int32_t kPageCountBufferSize = 31744;

// Pixel patterns (BkPixPat, PnPixPat, FillPixPat) are read whole to be
// measured; a pattern of more bytes than this is refused with
// ERROR_FILE_READ (QuickDraw's patterns are a few kilobytes).
inline constexpr int32_t kMaxPixelPatternBytes = 4 << 20;
// The drawing reader keeps a pixel pattern's pixels (four bytes each) when it
// has at most kMaxPixelPatternPixels of them (512 x 512, or any other shape:
// QuickDraw's patterns are 8 to 128 a side), and while the picture's patterns
// have kept fewer than kMaxPixelPatternPixelsPerPicture in all; a pattern
// past either limit draws in the mean colour of its pixels. PackBits rows
// let a few kilobytes of data stand for millions of pixels, so these bound
// memory, not data. Every shape drawn in a pattern hands its pixels to the
// vector library, which compares them with the patterns it holds to keep one
// copy: the size of one pattern bounds that work per shape too.
inline constexpr int32_t kMaxPixelPatternPixels = 1 << 18;
inline constexpr int64_t kMaxPixelPatternPixelsPerPicture = int64_t{1} << 24;

// Colour tables: the palette holds 256 entries; further entries of a larger
// table are read past.
inline constexpr int32_t kMaxPaletteEntries = 256;

// Raster saves: rowBytes must fit the record's 15-bit field, and width and
// height its 16-bit fields; larger images are refused with
// ERROR_INVALID_REQUEST.
inline constexpr int32_t kLargestDimension = 0xFFFF;
inline constexpr int32_t kLargestRowBytes = 0x7FFF;

// Vector reading. Every record is sized by a 16-bit field, so the opcode
// stream's buffer never exceeds a long comment's 4 + 65535 bytes, a polygon
// holds at most (65535 - 10) / 4 points and a text at most 255 characters.
inline constexpr int32_t kMaxOpcodeDataBytes = 4 + 0xFFFF;
inline constexpr int32_t kMaxPolygonPointsRead = (0xFFFF - 10) / 4;

// Vector writing. Every record of a save is assembled in this one buffer,
// piece by piece, so that a record may be larger than the buffer (a polygon
// of more than 7997 points).
inline constexpr int32_t kWorkBufferSize = 32000;
// polySize is a signed 16-bit count of bytes: 4 n + 10 <= 32767. Larger
// polygons are cut into bands, each its own record.
inline constexpr int32_t kMaxPolygonPointsInRecord = (32767 - 10) / 4;  // 8189
// Cutting a polygon into bands clips the whole polygon once per band; the
// cutting stops once it has clipped this many points per point of the
// polygon, and the parts left then go out as runs of their points, so that
// the work and the file stay in proportion to the polygon.
inline constexpr int32_t kPolygonSplitPointsPerPoint = 64;
// The count byte of a text record; longer texts take several records.
inline constexpr int32_t kMaxTextRecordBytes = 255;
// A path walk gathers 11 points of 28 bytes per point of its list: lists of
// more points are refused with ERROR_NO_MEMORY (the gathered points of the
// longest list take 80 MB).
inline constexpr int32_t kMaxPathPoints = 1 << 18;

}  // namespace pict

#endif
