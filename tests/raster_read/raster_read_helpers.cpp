#include "raster_read/raster_read_helpers.h"

#include <cstring>

#include "filter/host_requests.h"
#include "pict_read/raster_read.h"
#include "platform/kernel/kernel_host.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

struct CallbackState {
  LoadResult* result;
  int32_t lineBytes;
  int32_t stopAtRow;
  int32_t stopResult;
};

int32_t RecordLine(FileInfo*, BitmapHandle*, const uint8_t* line, int32_t flags, int32_t row, int32_t count,
                   void* userData) {
  auto* state = static_cast<CallbackState*>(userData);
  EXPECT_EQ(count, 1);
  state->result->lines.emplace_back(line, line + state->lineBytes);
  state->result->flags.push_back(flags);
  state->result->rows.push_back(row);
  return row == state->stopAtRow ? state->stopResult : SUCCESS;
}

}  // namespace

std::vector<Bytes> PatternRows(int rows, int rowBytes, int seed) {
  std::vector<Bytes> out(rows, Bytes(rowBytes));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < rowBytes; ++c) out[r][c] = static_cast<uint8_t>((r * 37 + c * 11 + seed) ^ (c / 5));
  return out;
}

PictureBuilder::PixMap IndexedPixMap(int width, int height, int depth) {
  PictureBuilder::PixMap pm;
  const int rowBytes = (width * depth + 7) / 8;
  pm.rowBytes = rowBytes + rowBytes % 2;
  pm.bottom = height;
  pm.right = width;
  pm.pixelSize = depth;
  pm.cmpCount = 1;
  pm.cmpSize = depth;
  const int entries = 1 << depth;
  for (int i = 0; i < entries; ++i) {
    const uint32_t v = static_cast<uint32_t>(i * 255 / (entries - 1));
    pm.palette.push_back((v << 16) | (v << 8) | (255 - v));
  }
  return pm;
}

PictureBuilder::PixMap DirectPixMap(int width, int height, int pixelSize, int cmpCount) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = width * (pixelSize / 8);
  pm.bottom = height;
  pm.right = width;
  pm.pixelType = 16;
  pm.pixelSize = pixelSize;
  pm.cmpCount = cmpCount;
  pm.cmpSize = pixelSize == 16 ? 5 : 8;
  pm.packType = pixelSize == 16 ? 3 : 4;
  return pm;
}

Bytes PackBits8Picture(int width, const std::vector<Bytes>& rows) {
  PictureBuilder b;
  const int height = static_cast<int>(rows.size());
  b.Preamble().HeaderV2(0, 0, height, width);
  b.PixMapRecord(0x98, IndexedPixMap(width, height, 8)).PackedRows(rows, width > 250).EndPic();
  return b.bytes();
}

InfoResult RasterInfo(const Bytes& picture, int32_t pageNumber) {
  const std::string path = WriteTempFile("info.pict", picture);
  InfoResult result;
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  EXPECT_GE(request.fileHandle, 0);
  request.fileInfo = &result.info;
  request.mode = PICT_MODE_RASTER;
  request.pageNumber = pageNumber;
  result.status = Filter().info(&request);
  result.requestPage = request.pageNumber;
  KernelFileClose(request.fileHandle);
  return result;
}

FileInfo MakeInfo(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t pageCount) {
  FileInfo info;
  std::memset(&info, 0, sizeof info);
  info.format = PICT_FORMAT_ID;
  info.width = width;
  info.height = height;
  info.bitsPerPixel = bitsPerPixel;
  info.pageCount = pageCount;
  return info;
}

LoadResult LoadPicture(const Bytes& picture, FileInfo info, const LoadOptions& options) {
  const std::string path = WriteTempFile("load.pict", picture);
  LoadResult result;
  const int32_t depth = options.bitmapBitsPerPixel ? options.bitmapBitsPerPixel : info.bitsPerPixel;
  BitmapHandle* bitmap = KernelCreateBitmap(info.width > 0 && info.width < 4096 ? info.width : 1, 1, depth);
  EXPECT_NE(bitmap, nullptr);
  if (!bitmap) return result;
  const int64_t lineBytes = (static_cast<int64_t>(info.width) * info.bitsPerPixel + 7) / 8;
  CallbackState state{&result, static_cast<int32_t>(lineBytes < 1 << 20 ? lineBytes : 0), options.stopAtRow,
                      options.stopResult};
  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = path.c_str();
  request.bitmap = bitmap;
  request.lineCallback = RecordLine;
  request.userData = &state;
  request.readBufferSize = options.readBufferSize;
  request.partialLoad = options.partialLoad;
  request.firstLine = options.firstLine;
  request.lineCount = options.lineCount;
  request.fileInfo = &info;
  request.mode = PICT_MODE_RASTER;
  request.pageNumber = options.pageNumber;
  request.renderWidth = info.width;
  request.renderHeight = info.height;
  result.status = options.throughFilter ? Filter().load(&request) : pict::LoadRasterForHost(&request).status.code;
  result.colorCount = bitmap->colorCount;
  result.colorOrder = bitmap->colorOrder;
  result.rowOrder = bitmap->rowOrder;
  result.pageNumber = request.pageNumber;
  for (int32_t i = 0; i < bitmap->colorCount && bitmap->kernelPalette; ++i) {
    const uint8_t* e = bitmap->kernelPalette + 4 * i;
    result.palette.push_back((static_cast<uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0]);
  }
  KernelDestroyBitmap(bitmap);
  return result;
}

}  // namespace pict_test
