#include "kernel_io/vector_binding.h"

#include <cstddef>

namespace pict {
namespace {

// The library's functions in the order in which they are resolved, each with
// the binding entry it fills and whether the filter can do without it.
struct BindingEntry {
  const char* name;
  bool required;
  void (*store)(VectorBinding& binding, FARPROC function);
};

#define BINDING_ENTRY(name, member, required)                                \
  BindingEntry {                                                             \
    "Qx_Vec" #name, required, [](VectorBinding& binding, FARPROC function) { \
      binding.member = reinterpret_cast<decltype(binding.member)>(function); \
    }                                                                        \
  }

const BindingEntry kBindingTable[] = {
    BINDING_ENTRY(GetSize, getSize, true),
    BINDING_ENTRY(Free, free, true),
    BINDING_ENTRY(Init, init, true),
    BINDING_ENTRY(Empty, empty, true),
    BINDING_ENTRY(SetParallelogram, setParallelogram, true),
    BINDING_ENTRY(GetParallelogram, getParallelogram, false),
    BINDING_ENTRY(GetObjectParallelogram, getObjectParallelogram, false),
    BINDING_ENTRY(SetOrigin, setOrigin, true),
    BINDING_ENTRY(SetCamera, setCamera, true),
    BINDING_ENTRY(InitObject, initObject, true),
    BINDING_ENTRY(AddObject, addObject, true),
    BINDING_ENTRY(PointCopy, pointCopy, true),
    BINDING_ENTRY(AddLayer, addLayer, true),
    BINDING_ENTRY(SetActiveLayer, setActiveLayer, true),
    BINDING_ENTRY(EnumLayers, enumLayers, true),
    BINDING_ENTRY(EnumObjectsInLayer, enumObjectsInLayer, true),
    BINDING_ENTRY(GetObject, getObject, true),
    BINDING_ENTRY(FreeObject, freeObject, true),
    BINDING_ENTRY(SetPan, setPan, true),
    BINDING_ENTRY(RenderDC, renderDC, true),
    BINDING_ENTRY(SetTranslation, setTranslation, false),
    BINDING_ENTRY(ApplyTransformation, applyTransformation, false),
    BINDING_ENTRY(ObjectGetPolyPoint, objectGetPolyPoint, false),
    BINDING_ENTRY(CreatePolyPoint, createPolyPoint, false),
    BINDING_ENTRY(FreePolyPoint, freePolyPoint, false),
    BINDING_ENTRY(GetLogPen, getLogPen, false),
    BINDING_ENTRY(GetLogBrush, getLogBrush, false),
};
#undef BINDING_ENTRY
static_assert(sizeof(kBindingTable) / sizeof(kBindingTable[0]) == 27, "the library has 27 entries");

}  // namespace

Status BindVectorLibrary(VectorBinding* binding) {
  *binding = VectorBinding{};
  binding->module = LoadLibraryA(kVectorLibraryName);
  if (!binding->module) return Failure(ERROR_VECTOR_LIBRARY, StatusReason::kVectorLibraryNotLoaded);
  for (const BindingEntry& entry : kBindingTable) {
    FARPROC function = GetProcAddress(binding->module, entry.name);
    if (!function && entry.required) {
      UnbindVectorLibrary(binding);
      return Failure(ERROR_VECTOR_LIBRARY, StatusReason::kVectorFunctionMissing);
    }
    entry.store(*binding, function);
  }
  return kSuccess;
}

void UnbindVectorLibrary(VectorBinding* binding) {
  if (binding->module) FreeLibrary(binding->module);
  *binding = VectorBinding{};
}

}  // namespace pict
