// Asking the filter about a picture (fltInfo in raster mode), as both
// `pict info` and `pict convert` need it.
#ifndef PICT_HOST_PICTURE_QUERY_H
#define PICT_HOST_PICTURE_QUERY_H

#include <cstdint>
#include <string>

#include "abi/pict_filter.h"
#include "host/picture_input.h"
#include "platform/kernel/kernel_host.h"

namespace pict_cli {

inline constexpr int32_t kDefaultResolution = 72;  // QuickDraw's, for pictures whose header has none

// The size at which a drawing is described and rendered; 0 by 0 (no --size)
// is its picture frame's size at 72 dpi, one pixel a picture unit.
struct DrawingSize {
  int32_t width = 0;
  int32_t height = 0;
  bool Given() const { return width > 0 && height > 0; }
};

struct PictureFacts {
  FileInfo info{};
  bool drawing = false;  // no bit map: described as the rendered drawing
  int32_t page = 1;      // the page asked about, as the filter clamped it
  int32_t pages = 1;
};

// The picture frame's size at 72 dpi (its coordinates are signed 16-bit
// values), or 0 by 0 when the frame covers nothing.
DrawingSize FrameSize(const PictureHeader& header);

// The size at which a drawing is rendered: the one asked for, or the picture
// frame's size at 72 dpi, its longer side at most kLargestDefaultSide (a
// frame of 16000 units makes no useful image at full size). 0 by 0 when the
// frame covers nothing: the drawing's own extent then.
inline constexpr int32_t kLargestDefaultSide = 4096;
DrawingSize RenderSize(const PictureInput& input, const DrawingSize& asked);

// fltInfo on the open input. SUCCESS or the filter's code (or
// ERROR_FILE_OPEN when the kernel cannot open the file).
int32_t QueryPicture(const FilterModule& filter, const PictureInput& input, int32_t page, const DrawingSize& size,
                     PictureFacts* facts);

// The filter writes LoadRequest.xResolution into the host's bitmap only when
// it renders a drawing: a bitmap resolution that no load writes shows that
// the lines come from the picture's own bit map.
inline constexpr int32_t kResolutionUnwritten = -1;

// Whether a load's line comes from its rendered drawing.
inline bool IsRenderedLine(const BitmapHandle& bitmap) { return bitmap.xResolution != kResolutionUnwritten; }

// The lines of one load as the filter delivers them. The first opens the
// image, as the picture's bit map or as its rendered drawing; after that a
// line of the other kind, or one out of turn, means that the bit
// map's load stopped part way and the filter went on to the drawing, which
// is not part of the image.
struct LineSequence {
  bool opened = false;
  bool rendered = false;
  bool bitMapStopped = false;
  int32_t height = 0;
  int32_t nextRow = 0;

  // After the first line: true (and remembered) when the drawing took over.
  bool DrawingTookOver(bool renderedLine, int32_t row) {
    if (renderedLine != rendered || row != nextRow) bitMapStopped = true;
    return bitMapStopped;
  }
  bool InTurn(int32_t row) const { return row == nextRow && row < height; }
};

// One raster fltLoad of the picture at the size fltInfo reported in `facts`,
// each line handed to `onLine` with `userData`. The host bitmap that takes
// the palette and the orders (no pixels: lines go straight to the caller)
// lives for the load.
int32_t LoadPictureRows(const FilterModule& filter, const PictureInput& input, const PictureFacts& facts,
                        LineCallback onLine, void* userData);

}  // namespace pict_cli

#endif
