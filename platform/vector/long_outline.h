// Outlines of thousands of straight segments drawn on image surfaces without
// cairo's scan converter. That converter keeps its edges sorted along each
// row, so its work grows with the crossings of the edges: a zig-zag polygon
// of 16381 points crosses itself at nearly every pair of its edges (tens of
// millions of crossings) and took seconds to fill or stroke. Here every edge
// only marks where it crosses each sample row, and one running sum along the
// row says which samples are inside, whatever the crossings: the work is the
// rows the edges span plus the samples of the outline's box.
//
// The coverage (4 x 4 samples a pixel, one at its centre when crisp) becomes
// a mask painted with the context's source, operator and clip.
#ifndef PICT_PLATFORM_VECTOR_LONG_OUTLINE_H
#define PICT_PLATFORM_VECTOR_LONG_OUTLINE_H

#include <cairo.h>

#include "platform/vector/vector_internal.h"

namespace qxvec {

// True when the outline is straight lines only and the context draws on an
// image surface (an SVG or PDF export keeps its paths).
bool CanRasterizeLongOutline(cairo_t* cr, const Outline& outline);

// As cairo_fill_preserve with the even-odd rule.
void FillLongOutline(cairo_t* cr, const Outline& outline, const ViewMapping& view, bool crisp);

// As cairo_stroke with a solid pen of the context's line width and miter
// limit, mitred joins, butt or square caps: each segment a band of the pen's
// width, the bands joined by their miters (bevels beyond the limit).
void StrokeLongOutline(cairo_t* cr, const Outline& outline, const ViewMapping& view, bool squareCaps, bool crisp);

}  // namespace qxvec

#endif
