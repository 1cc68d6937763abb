// Saving an image as a picture through the filter's fltSave in raster mode:
// the host's side of a save (prepareBitmap, getSaveRow, releaseBitmap).
#ifndef PICT_CLI_PICT_SAVE_H
#define PICT_CLI_PICT_SAVE_H

#include <cstdint>
#include <string>

#include "cli/source_image.h"
#include "platform/kernel/kernel_host.h"

namespace pict_cli {

// The smallest of 1, 4, 8, 16 and 24 bits per pixel that keeps the image
// exact (24 when no smaller depth does).
int SmallestExactDepth(const SourceImage& image);

// Writes `image` to `outPath` at `depth` (1, 4, 8, 16 or 24; 0 chooses
// SmallestExactDepth). Returns the filter's status (SUCCESS or a code); on
// failure `error` holds a reason in words. `depthUsed` receives the depth.
int32_t SavePictFile(const FilterModule& filter, const SourceImage& image, const std::string& outPath, int depth,
                     int* depthUsed, std::string* error);

}  // namespace pict_cli

#endif
