// Which pictures the line-by-line path delivers: those whose first bit map
// is the picture. A bit map placed inside the frame, or laid over shapes or
// text drawn before it, is part of a drawing, rendered whole.
#ifndef PICT_READ_PICTURE_KIND_H
#define PICT_READ_PICTURE_KIND_H

#include "format/status.h"
#include "pict_read/opcode_scanner.h"

namespace pict {

// With the file where ScanToBitMap left it at the first bit map: SUCCESS when
// the record's destination spans the frame's width from its top (a whole
// image, or the first of its bands) and, when the scan passed shapes or text,
// copies over them; PICTURE_IS_DRAWING when not. Leaves the file where it
// was. ERROR_FILE_READ when the record's head is cut short.
Status CheckPictureIsBitMap(int32_t file, const BitMapScan& scan);

}  // namespace pict

#endif
