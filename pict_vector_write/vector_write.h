// Vector writing: a drawing written out as drawing opcodes.
#ifndef PICT_VECTOR_WRITE_VECTOR_WRITE_H
#define PICT_VECTOR_WRITE_VECTOR_WRITE_H

#include "format/status.h"
#include "platform/vector/qxveclib.h"

namespace pict {

// fltSave in vector mode; the caller has refused a null drawing.
Status WriteVectorPicture(VectorHandle* drawing, const char* fileName);

}  // namespace pict

#endif
