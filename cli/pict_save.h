// Saving an image as a picture through the filter's fltSave in raster mode:
// the host's side of a save (prepareBitmap, getSaveRow, releaseBitmap).
#ifndef PICT_CLI_PICT_SAVE_H
#define PICT_CLI_PICT_SAVE_H

#include <cstdint>
#include <string>

#include "image_io/source_image.h"
#include "platform/kernel/kernel_host.h"

namespace pict_cli {

// Writes the image of `rows` (opened, at its first line) to `outPath` at
// `depth` (1, 4, 8, 16 or 24; 0 chooses the smallest of these that keeps
// the image exact, 24 when none smaller does). The rows are read once as
// the filter asks for them, after a first pass when the depth or a palette
// needs one. Returns the filter's status (SUCCESS or a code); on failure
// `error` holds a reason in words. `depthUsed` receives the depth.
int32_t SavePictFile(const FilterModule& filter, SourceRows& rows, const std::string& outPath, int depth,
                     int* depthUsed, std::string* error);

}  // namespace pict_cli

#endif
