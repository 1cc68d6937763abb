// A host for raster saves in tests: it holds an image already at the save's
// depth (rows exactly as getSaveRow stores them), answers the three save
// callbacks, and records every call so that a test can check arguments,
// order and release.
#ifndef PICT_TESTS_RASTER_WRITE_SAVE_HOST_H
#define PICT_TESTS_RASTER_WRITE_SAVE_HOST_H

#include <cstdint>
#include <string>
#include <vector>

#include "abi/pict_filter.h"
#include "support/picture_builder.h"

namespace pict_test {

struct SaveHost {
  // The image: `rows[r]` is what getSaveRow(r) stores (rowBytes at 1, 4, 8
  // and 16 bits, 3 x width blue-green-red at 24 bits).
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Bytes> rows;
  std::vector<uint32_t> palette;  // 0xRRGGBB, handed out as blue, green, red, 0 from byte 8
  int32_t sourceRowOrder = 1;     // rowOrder of the source bitmap

  // Behaviour of the callbacks.
  int32_t prepareResult = 1;
  int32_t failRow = -1;  // the call number (0 first) of getSaveRow that returns `failRowResult`
  int32_t failRowResult = 0;
  bool preparedIsNull = false;
  bool rowWordIsNull = false;
  int32_t preparedWidth = -1;       // overrides the prepared bitmap's width when not -1
  int32_t preparedColorCount = -1;  // overrides colorCount when not -1

  // What the callbacks saw.
  std::vector<std::string> calls;  // "prepare", "row 2", "release"
  std::vector<int32_t> rowsRequested;
  int32_t prepareBitsPerPixel = 0;
  int32_t prepareOne = 0;
  int32_t flagsAtPrepare = 0;
  int32_t flagsAtRow = 0;
  bool flagsPointerIsRequestField = false;
  bool releaseArgumentsMatch = false;
  int32_t rowOneArgument = 0;
  uintptr_t rowPaletteWord = 0;
  bool rowParamsMatch = false;
  int32_t releaseCount = 0;
  int32_t liveBlocksAtRelease = -1;
  int32_t openHandlesAtRelease = -1;

  // Buffers handed to the writer.
  BitmapHandle source{};
  BitmapHandle prepared{};
  std::vector<uint8_t> rowBuffer;
  std::vector<uint8_t> paletteBlock;
  SaveRequest request{};

  // Saves through the plug-in's fltSave in raster mode.
  int32_t Save(const std::string& path, int32_t bitsPerPixel);
};

// rowBytes of a saved row at a depth (3 x width at 24 bits: what the host stores).
int32_t HostRowBytes(int32_t bitsPerPixel, int32_t width);

// A host whose image has `height` rows of `width` pixels at `bitsPerPixel`,
// filled with a pattern of short runs, pairs and literals, and (at 1, 4 and 8
// bits) a palette of every index the depth allows.
SaveHost PatternHost(int32_t bitsPerPixel, int32_t width, int32_t height, uint32_t seed = 1);

// The header that the writer puts in front of the rows, from the picture
// builder: preamble, version-2 header, DefHilite, Clip, and the bit-map record.
Bytes ExpectedHeader(int32_t bitsPerPixel, int32_t width, int32_t height, const std::vector<uint32_t>& palette);

// Items of `itemBytes` each out of PackBits groups; empty with `error` set
// when a group runs past the end or the flag 0x80 occurs.
Bytes UnpackRow(const Bytes& packed, size_t itemBytes, std::string* error);

// True when the writer stores the rows plain: rowBytes below 8 at 1, 4, 8
// and 16 bits.
bool NarrowRows(int32_t bitsPerPixel, int32_t width);
// The rowBytes that the writer states (padded where readers disagree), and
// the planes of a 24-bit row (4 where three would be read differently).
int32_t RecordRowBytes(int32_t bitsPerPixel, int32_t width);
int32_t StoredPlanes(int32_t width);

// The rows of a written picture, read back by the format's rules: from
// `headerBytes` on, `height` rows of a count (two bytes when the record's
// rowBytes is above 250) and packed bytes, or narrow rows as they are, then
// what follows.
struct WrittenRows {
  std::vector<Bytes> lines;          // top line first, as the host stored them
  std::vector<size_t> countOffsets;  // file offset of each row's count
  Bytes tail;                        // the bytes after the last row
  std::string error;                 // empty when every row decoded to its full length
};
WrittenRows ReadWrittenRows(const Bytes& file, int32_t bitsPerPixel, int32_t width, int32_t height, size_t headerBytes);

// A picture read back through the plug-in: fltInfo in raster mode on an
// open handle, then fltLoad into a kernel bitmap of the picture's size and
// depth, collecting every delivered line.
struct LoadedPicture {
  int32_t infoResult = 0;
  int32_t loadResult = 0;
  FileInfo info{};
  std::vector<Bytes> lines;
  std::vector<int32_t> flags;
  int32_t colorCount = -1;
  std::vector<uint32_t> palette;  // 0xRRGGBB
};
LoadedPicture LoadThroughThePlugin(const std::string& path);

}  // namespace pict_test

#endif
