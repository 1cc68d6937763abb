#include "filter/host_requests.h"

#include <algorithm>

#include "format/file_info.h"
#include "platform/kernel/kernel.h"

namespace pict {

void HostLineSink::SetPalette(const uint8_t* entries, int32_t count) {
  BitmapHandle* bitmap = request_.bitmap;
  bitmap->colorCount = count;
  if (count > 0) KernelSetBitmapPalette(bitmap, entries, count);
}

void HostLineSink::SetColourOrder(int32_t colourOrder) {
  request_.bitmap->rowOrder = PICT_ROWS_TOP_FIRST;
  request_.bitmap->colorOrder = colourOrder;
}

Status HostLineSink::Deliver(const uint8_t* line, int64_t row, int64_t height) {
  int32_t flags = PICT_LINE_ALWAYS;
  if (row == 0) flags |= PICT_LINE_FIRST;
  if (row == height - 1) flags |= PICT_LINE_LAST;
  const int32_t result = request_.lineCallback(request_.fileInfo, request_.bitmap, line, flags,
                                               static_cast<int32_t>(row), 1, request_.userData);
  return result;
}

LoadPlan PlanOf(const LoadRequest& request) {
  const FileInfo& info = *request.fileInfo;
  LoadPlan plan;
  plan.fileName = request.fileName;
  plan.width = info.width;
  plan.height = info.height;
  plan.bitsPerPixel = info.bitsPerPixel;
  plan.pageCount = info.pageCount;
  plan.pageNumber = request.pageNumber;
  plan.hostWidth = request.bitmap->width;
  plan.readBufferSize = request.readBufferSize;
  const int64_t height = info.height;
  plan.firstRow = request.partialLoad ? std::max<int64_t>(request.firstLine, 0) : 0;
  plan.rowLimit =
      request.partialLoad ? std::min<int64_t>(int64_t{request.firstLine} + request.lineCount, height) : height;
  return plan;
}

namespace {

void DescribeToHost(const RasterDescription& description, const Status& found, InfoRequest& request) {
  FileInfo* info = request.fileInfo;
  if (description.hasResolution) {
    info->xResolution = description.xResolution;
    info->yResolution = description.yResolution;
  }
  if (!found.ok()) return;
  if (description.pageCount > 1) info->pageCount = description.pageCount;
  request.pageNumber = description.pageNumber;
  info->pageNumber = description.pageNumber;
  info->format = PICT_FORMAT_ID;
  info->width = description.width;
  info->height = description.height;
  info->bitsPerPixel = description.bitsPerPixel;
  info->imageSize = ImageSize(description.bitsPerPixel, description.width, description.height);
  if (description.compression) SetCompression(info, description.compression);
  info->colorOrder = description.colorOrder;
}

}  // namespace

Status GetRasterInfoForHost(InfoRequest* request, OwnSize* ownSize) {
  if (!request || !request->fileInfo) return ERROR_INVALID_REQUEST;
  RasterDescription description;
  description.pageNumber = request->pageNumber;
  const Status found = GetRasterInfo(request->fileHandle, description);
  DescribeToHost(description, found, *request);
  if (ownSize) *ownSize = description.ownSize;
  return found;
}

// What the raster reading needs of a request (a depth that lines arrive in,
// this format's FileInfo) is not what a rendering needs, which the drawing's
// load checks for itself: a request refused here goes on to the drawing.
constexpr bool kRefusalsTryDrawing = true;

RasterLoad LoadRasterForHost(LoadRequest* request) {
  if (!request || !request->bitmap || !request->fileInfo || !request->lineCallback)
    return {Failure(ERROR_INVALID_REQUEST, StatusReason::kLoadIncomplete), kRefusalsTryDrawing};
  const int32_t depth = request->bitmap->bitsPerPixel;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
    return {Failure(ERROR_BITS_PER_PIXEL, StatusReason::kLoadDepth).WithValue(depth), kRefusalsTryDrawing};
  if (request->fileInfo->format != PICT_FORMAT_ID)
    return {Failure(ERROR_INVALID_REQUEST, StatusReason::kNotThisFormat).WithValue(request->fileInfo->format),
            kRefusalsTryDrawing};
  LoadPlan plan = PlanOf(*request);
  HostLineSink sink(*request);
  const RasterLoad loaded = LoadRaster(plan, sink);
  request->pageNumber = plan.pageNumber;
  return loaded;
}

}  // namespace pict
