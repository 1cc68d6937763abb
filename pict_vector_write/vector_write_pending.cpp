// Placeholder until vector writing lands.
#include "pict_vector_write/vector_write.h"

namespace pict {

Status WriteVectorPicture(VectorHandle*, const char*) { return ERROR_INVALID_REQUEST; }

}  // namespace pict
