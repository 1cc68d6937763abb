// The host's request records turned into the readers' typed values and
// back: where the host's records stop. The readers see a load plan, a line
// sink and a raster description, never a record of pict_filter.h.
#ifndef PICT_FILTER_HOST_REQUESTS_H
#define PICT_FILTER_HOST_REQUESTS_H

#include "abi/pict_filter.h"
#include "kernel_io/line_sink.h"
#include "pict_read/raster_read.h"

namespace pict {

// The lines go to the request's callback with the request's FileInfo and
// bitmap, the palette and orders into the host's bitmap.
class HostLineSink : public LineSink {
 public:
  explicit HostLineSink(const LoadRequest& request) : request_(request) {}
  void SetPalette(const uint8_t* entries, int32_t count) override;
  void SetColourOrder(int32_t colourOrder) override;
  Status Deliver(const uint8_t* line, int64_t row, int64_t height) override;

 private:
  const LoadRequest& request_;
};

// A raster load's plan: the image that FileInfo describes, the host
// bitmap's width, the page asked for and the lines: all of them, or those
// of the partial range. The range counts from the first line as the host
// gave it: a first line above the top shortens it, it does not move it down.
LoadPlan PlanOf(const LoadRequest& request);

// Raster information for the host: what GetRasterInfo finds, into the
// request's FileInfo and page number (the resolution as soon as the header
// gave it, even when the rest failed; the rest on success). When the
// picture's bit maps make a drawing, `ownSize` (when given) receives its own
// size.
Status GetRasterInfoForHost(InfoRequest* request, OwnSize* ownSize = nullptr);

// The raster load for the host, once the request holds what a raster load
// needs: a host bitmap of a depth that lines are delivered into (2-bit pixel
// maps arrive as 4-bit lines; else ERROR_BITS_PER_PIXEL), a callback, a
// FileInfo of this format (else ERROR_INVALID_REQUEST). The page taken is
// written back.
RasterLoad LoadRasterForHost(LoadRequest* request);

}  // namespace pict

#endif
