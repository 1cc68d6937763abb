// Forwards each of the binding's 27 functions to the real vector library and
// appends the function's name to a log that the tests read back through
// RecordingLog. Point copies and object preparation are forwarded without a
// log line, so that the log shows the drawing's life, not its arithmetic.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "platform/vector/qxveclib.h"

#define RECORDING_API extern "C" __attribute__((visibility("default")))

namespace {

std::string& Log() {
  static std::string log;
  return log;
}

void* RealLibrary() {
  static void* handle = [] {
    void* h = dlopen(REAL_QXVECLIB_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!h) std::abort();
    return h;
  }();
  return handle;
}

template <typename Function>
Function Real(const char* name) {
  void* symbol = dlsym(RealLibrary(), name);
  if (!symbol) std::abort();
  return reinterpret_cast<Function>(symbol);
}

// What Qx_VecRenderDC answers instead of drawing; SUCCESS draws.
int32_t& RenderFailure() {
  static int32_t failure = QX_SUCCESS;
  return failure;
}

void Note(const char* name) {
  Log() += name;
  Log() += '\n';
}

}  // namespace

// The log so far, one function name a line.
RECORDING_API const char* RecordingLog() { return Log().c_str(); }
RECORDING_API void RecordingClear() { Log().clear(); }
// Makes Qx_VecRenderDC fail with `result` without drawing (SUCCESS: draw again).
RECORDING_API void RecordingFailRender(int32_t result) { RenderFailure() = result; }

#define FORWARD_AS(result, name, params, args)          \
  RECORDING_API result Qx_Vec##name params {            \
    Note(#name);                                        \
    return Real<Qx_Vec##name##Fn>("Qx_Vec" #name) args; \
  }
#define FORWARD(name, params, args) FORWARD_AS(int32_t, name, params, args)
#define FORWARD_QUIET(name, params, args) \
  RECORDING_API int32_t Qx_Vec##name params { return Real<Qx_Vec##name##Fn>("Qx_Vec" #name) args; }

FORWARD(GetSize, (VectorHandle * d, int32_t m, int32_t* w, int32_t* h), (d, m, w, h))
FORWARD(Free, (VectorHandle * d), (d))
FORWARD(Init, (VectorHandle * d), (d))
FORWARD(Empty, (VectorHandle * d), (d))
FORWARD(SetParallelogram, (VectorHandle * d, const VectorPoint* a, const VectorPoint* b), (d, a, b))
FORWARD(GetParallelogram, (VectorHandle * d, VectorPoint* a, VectorPoint* b), (d, a, b))
FORWARD(GetObjectParallelogram, (VectorHandle * d, VectorObjectRef o, VectorPoint* a, VectorPoint* b, int32_t f),
        (d, o, a, b, f))
FORWARD(SetOrigin, (VectorHandle * d, const VectorPoint* p), (d, p))
FORWARD(SetCamera, (VectorHandle * d, const VectorCamera* c), (d, c))
FORWARD_QUIET(InitObject, (void* r), (r))
FORWARD(AddObject, (VectorHandle * d, VectorLayerRef l, int32_t t, const void* r, int32_t f), (d, l, t, r, f))
FORWARD_QUIET(PointCopy, (VectorPoint * a, const VectorPoint* b), (a, b))
FORWARD(AddLayer, (VectorHandle * d, const VectorLayerDesc* desc, VectorLayerRef* l, int32_t f), (d, desc, l, f))
FORWARD(SetActiveLayer, (VectorHandle * d, VectorLayerRef l), (d, l))
FORWARD(EnumLayers, (VectorHandle * d, VectorLayerCallback c, void* u), (d, c, u))
FORWARD(EnumObjectsInLayer, (VectorHandle * d, VectorLayerRef l, VectorObjectCallback c, void* u, int32_t f),
        (d, l, c, u, f))
FORWARD(GetObject, (VectorHandle * d, VectorObjectRef o, int32_t t, void* r), (d, o, t, r))
FORWARD(FreeObject, (int32_t t, void* r), (t, r))
FORWARD(SetPan, (VectorHandle * d, const VectorPoint* p), (d, p))
RECORDING_API int32_t Qx_VecRenderDC(HDC c, VectorHandle* d, int32_t f) {
  Note("RenderDC");
  if (RenderFailure() != QX_SUCCESS) return RenderFailure();
  return Real<Qx_VecRenderDCFn>("Qx_VecRenderDC")(c, d, f);
}
FORWARD(SetTranslation, (VectorHandle * d, const VectorPoint* p), (d, p))
FORWARD(ApplyTransformation, (VectorHandle * d, const VectorTransform* t), (d, t))
FORWARD_AS(VectorPolyPoint*, ObjectGetPolyPoint, (VectorHandle * d, VectorObjectRef o), (d, o))
FORWARD(CreatePolyPoint, (const void* r, VectorPolyPoint* l), (r, l))
FORWARD(FreePolyPoint, (VectorPolyPoint * l), (l))
FORWARD(GetLogPen, (const VectorPen* p, LOGPEN* l), (p, l))
FORWARD(GetLogBrush, (const VectorBrush* b, LOGBRUSH* l), (b, l))
