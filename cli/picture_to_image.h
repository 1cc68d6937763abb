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
  int32_t code = SUCCESS;  // the filter's code, or SUCCESS
  std::string reason;      // empty on success; a warning may be set even then
  std::string warning;
};

// `facts` from QueryPicture on the same input. A drawing is rendered at the
// size that the facts report.
ConversionResult ConvertPictureToImage(const FilterModule& filter, const PictureInput& input, const PictureFacts& facts,
                                       const std::string& outPath, ImageFormat format);

}  // namespace pict_cli

#endif
