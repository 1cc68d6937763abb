// A raster load as the readers see it: what to read, and where its lines
// go, in typed values. The entry points make both from the host's request;
// no reader touches the host's records. The sink owns what every delivery
// shares: the first and last lines' flags and the host's callback.
#ifndef PICT_KERNEL_IO_LINE_SINK_H
#define PICT_KERNEL_IO_LINE_SINK_H

#include <cstdint>

#include "format/status.h"

namespace pict {

struct LoadPlan {
  const char* fileName = nullptr;
  // The image as the information call described it.
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t pageCount = 0;
  int32_t pageNumber = 1;  // asked for; the load writes back the page it took
  // The host bitmap's width: the row buffers hold lines that wide too.
  int32_t hostWidth = 0;
  int32_t readBufferSize = 0;  // 0 or less: the reader's own
  // The lines to deliver: firstRow to rowLimit - 1, within the image.
  int64_t firstRow = 0;
  int64_t rowLimit = 0;
};

class LineSink {
 public:
  virtual ~LineSink() = default;
  // The host bitmap's palette, `count` entries of blue, green, red and 0
  // (none for a direct image), and its colour order: 1 when the lines'
  // pixels are blue, green, red, else 0. The lines come top line first.
  virtual void SetPalette(const uint8_t* entries, int32_t count) = 0;
  virtual void SetColourOrder(int32_t colourOrder) = 0;
  // Line `row` of an image `height` lines high, counted from 0 at the top.
  // A result other than SUCCESS (the host's own value) ends the load.
  virtual Status Deliver(const uint8_t* line, int64_t row, int64_t height) = 0;
};

}  // namespace pict

#endif
