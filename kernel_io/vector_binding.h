// The run-time binding of the vector library: its module and one entry per
// function, resolved by name for the length of one vector operation.
#ifndef PICT_KERNEL_IO_VECTOR_BINDING_H
#define PICT_KERNEL_IO_VECTOR_BINDING_H

#include "format/status.h"
#include "platform/vector/qxveclib.h"

namespace pict {

// The file name by which the vector library is loaded.
inline constexpr const char* kVectorLibraryName = "QXVECLIB.DLL";

struct VectorBinding {
  HMODULE module = nullptr;
  Qx_VecGetSizeFn getSize = nullptr;
  Qx_VecFreeFn free = nullptr;
  Qx_VecInitFn init = nullptr;
  Qx_VecEmptyFn empty = nullptr;
  Qx_VecSetParallelogramFn setParallelogram = nullptr;
  Qx_VecGetParallelogramFn getParallelogram = nullptr;              // optional
  Qx_VecGetObjectParallelogramFn getObjectParallelogram = nullptr;  // optional
  Qx_VecSetOriginFn setOrigin = nullptr;
  Qx_VecSetCameraFn setCamera = nullptr;
  Qx_VecInitObjectFn initObject = nullptr;
  Qx_VecAddObjectFn addObject = nullptr;
  Qx_VecPointCopyFn pointCopy = nullptr;
  Qx_VecAddLayerFn addLayer = nullptr;
  Qx_VecSetActiveLayerFn setActiveLayer = nullptr;
  Qx_VecEnumLayersFn enumLayers = nullptr;
  Qx_VecEnumObjectsInLayerFn enumObjectsInLayer = nullptr;
  Qx_VecGetObjectFn getObject = nullptr;
  Qx_VecFreeObjectFn freeObject = nullptr;
  Qx_VecSetPanFn setPan = nullptr;
  Qx_VecRenderDCFn renderDC = nullptr;
  Qx_VecSetTranslationFn setTranslation = nullptr;            // optional
  Qx_VecApplyTransformationFn applyTransformation = nullptr;  // optional
  Qx_VecObjectGetPolyPointFn objectGetPolyPoint = nullptr;    // optional
  Qx_VecCreatePolyPointFn createPolyPoint = nullptr;          // optional
  Qx_VecFreePolyPointFn freePolyPoint = nullptr;              // optional
  Qx_VecGetLogPenFn getLogPen = nullptr;                      // optional
  Qx_VecGetLogBrushFn getLogBrush = nullptr;                  // optional
};

// Clears the binding, loads the library and resolves its 27 functions.
// ERROR_VECTOR_LIBRARY, with nothing left loaded, when the library is not
// found or lacks a required function.
Status BindVectorLibrary(VectorBinding* binding);
// Unloads the library if it is loaded and clears the binding.
void UnbindVectorLibrary(VectorBinding* binding);

// Unbinds on every exit of the scope that bound.
class VectorBindingGuard {
 public:
  explicit VectorBindingGuard(VectorBinding* binding) : binding_(binding) {}
  VectorBindingGuard(const VectorBindingGuard&) = delete;
  VectorBindingGuard& operator=(const VectorBindingGuard&) = delete;
  ~VectorBindingGuard() { UnbindVectorLibrary(binding_); }

 private:
  VectorBinding* binding_;
};

}  // namespace pict

#endif
