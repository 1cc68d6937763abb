#include "cli/picture_query.h"

namespace pict_cli {
namespace {

// Raster information leaves FileInfo.rowOrder alone; the drawing's
// information writes 1. A value that neither writes tells them apart.
constexpr int32_t kRowOrderUnwritten = -1;

}  // namespace

int32_t QueryPicture(const FilterModule& filter, const PictureInput& input, int32_t page, const DrawingSize& size,
                     PictureFacts* facts) {
  KernelHandle handle(input.filterName());
  if (!handle.valid()) return ERROR_FILE_OPEN;

  FileInfo info{};
  info.rowOrder = kRowOrderUnwritten;
  info.xResolution = kDefaultResolution;
  info.yResolution = kDefaultResolution;
  InfoRequest request{};
  request.fileHandle = handle.get();
  request.fileInfo = &info;
  request.requestedWidth = size.width;
  request.requestedHeight = size.height;
  request.sizeMode = 1;  // the requested size as it is
  request.mode = PICT_MODE_RASTER;
  request.xResolution = kDefaultResolution;
  request.yResolution = kDefaultResolution;
  request.pageNumber = page;
  const int32_t result = filter.info(&request);
  if (result != SUCCESS) return result;

  facts->info = info;
  facts->drawing = info.rowOrder != kRowOrderUnwritten;
  facts->page = facts->drawing ? 1 : request.pageNumber;
  facts->pages = info.pageCount > 1 && !facts->drawing ? info.pageCount : 1;
  return SUCCESS;
}

}  // namespace pict_cli
