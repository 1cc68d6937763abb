// A stand-in vector library whose functions only exist: the binding looks
// names up and never calls them here. Which names exist depends on the
// variant that the build defines.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default"))) int

#define FAKE_FUNCTION(name) \
  FAKE_EXPORT name() { return 1; }

FAKE_FUNCTION(Qx_VecGetSize)
FAKE_FUNCTION(Qx_VecFree)
FAKE_FUNCTION(Qx_VecInit)
FAKE_FUNCTION(Qx_VecEmpty)
FAKE_FUNCTION(Qx_VecSetParallelogram)
FAKE_FUNCTION(Qx_VecSetOrigin)
FAKE_FUNCTION(Qx_VecSetCamera)
FAKE_FUNCTION(Qx_VecInitObject)
FAKE_FUNCTION(Qx_VecAddObject)
FAKE_FUNCTION(Qx_VecPointCopy)
FAKE_FUNCTION(Qx_VecAddLayer)
FAKE_FUNCTION(Qx_VecSetActiveLayer)
FAKE_FUNCTION(Qx_VecEnumLayers)
FAKE_FUNCTION(Qx_VecEnumObjectsInLayer)
FAKE_FUNCTION(Qx_VecGetObject)
FAKE_FUNCTION(Qx_VecFreeObject)
FAKE_FUNCTION(Qx_VecSetPan)
#if !defined(FAKE_MISSING_REQUIRED)
FAKE_FUNCTION(Qx_VecRenderDC)
#endif
#if !defined(FAKE_REQUIRED_ONLY)
FAKE_FUNCTION(Qx_VecGetParallelogram)
FAKE_FUNCTION(Qx_VecGetObjectParallelogram)
FAKE_FUNCTION(Qx_VecSetTranslation)
FAKE_FUNCTION(Qx_VecApplyTransformation)
FAKE_FUNCTION(Qx_VecObjectGetPolyPoint)
FAKE_FUNCTION(Qx_VecCreatePolyPoint)
FAKE_FUNCTION(Qx_VecFreePolyPoint)
FAKE_FUNCTION(Qx_VecGetLogPen)
FAKE_FUNCTION(Qx_VecGetLogBrush)
#endif
