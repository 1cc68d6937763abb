// The state of one vector read: the binding, the drawing that receives the
// objects, the opcode stream over the picture and the drawing attributes.
#ifndef PICT_VECTOR_READ_VECTOR_READER_H
#define PICT_VECTOR_READ_VECTOR_READER_H

#include <cstdint>

#include "format/status.h"
#include "kernel_io/vector_binding.h"
#include "platform/vector/qxveclib.h"

namespace pict {

// One opcode at a time, with its data in a buffer that grows to fit.
struct OpcodeStream {
  int32_t file = -1;    // kernel handle, -1 while closed
  int32_t version = 0;  // 1 or 2 once the header is read
  int32_t opcode = 0;   // current opcode, 0 to 0xFFFF
  uint8_t* data = nullptr;
  int32_t length = 0;    // bytes of the current opcode's data held
  int32_t capacity = 0;  // size of the data buffer
};

struct VectorReader {
  VectorBinding binding;
  int32_t ownsDrawing = 0;  // set by the caller
  VectorHandle* drawing = nullptr;
  OpcodeStream stream;
  int32_t layerCreated = 0;
  VectorPen outlinePen{};
  VectorPen invisiblePen{};
  VectorBrush fillBrush{};
  VectorBrush hollowBrush{};
  int32_t textSize = 0;
  VectorPoint lastRectangle[2]{};
  VectorPoint penPosition{};
  VectorPoint textPosition{};
  VectorPoint* polygonPoints = nullptr;
  int32_t polygonCapacity = 0;
};

// Brings every field but the binding and the owns-drawing flag to its initial
// value; a caller's drawing stays attached. Releases nothing.
void ResetVectorReader(VectorReader* reader);
// Frees the drawing (and its storage when owned), the polygon block and the
// stream's buffer, then resets. The file is the caller's.
void ReleaseVectorReader(VectorReader* reader);
// Reads the picture on `file` into the reader's drawing.
Status RunVectorReader(VectorReader* reader, int32_t file);

}  // namespace pict

#endif
