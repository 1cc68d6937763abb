// The filter's three entry points: the mode checks, the choice between the
// raster and the vector side, and the fall-back from a failed raster attempt
// to the drawing.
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

bool IsKnownMode(int32_t mode) { return mode == PICT_MODE_RASTER || mode == PICT_MODE_VECTOR; }

}  // namespace
}  // namespace pict

using pict::Status;

PICT_EXPORT int32_t fltInfo(InfoRequest* request) {
  if (!request || !pict::IsKnownMode(request->mode)) return ERROR_INVALID_REQUEST;
  pict::OwnSize ownSize;
  if (request->mode == PICT_MODE_RASTER) {
    const Status raster = pict::GetRasterInfoForHost(request, &ownSize);
    if (raster.ok()) return SUCCESS;
    if (!pict::LeavesPictureToDrawing(raster)) return raster.code;
  }
  return pict::VectorInfo(request, ownSize).code;
}

PICT_EXPORT int32_t fltLoad(LoadRequest* request) {
  if (!request || !pict::IsKnownMode(request->mode)) return ERROR_INVALID_REQUEST;
  if (request->mode == PICT_MODE_VECTOR) {
    if (!request->vector) return ERROR_NO_VECTOR_HANDLE;
    return pict::VectorLoad(request, false).code;
  }
  // A raster attempt that leaves the picture to the drawing is dropped for
  // it; any other failure is the picture's (a load that the host's callback
  // ended, a broken file or image, no memory): its code goes back, and no
  // drawing delivers lines that the host no longer wants.
  bool loadIsOver = false;
  const Status raster = pict::LoadRasterForHost(request, &loadIsOver);
  if (raster.ok() || loadIsOver) return raster.code;
  return pict::VectorLoad(request, true).code;
}

PICT_EXPORT int32_t fltSave(SaveRequest* request) {
  if (!request) return ERROR_INVALID_REQUEST;
  const int32_t mode = request->mode;
  if (mode == PICT_MODE_RASTER) return pict::WriteRasterPicture(request).code;
  if (mode == PICT_MODE_VECTOR) {
    VectorHandle* drawing = request->vector;
    if (!drawing) return ERROR_NO_VECTOR_HANDLE;
    return pict::WriteVectorPicture(drawing, request->fileName).code;
  }
  return ERROR_INVALID_REQUEST;
}
