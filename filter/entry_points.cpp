// The filter's three entry points: the mode checks, the choice between the
// raster and the vector side, and the fall-back from a failed raster attempt
// to the drawing; and fltLastMessage, which tells a host in words what the
// last of them failed on, on the host's thread.
#include "abi/pict_filter.h"
#include "filter/drawing_requests.h"
#include "filter/host_requests.h"
#include "format/status.h"
#include "pict_read/raster_read.h"
#include "pict_vector_write/vector_write.h"
#include "pict_write/raster_write.h"

#define PICT_EXPORT extern "C" __attribute__((visibility("default")))

namespace pict {
namespace {

// The status of the last entry point called on each thread: batch hosts call
// the entry points from many threads at once, and each asks about its own
// call. Kept as the status, put into words only when a host asks. Its 16
// bytes live in the static TLS that the loader keeps for plug-ins (the
// initial-exec model): no dynamic TLS block per thread, which costs a
// __tls_get_addr call on each entry and which LeakSanitizer misreads on
// this system's C library (it crashed at exit).
[[gnu::tls_model("initial-exec")]] thread_local Status lastResult;

// What an entry point returns: the status's code, its words kept for
// fltLastMessage.
int32_t Returned(const Status& status) {
  lastResult = status;
  return status.code;
}

bool IsKnownMode(int32_t mode) { return mode == PICT_MODE_RASTER || mode == PICT_MODE_VECTOR; }

template <typename Request>
Status CheckRequest(const Request* request) {
  if (!request) return Failure(ERROR_INVALID_REQUEST, StatusReason::kNoRequest);
  if (!IsKnownMode(request->mode))
    return Failure(ERROR_INVALID_REQUEST, StatusReason::kUnknownMode).WithValue(request->mode);
  return kSuccess;
}

Status Info(InfoRequest* request) {
  RETURN_IF_FAILED(CheckRequest(request));
  OwnSize ownSize;
  if (request->mode == PICT_MODE_RASTER) {
    const Status raster = GetRasterInfoForHost(request, &ownSize);
    if (raster.ok() || !LeavesPictureToDrawing(raster)) return raster;
  }
  return VectorInfo(request, ownSize);
}

Status Load(LoadRequest* request) {
  RETURN_IF_FAILED(CheckRequest(request));
  if (request->mode == PICT_MODE_VECTOR) {
    if (!request->vector) return ERROR_NO_VECTOR_HANDLE;
    return VectorLoad(request, false);
  }
  // A raster attempt that leaves the picture to the drawing is dropped for
  // it; any other failure is the picture's (a load that the host's callback
  // ended, a broken file or image, no memory): its code goes back, and no
  // drawing delivers lines that the host no longer wants.
  const RasterLoad raster = LoadRasterForHost(request);
  if (!raster.drawingNext) return raster.status;
  return VectorLoad(request, true);
}

Status Save(SaveRequest* request) {
  RETURN_IF_FAILED(CheckRequest(request));
  if (request->mode == PICT_MODE_RASTER) return WriteRasterPicture(request);
  VectorHandle* drawing = request->vector;
  if (!drawing) return ERROR_NO_VECTOR_HANDLE;
  return WriteVectorPicture(drawing, request->fileName);
}

}  // namespace
}  // namespace pict

PICT_EXPORT int32_t fltInfo(InfoRequest* request) { return pict::Returned(pict::Info(request)); }

PICT_EXPORT int32_t fltLoad(LoadRequest* request) { return pict::Returned(pict::Load(request)); }

PICT_EXPORT int32_t fltSave(SaveRequest* request) { return pict::Returned(pict::Save(request)); }

PICT_EXPORT int32_t fltLastMessage(char* buffer, int32_t size) {
  const size_t length = pict::FormatStatusMessage(pict::lastResult, buffer, size > 0 && buffer ? size : 0);
  return static_cast<int32_t>(length < INT32_MAX ? length : INT32_MAX);
}
