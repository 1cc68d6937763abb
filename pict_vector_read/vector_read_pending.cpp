// Placeholder until vector reading lands.
#include "pict_vector_read/vector_reader.h"

namespace pict {

void ResetVectorReader(VectorReader* reader) {
  VectorBinding binding = reader->binding;
  const int32_t owns = reader->ownsDrawing;
  VectorHandle* drawing = owns ? nullptr : reader->drawing;
  *reader = VectorReader{};
  reader->binding = binding;
  reader->ownsDrawing = owns;
  reader->drawing = drawing;
}

void ReleaseVectorReader(VectorReader* reader) { ResetVectorReader(reader); }

Status RunVectorReader(VectorReader*, int32_t) { return ERROR_INVALID_REQUEST; }

}  // namespace pict
