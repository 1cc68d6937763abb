/*
 * Shrinks an image by averaging. The constructor fixes which output column each input column
 * feeds; AddRow adds rows into one row of sums and, once a band of rows is complete, divides by
 * the pixel count and clears the sums. Rows must come top to bottom, as only a counter tells their
 * place.
 */
#include "host/row_scaler.h"

#include <algorithm>

namespace pict_cli {

ScaledSize FitInto(int32_t width, int32_t height, int32_t box) {
  if (width <= box && height <= box) return {width, height};
  const int64_t longer = std::max(width, height);
  // Rounded to the nearest pixel.
  const auto scaled = [&](int64_t side) {
    // Half the divisor rounds to nearest: 1000 x 3 into 100 gives (300 + 500) / 1000 = 0 for the
    // height, raised to 1.
    return static_cast<int32_t>(std::max<int64_t>(1, (side * box + longer / 2) / longer));
  };
  return {scaled(width), scaled(height)};
}

RowScaler::RowScaler(int32_t inWidth, int32_t inHeight, int32_t outWidth, int32_t outHeight, int channels)
    : inHeight_(inHeight),
      outWidth_(outWidth),
      outHeight_(outHeight),
      channels_(channels),
      columnOf_(static_cast<size_t>(inWidth)),
      columnCount_(static_cast<size_t>(outWidth), 0),
      sums_(static_cast<size_t>(outWidth) * channels, 0),
      out_(static_cast<size_t>(outWidth) * channels, 0) {
  for (int32_t x = 0; x < inWidth; ++x) {
    // While outWidth is at most inWidth, no output column is left without input, so AddRow never
    // divides by zero: 5 columns into 2 map to 0, 0, 0, 1, 1.
    columnOf_[x] = static_cast<int32_t>(int64_t{x} * outWidth / inWidth);
    ++columnCount_[columnOf_[x]];
  }
}

const uint8_t* RowScaler::AddRow(const uint8_t* row) {
  if (inRow_ >= inHeight_) return nullptr;
  const size_t width = columnOf_.size();
  uint64_t* sums = sums_.data();
  if (channels_ == 3) {
    for (size_t x = 0; x < width; ++x) {
      uint64_t* sum = sums + 3 * columnOf_[x];
      sum[0] += row[3 * x];
      sum[1] += row[3 * x + 1];
      sum[2] += row[3 * x + 2];
    }
  } else {
    for (size_t x = 0; x < width; ++x)
      for (int c = 0; c < channels_; ++c) sums[channels_ * columnOf_[x] + c] += row[channels_ * x + c];
  }
  ++rowsInBand_;
  const int32_t band = static_cast<int32_t>(int64_t{inRow_} * outHeight_ / inHeight_);
  ++inRow_;
  // The band ends when the next row maps to another output row.
  const bool bandEnds = inRow_ == inHeight_ || static_cast<int32_t>(int64_t{inRow_} * outHeight_ / inHeight_) != band;
  if (!bandEnds) return nullptr;
  for (int32_t x = 0; x < outWidth_; ++x) {
    const uint64_t count = uint64_t{columnCount_[x]} * static_cast<uint64_t>(rowsInBand_);
    for (int c = 0; c < channels_; ++c) {
      uint64_t& sum = sums_[static_cast<size_t>(channels_) * x + c];
      out_[static_cast<size_t>(channels_) * x + c] = static_cast<uint8_t>((sum + count / 2) / count);
      sum = 0;
    }
  }
  rowsInBand_ = 0;
  return out_.data();
}

}  // namespace pict_cli
