// Raster information: the header, the first bit-map record, and the pages.
#include <algorithm>

#include "bit_map_rows/record_rows.h"
#include "format/file_info.h"
#include "pict_read/opcode_scanner.h"
#include "pict_read/page_table.h"
#include "pict_read/picture_header.h"
#include "pict_read/picture_kind.h"
#include "pict_read/quicktime_image.h"
#include "pict_read/raster_read.h"

namespace pict {

namespace {

// A picture with bit maps that is a drawing all the same keeps its size.
Status KeepOwnSize(const Status& kind, const PictureHeader& header, OwnSize* ownSize) {
  if (kind.code == PICTURE_IS_DRAWING) {
    const int32_t width = RectWidth(header.frame), height = RectHeight(header.frame);
    if (width > 0 && height > 0) {
      *ownSize = OwnSize{width, height, header.hasResolution, header.xResolution, header.yResolution};
    }
  }
  return kind;
}

}  // namespace

Status GetRasterInfo(int32_t file, RasterDescription& description) {
  OwnSize* ownSize = &description.ownSize;
  PictureHeader header;
  RETURN_IF_FAILED(ReadPictureHeader(file, header));
  if (header.hasResolution) {
    description.hasResolution = true;
    description.xResolution = header.xResolution;
    description.yResolution = header.yResolution;
  }

  BitMapScan scan;
  scan.imageRect = header.frame;
  const Status found = ScanToBitMap(file, header.version, scan);
  {
    QuickTimeImage image;
    ImageDecoderHandle decoder;
    const Status opened = OpenQuickTimeImage(file, scan, image, decoder);
    if (opened.ok()) {
      // A picture that draws around its image is a drawing.
      RETURN_IF_FAILED(KeepOwnSize(CheckQuickTimePictureIsImage(file), header, ownSize));
      SetQuickTimeInfo(image, decoder, QuickTimeBandsHeight(file, header.version, scan, image), description);
      return kSuccess;
    }
    if (opened.code != ERROR_UNSUPPORTED_COMPRESSION && !found.ok()) return opened;
  }
  RETURN_IF_FAILED(found);
  RETURN_IF_FAILED(KeepOwnSize(CheckPictureIsBitMap(file, scan), header, ownSize));
  const int64_t depth = static_cast<int64_t>(scan.depthFactor1) * scan.depthFactor2;
  if (depth > INT32_MAX) return Failure(ERROR_INVALID_REQUEST, StatusReason::kBitMapDepth).WithValue(depth);
  const int32_t bitsPerPixel = static_cast<int32_t>(depth);
  const int32_t width = RectWidth(scan.imageRect);
  const int32_t height = RectHeight(scan.imageRect);
  // Coordinates are unsigned: a far side before the near one is no size at
  // all, and a host must never be told of a negative one.
  if (width < 0 || height < 0)
    return Failure(ERROR_INVALID_REQUEST, StatusReason::kBitMapBounds).WithValue(std::min(width, height));

  // Pixels of 15 bits are delivered in 16, and 2-bit indexes widened to 4.
  const int32_t reportedDepth = bitsPerPixel == 15 ? 16 : bitsPerPixel == 2 ? 4 : bitsPerPixel;

  // Pages are counted in version-2 pictures that start with a PackBitsRect;
  // a failure while counting keeps the pages found so far.
  PageTable pages;
  if (header.version == 2 && scan.isPackBitsRect && pages.Add(scan.recordOffset).ok()) {
    RowFormat format;
    if (MakeRowFormat(header.version, reportedDepth, width, format).ok())
      (void)CountPages(file, scan, format, height, pages);
  }
  const int32_t count = pages.count();

  int32_t page = std::min(description.pageNumber, count);
  if (page <= 0) page = 1;

  description.pageCount = count;
  description.pageNumber = page;
  description.width = width;
  description.height = height;
  description.bitsPerPixel = reportedDepth;
  description.compression = scan.packed ? kCompressionRunLength : nullptr;
  description.colorOrder = reportedDepth > 8 ? PICT_COLORS_BGR : PICT_COLORS_RGB;
  return kSuccess;
}

}  // namespace pict
