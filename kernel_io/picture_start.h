// The picture's header read from a file through the kernel, for both
// readers: the bytes behind the 512-byte preamble, parsed by the format's
// one header reading (format/picture_header.h).
#ifndef PICT_KERNEL_IO_PICTURE_START_H
#define PICT_KERNEL_IO_PICTURE_START_H

#include <cstdint>

#include "format/picture_header.h"
#include "format/status.h"

namespace pict {

// Reads the header behind the preamble and leaves the file on the first
// opcode. ERROR_FILE_READ when the file ends inside the header or holds no
// picture header; `parse` (when given) says which.
Status ReadPictureStart(int32_t file, PictureHeader& header, HeaderParse* parse = nullptr);

}  // namespace pict

#endif
