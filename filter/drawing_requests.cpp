// The filter's drawing side for the host: fltInfo's and fltLoad's vector
// attempts, and the rendering of a drawing into the host's lines.
#include "filter/drawing_requests.h"

#include <cstring>

#include "filter/host_requests.h"
#include "format/file_info.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/vector_binding.h"
#include "pict_vector_read/vector_reader.h"
#include "platform/kernel/kernel.h"

namespace pict {
namespace {

constexpr int32_t kDefaultDrawingSize = 400;
constexpr int32_t kRenderBitsPerPixel = 24;
constexpr int32_t kBitmapRecordSize = sizeof(BitmapHandle);

// Releases the reader's state on every exit; declared after the binding's
// guard, so that it runs before the library is unloaded.
class ReaderGuard {
 public:
  explicit ReaderGuard(VectorReader* reader) : reader_(reader) {}
  ReaderGuard(const ReaderGuard&) = delete;
  ReaderGuard& operator=(const ReaderGuard&) = delete;
  ~ReaderGuard() { ReleaseVectorReader(reader_); }

 private:
  VectorReader* reader_;
};

// The filter's own drawing for a rendered load, freed once on every exit.
class RenderDrawingGuard {
 public:
  RenderDrawingGuard(const VectorBinding& binding, VectorHandle* drawing) : binding_(binding), drawing_(drawing) {}
  RenderDrawingGuard(const RenderDrawingGuard&) = delete;
  RenderDrawingGuard& operator=(const RenderDrawingGuard&) = delete;
  ~RenderDrawingGuard() {
    if (drawing_) binding_.free(drawing_);
  }

 private:
  const VectorBinding& binding_;
  VectorHandle* drawing_;
};

// The render bitmap: its storage is released once it was allocated.
class RenderBitmapGuard {
 public:
  explicit RenderBitmapGuard(BitmapHandle* bitmap) : bitmap_(bitmap) {}
  RenderBitmapGuard(const RenderBitmapGuard&) = delete;
  RenderBitmapGuard& operator=(const RenderBitmapGuard&) = delete;
  ~RenderBitmapGuard() {
    if (allocated_) KernelReleaseBitmap(bitmap_);
  }
  void SetAllocated() { allocated_ = true; }

 private:
  BitmapHandle* bitmap_;
  bool allocated_ = false;
};

// Renders the drawing into a 24-bit bitmap of the request's render size and
// delivers its rows, top line first, to the line callback.
Status RenderAndDeliver(LoadRequest* request, const VectorBinding& binding, VectorHandle* drawing) {
  if (!request->lineCallback) return Failure(ERROR_INVALID_REQUEST, StatusReason::kLoadIncomplete);
  BitmapHandle record;
  std::memset(&record, 0, sizeof record);
  KernelBlock row;  // freed after the bitmap is released
  KernelInitBitmap(&record, kBitmapRecordSize, request->renderWidth, request->renderHeight, kRenderBitsPerPixel);
  if (request->bitmap) record.colorOrder = request->bitmap->colorOrder;
  RETURN_IF_FAILED(KernelAllocateBitmap(&record, 1));
  RenderBitmapGuard bitmapGuard(&record);
  bitmapGuard.SetAllocated();

  HDC context = KernelCreateBitmapDC(&record);
  if (!context) return Failure(ERROR_NO_MEMORY, StatusReason::kNoRenderContext);
  KernelFillBitmap(&record, 0);
  binding.setCamera(drawing, nullptr);
  SetRect(&drawing->viewport, 0, 0, request->renderWidth, request->renderHeight);
  const VectorPoint noPan{};
  binding.setPan(drawing, &noPan);
  if (request->renderOption == 1) drawing->renderOption = 1;
  // The render's result is not the load's, except for a drawing that the
  // library refuses as more work than a render allows: that is refused, not
  // delivered as blank paper.
  const int32_t rendered = binding.renderDC(context, drawing, QX_RENDER_PAPER);
  KernelDeleteBitmapDC(context);
  if (rendered == QX_ERROR_TOO_MUCH_WORK) return Failure(ERROR_NO_MEMORY, StatusReason::kRenderTooMuchWork);

  if (BitmapHandle* bitmap = request->bitmap) {
    bitmap->xResolution = request->xResolution;
    bitmap->yResolution = request->yResolution;
    bitmap->colorOrder = PICT_COLORS_BGR;
  }

  RETURN_IF_FAILED(row.Allocate(record.bytesPerLine));
  KernelAccessBitmap(&record);
  HostLineSink sink(*request);
  const int32_t height = record.height;
  for (int32_t i = 0; i < height; ++i) {
    KernelGetBitmapRow(&record, row.get(), height - 1 - i, record.bytesPerLine);
    RETURN_IF_FAILED(sink.Deliver(row.bytes(), i, height));
  }
  return kSuccess;
}

}  // namespace

// fltInfo's vector attempt: the picture read as a drawing and reported as a
// 24-bit image of the requested (or the library's) size. A request of no
// size gets 400 x 400 for a drawing; a picture whose bit maps made it a
// drawing has a size of its own, and its resolution.
Status VectorInfo(InfoRequest* request, const OwnSize& ownSize) {
  FileInfo* info = request->fileInfo;
  if (!info) return ERROR_INVALID_REQUEST;
  VectorReader reader;
  RETURN_IF_FAILED(BindVectorLibrary(&reader.binding));
  VectorBindingGuard bindingGuard(&reader.binding);
  ReaderGuard readerGuard(&reader);

  reader.ownsDrawing = true;
  RETURN_IF_FAILED(SeekTo(request->fileHandle, 0));
  ResetVectorReader(&reader);
  RETURN_IF_FAILED(RunVectorReader(&reader, request->fileHandle));

  const bool sizeless = request->requestedWidth <= 0 && request->requestedHeight <= 0;
  const bool own = sizeless && ownSize.known();
  int32_t width = request->requestedWidth > 0 ? request->requestedWidth : own ? ownSize.width : kDefaultDrawingSize;
  int32_t height = request->requestedHeight > 0 ? request->requestedHeight : own ? ownSize.height : kDefaultDrawingSize;
  Status result = kSuccess;
  if (request->sizeMode != 1) result = reader.binding.getSize(reader.drawing, request->sizeMode, &width, &height);
  if (!result.ok()) return result;

  info->format = PICT_FORMAT_ID;
  info->rowOrder = PICT_ROWS_TOP_FIRST;
  info->colorOrder = PICT_COLORS_RGB;
  info->width = width;
  info->height = height;
  const bool ownResolution = own && ownSize.hasResolution;
  info->xResolution = ownResolution ? ownSize.xResolution : request->xResolution;
  info->yResolution = ownResolution ? ownSize.yResolution : request->yResolution;
  info->bitsPerPixel = kRenderBitsPerPixel;
  info->imageSize = ImageSize(kRenderBitsPerPixel, width, height);
  SetCompression(info, kCompressionNone);
  return kSuccess;
}

// fltLoad's vector side: a vector load into the caller's drawing, or the
// drawing read and rendered after a failed raster attempt.
Status VectorLoad(LoadRequest* request, bool render) {
  VectorReader reader;
  RETURN_IF_FAILED(BindVectorLibrary(&reader.binding));
  VectorBindingGuard bindingGuard(&reader.binding);
  ReaderGuard readerGuard(&reader);

  VectorHandle renderDrawing;
  VectorHandle* drawing = request->vector;
  if (render) {
    std::memset(&renderDrawing, 0, sizeof renderDrawing);
    reader.binding.init(&renderDrawing);
    drawing = &renderDrawing;
  }
  RenderDrawingGuard drawingGuard(reader.binding, render ? drawing : nullptr);

  reader.ownsDrawing = false;
  reader.drawing = drawing;
  Status result = kSuccess;
  {
    KernelFile file;
    if (!file.Open(request->fileName, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ)) {
      reader.drawing = nullptr;
      return Failure(ERROR_FILE_ACCESS, StatusReason::kCannotOpenForReading);
    }
    ResetVectorReader(&reader);
    result = RunVectorReader(&reader, file.handle());
  }
  // The drawing leaves the reader here: the render drawing is freed by its
  // guard, the caller's drawing survives a successful load.
  reader.drawing = nullptr;
  if (!result.ok()) {
    if (!render) reader.binding.free(drawing);
    return result;
  }
  if (!render) return kSuccess;
  return RenderAndDeliver(request, reader.binding, drawing);
}

}  // namespace pict
