// The size at which a drawing is rendered when none is asked for: its
// frame at 72 dpi, or, when it holds bit maps drawn smaller than their
// pixels, at the scale that keeps the finest one's pixels (up to the render
// limit); --dpi N renders it at N dots per inch instead.
#ifndef PICT_CLI_RENDER_SIZE_H
#define PICT_CLI_RENDER_SIZE_H

#include <cstdint>
#include <vector>

#include "cli/drawing.h"
#include "host/picture_input.h"
#include "host/picture_query.h"

namespace pict_cli {

// How much finer than the frame at 72 dpi the drawing must be rendered for
// each of its images to keep its pixels, either way (1 when none is drawn
// smaller than its pixels); the extent is in the drawing's units.
double FinestBitMapScale(const std::vector<ObjectDescription>& objects, double extentWidth, double extentHeight,
                         const DrawingSize& frame);

// The frame's size times `scale` (`capped`: its longer side at most
// kLargestDefaultSide); 0 by 0 when the frame covers nothing.
DrawingSize ScaledFrameSize(const PictureInput& input, double scale, bool capped);

// QueryPicture at `asked` when given, else at `dpi` when given, else, for a
// drawing, at the scale of its finest bit map.
int32_t QueryPictureToRender(const FilterModule& filter, const PictureInput& input, int32_t page,
                             const DrawingSize& asked, int32_t dpi, PictureFacts* facts);

// The size of an SVG or PDF export: `asked`, else at `dpi`, else the
// frame's at 72 dpi (a vector export keeps every bit map's pixels anyway).
DrawingSize ExportSize(const PictureInput& input, const DrawingSize& asked, int32_t dpi);

}  // namespace pict_cli

#endif
