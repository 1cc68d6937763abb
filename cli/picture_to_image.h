// Converting a picture to PNG, PPM or PAM: the filter's lines go to the
// output as they arrive, so that only one output row is held.
#ifndef PICT_CLI_PICTURE_TO_IMAGE_H
#define PICT_CLI_PICTURE_TO_IMAGE_H

#include <cstdint>
#include <string>

#include "cli/image_writer.h"
#include "cli/picture_query.h"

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

// `facts` from QueryPicture on the same input. A drawing is rendered at the
// size that the facts report.
ConversionResult ConvertPictureToImage(const FilterModule& filter, const PictureInput& input, const PictureFacts& facts,
                                       const std::string& outPath, ImageFormat format, const PngOutput& png = {});

}  // namespace pict_cli

#endif
