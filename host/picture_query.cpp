/*
 * Asks the filter what a picture is and then loads its rows. QueryPicture comes first: it settles
 * the size through RenderSize and fills PictureFacts, and LoadPictureRows passes the same size and
 * page back to the filter. Both calls plant -1 in a field beforehand, so that what the filter
 * wrote tells a rendered drawing from a bit map.
 */
#include "host/picture_query.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/vector/qxveclib.h"

namespace pict_cli {
namespace {

// Raster information leaves FileInfo.rowOrder alone; the drawing's
// information writes 1. A value that neither writes tells them apart.
constexpr int32_t kRowOrderUnwritten = -1;

}  // namespace

// The casts bring back the sign: a left of 65436 is -100, so with a right of 100 the width is 200.
// The int32_t difference holds even the widest frame, 65535.
DrawingSize FrameSize(const PictureHeader& header) {
  const int32_t width = static_cast<int16_t>(header.frameRight) - static_cast<int16_t>(header.frameLeft);
  const int32_t height = static_cast<int16_t>(header.frameBottom) - static_cast<int16_t>(header.frameTop);
  if (width <= 0 || height <= 0) return DrawingSize{};
  return DrawingSize{width, height};
}

// A size asked for is returned without the limit. Otherwise a frame of 16000 by 8000 becomes 4096
// by 2048, and one of 16000 by 1 keeps a height of 1 where rounding would give 0.
DrawingSize RenderSize(const PictureInput& input, const DrawingSize& asked) {
  if (asked.Given()) return asked;
  const DrawingSize frame = FrameSize(input.header());
  if (!frame.Given()) return DrawingSize{};
  const int32_t width = frame.width;
  const int32_t height = frame.height;
  const int32_t longer = std::max(width, height);
  if (longer <= kLargestDefaultSide) return DrawingSize{width, height};
  auto scaled = [&](int32_t side) {
    return std::max<int32_t>(
        1, static_cast<int32_t>(std::lround(static_cast<double>(side) * kLargestDefaultSide / longer)));
  };
  return DrawingSize{scaled(width), scaled(height)};
}

int32_t QueryPicture(const FilterModule& filter, const PictureInput& input, int32_t page, const DrawingSize& asked,
                     PictureFacts* facts) {
  const DrawingSize size = RenderSize(input, asked);
  KernelHandle handle(input.filterName());
  if (!handle.valid()) return ERROR_FILE_OPEN;

  FileInfo info{};
  // Has to be set before the call; `drawing` below rests on whether it is still there.
  info.rowOrder = kRowOrderUnwritten;
  info.xResolution = kDefaultResolution;
  info.yResolution = kDefaultResolution;
  InfoRequest request{};
  request.fileHandle = handle.get();
  request.fileInfo = &info;
  request.requestedWidth = size.width;
  request.requestedHeight = size.height;
  // The requested size as it is, or the drawing's own: its frame.
  request.sizeMode = size.Given() ? QX_SIZE_KEEP : QX_SIZE_NATURAL;
  request.mode = PICT_MODE_RASTER;
  request.xResolution = kDefaultResolution;
  request.yResolution = kDefaultResolution;
  request.pageNumber = page;
  const int32_t result = filter.info(&request);
  // On failure `facts` is left untouched.
  if (result != SUCCESS) return result;

  facts->info = info;
  facts->drawing = info.rowOrder != kRowOrderUnwritten;
  // Read back from the request, since the filter may have clamped the page there.
  facts->page = facts->drawing ? 1 : request.pageNumber;
  // At least 1, even for a pageCount of 0; a drawing counts as one page whatever the filter
  // reports.
  facts->pages = info.pageCount > 1 && !facts->drawing ? info.pageCount : 1;
  return SUCCESS;
}

namespace {

constexpr int32_t kReadBufferSize = 64 * 1024;

class HostBitmap {
 public:
  HostBitmap(int32_t width, int32_t height, int32_t bitsPerPixel) {
    std::memset(&record_, 0, sizeof record_);
    KernelInitBitmap(&record_, static_cast<int32_t>(sizeof(BitmapHandle)), width, height, bitsPerPixel);
    // Set after KernelInitBitmap, which could otherwise overwrite the mark that IsRenderedLine
    // compares with.
    record_.xResolution = kResolutionUnwritten;
    record_.yResolution = kResolutionUnwritten;
    // Drawings are rendered in blue-green-red order into a bitmap that takes
    // the host's colour order.
    record_.colorOrder = 1;
  }
  // A copy would release the same palette twice.
  HostBitmap(const HostBitmap&) = delete;
  HostBitmap& operator=(const HostBitmap&) = delete;
  // Releases the palette that the load gave the record.
  ~HostBitmap() { KernelReleaseBitmap(&record_); }
  BitmapHandle* get() { return &record_; }

 private:
  BitmapHandle record_;
};

}  // namespace

int32_t LoadPictureRows(const FilterModule& filter, const PictureInput& input, const PictureFacts& facts,
                        LineCallback onLine, void* userData) {
  // A copy, because the filter gets a pointer it may write through and `facts` is const.
  FileInfo info = facts.info;
  // Lives until this function returns, so a caller that needs the palette must copy it inside
  // `onLine`.
  HostBitmap bitmap(info.width, info.height, info.bitsPerPixel);
  LoadRequest request{};
  request.fileName = input.filterName().c_str();
  request.bitmap = bitmap.get();
  request.lineCallback = onLine;
  request.userData = userData;
  request.readBufferSize = kReadBufferSize;
  request.renderWidth = info.width;
  request.renderHeight = info.height;
  request.fileInfo = &info;
  request.mode = PICT_MODE_RASTER;
  request.xResolution = kDefaultResolution;
  request.yResolution = kDefaultResolution;
  request.pageNumber = facts.page;
  return filter.load(&request);
}

}  // namespace pict_cli
