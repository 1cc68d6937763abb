// The rows of a picture's image for libpict: the filter's lines converted as
// `pict convert` converts them (palettes, 16-bit pixels, blue-green-red
// order, the fourth channel of 32-bit pixels when it is used), then laid out
// as the caller asked and handed over one row at a time.
#ifndef PICT_LIBPICT_PICTURE_ROWS_H
#define PICT_LIBPICT_PICTURE_ROWS_H

#include <cstdint>
#include <string>

#include "host/picture_query.h"
#include "libpict/pict.h"

namespace libpict {

struct RowRequest {
  pict_pixels pixels = PICT_PIXELS_AUTO;
  bool keepAlpha = false;         // 32-bit pixels' fourth channel as alpha; else opaque
  pict_cli::DrawingSize scaleTo;  // given: a bit map scaled down to it
  pict_format_callback onFormat = nullptr;
  pict_row_callback onRow = nullptr;
  void* userData = nullptr;
};

struct RowResult {
  pict_status status = PICT_OK;
  int32_t filterCode = SUCCESS;  // the filter's code of a failure, SUCCESS for one of our own
  std::string reason;            // why it failed, or why it is partial
  bool partial = false;          // rows came, then the picture stopped; the rest were given black
  int32_t rowsCame = 0;
};

// `facts` from QueryPicture on the same input.
RowResult DeliverRows(const FilterModule& filter, const pict_cli::PictureInput& input,
                      const pict_cli::PictureFacts& facts, const RowRequest& request);

}  // namespace libpict

#endif
