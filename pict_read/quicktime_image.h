// QuickTime-compressed images (CompressedQuickTime, 0x8200): the opcode's
// head and image description, and the image decoded by the kernel's
// image-decoding service and delivered as 24-bit (or, with alpha, 32-bit)
// lines.
#ifndef PICT_READ_QUICKTIME_IMAGE_H
#define PICT_READ_QUICKTIME_IMAGE_H

#include <cstdint>

#include "abi/pict_filter.h"
#include "bit_map_rows/record_rows.h"
#include "format/big_endian.h"
#include "format/status.h"
#include "kernel_io/image_decoding.h"
#include "kernel_io/quicktime_head.h"
#include "pict_read/opcode_scanner.h"
#include "pict_read/raster_read.h"

namespace pict {

// Reads the data of the QuickTime opcode that the scan passed
// (scan.quickTimeOffset and scan.quickTimeLength), as ReadQuickTimeImage of
// kernel_io/quicktime_head.h does. Moves the file.
Status ReadQuickTimeImage(int32_t file, const BitMapScan& scan, QuickTimeImage& image);

// "QuickTime JPEG" and the like: FileInfo.compression for the image's codec.
const char* QuickTimeCompressionName(uint32_t codec);

// When the scan passed a CompressedQuickTime image, opens its decoder:
// SUCCESS; ERROR_UNSUPPORTED_COMPRESSION when there is none, or the kernel
// has no decoding service or no decoder for the codec (a bit map behind the
// image is then the picture); any other code is a broken image. Leaves the
// file where it was.
Status OpenQuickTimeImage(int32_t file, const BitMapScan& scan, QuickTimeImage& image, ImageDecoderHandle& decoder);

// Fills FileInfo for the image of an opened decoder, `height` rows high (its
// bands together).
void SetQuickTimeInfo(const QuickTimeImage& image, const ImageDecoderHandle& decoder, int32_t height,
                      RasterDescription& description);

// With the decoder of the scan's first image open: SUCCESS when the picture
// is that image, or its bands, and nothing else: each image whole, unscaled,
// unturned and unmasked, across the frame's width, the first from the frame's top and
// each below the one before down to the frame's bottom, with nothing drawn
// but the writers' stand-ins right behind the images; PICTURE_IS_DRAWING when
// not. Leaves the file where it was. A picture cut short stays the raster
// reading's; a read that fails inside the file, or memory that the pass over
// a bit map cannot have, is the picture's failure.
Status CheckQuickTimePictureIsImage(int32_t file);

// Large images are stored in bands: one CompressedQuickTime image after
// another down the picture, each with the plain bit map of readers without
// QuickTime behind it. Passes over the opcodes and bit maps after the image
// that `scan` passed to the next CompressedQuickTime image: true with `band`
// holding it, false at the end of the picture or at anything that cannot be
// passed. Leaves the file behind the next band's opcode data.
bool FindNextQuickTimeBand(int32_t file, int32_t version, const BitMapScan& scan, BitMapScan& band);

// The rows of all bands of the same width from the first: fltInfo reports
// them as one image.
int32_t QuickTimeBandsHeight(int32_t file, int32_t version, const BitMapScan& scan, const QuickTimeImage& first);

// Delivers the decoded rows of the first band and of the bands below it to
// the sink, at the plan's depth (24 or 32) and width, the rows the plan asks
// for; the first result other than SUCCESS ends it. A band that cannot be decoded ends the image
// with the rows delivered so far.
Status DeliverQuickTimeRows(const LoadPlan& plan, LineSink& sink, int32_t file, int32_t version, const BitMapScan& scan,
                            ImageDecoderHandle& decoder);

}  // namespace pict

#endif
