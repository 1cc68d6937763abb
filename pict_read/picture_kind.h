// Which pictures the line-by-line path delivers: those whose bit maps are
// the picture. A bit map placed inside the frame or short of its bottom, laid
// over shapes or text drawn before it, or with lines, text or other images
// drawn after it, is part of a drawing, rendered whole.
#ifndef PICT_READ_PICTURE_KIND_H
#define PICT_READ_PICTURE_KIND_H

#include "format/status.h"
#include "pict_read/opcode_scanner.h"

namespace pict {

// With the file where ScanToBitMap left it at the first bit map: SUCCESS when
// the record's destination spans the frame's width from its top (a whole
// image, or the first of its bands) and, when the scan passed shapes or text,
// copies over them, and the rest of the picture holds nothing but the bands
// that cover the frame down to its bottom, and pages of the frame's size;
// PICTURE_IS_DRAWING when not. Reads the picture through to its end (a pass
// over the rows without decoding them) and leaves the file where it was.
// ERROR_FILE_READ when the first record's head is cut short, ERROR_NO_MEMORY
// when the pass cannot have its read buffer.
Status CheckPictureIsBitMap(int32_t file, const BitMapScan& scan);

// A pass over the picture (this check, or the QuickTime picture's) that
// failed: at the end of the file, a picture cut short, SUCCESS, which leaves
// the picture to the raster reading to report its own error with the rows
// that came; a read that failed inside the file is the picture's failure,
// `failed` itself.
Status FailureOfAPass(int32_t file, const Status& failed);

// Whether the region that starts where the file stands lets all of `rect`
// show: a rectangular region (size 10) that holds it. Leaves the file there.
Status RegionShowsAll(int32_t file, const PictRect& rect, bool& showsAll);

}  // namespace pict

#endif
