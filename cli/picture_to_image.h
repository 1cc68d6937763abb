// Converting a picture to PNG, PPM or PAM: the filter's lines go to the
// output as they arrive, so that only one output row is held.
#ifndef PICT_CLI_PICTURE_TO_IMAGE_H
#define PICT_CLI_PICTURE_TO_IMAGE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/picture_query.h"
#include "image_io/image_writer.h"

namespace pict_cli {

struct ConversionResult {
  bool ok = true;
  int32_t code = SUCCESS;  // the filter's code when it failed; SUCCESS for a failure of our own
  std::string reason;      // why it failed, or why it is partial
  std::string warning;     // what went wrong without failing it
  // The image was written with only `rowsCame` of its rows from the picture.
  bool partial = false;
  int32_t rowsCame = 0;
};

// How the image is written beyond its format.
struct ImageOptions {
  // Above 0: the image scaled down to fit fitInto x fitInto pixels as its
  // rows arrive (thumbnails), palette pictures written as RGB.
  int32_t fitInto = 0;
  std::vector<std::pair<std::string, std::string>> pngText;  // PNG text chunks
  PngOutput png;                                             // how a PNG is compressed
  // The fourth channel of 32-bit pixels: QuickDraw ignores it when drawing
  // (writers leave it zero, constant or noise), so the image is opaque
  // unless it is kept as alpha (and then only when it is not all zero).
  bool keepAlpha = false;
  double xDpi = 0, yDpi = 0;  // the image's resolution, for PNG's pHYs and TIFF's tags (0: none)
  TiffCompression tiffCompression = TiffCompression::kDeflate;
};

// `facts` from QueryPicture on the same input. A drawing is rendered at the
// size that the facts report.
ConversionResult ConvertPictureToImage(const FilterModule& filter, const PictureInput& input, const PictureFacts& facts,
                                       const std::string& outPath, ImageFormat format,
                                       const ImageOptions& options = {});

}  // namespace pict_cli

#endif
