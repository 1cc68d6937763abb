// Scaling an image down as its rows arrive, in one pass: every input pixel
// falls into exactly one output pixel, which is the mean of the pixels that
// fall into it (a box filter). Holds one row of sums, never the image.
#ifndef PICT_HOST_ROW_SCALER_H
#define PICT_HOST_ROW_SCALER_H

#include <cstdint>
#include <vector>

namespace pict_cli {

// The size of a `width` x `height` image fitted into `box` x `box`, keeping
// its aspect ratio (at least 1 x 1); an image that fits already keeps its
// size.
struct ScaledSize {
  int32_t width = 0;
  int32_t height = 0;
};
ScaledSize FitInto(int32_t width, int32_t height, int32_t box);

class RowScaler {
 public:
  // Rows of `channels` 8-bit samples a pixel; out sizes at most the in sizes.
  RowScaler(int32_t inWidth, int32_t inHeight, int32_t outWidth, int32_t outHeight, int channels);

  // Takes the next input row; returns the output row that it completes, or
  // null when that row takes further input rows. Valid until the next call.
  const uint8_t* AddRow(const uint8_t* row);

  int32_t outWidth() const { return outWidth_; }

 private:
  int32_t inHeight_, outWidth_, outHeight_;
  int channels_;
  int32_t inRow_ = 0;
  int32_t rowsInBand_ = 0;
  std::vector<int32_t> columnOf_;      // the output column of each input column
  std::vector<uint32_t> columnCount_;  // input columns of each output column
  std::vector<uint64_t> sums_;         // up to 65535 x 65535 samples of 255 each
  std::vector<uint8_t> out_;
};

}  // namespace pict_cli

#endif
