// Drawings, layers and objects: the handle's life cycle, the object store,
// enumeration, extents and sizes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/vector/vector_internal.h"

namespace qxvec {

StoredObject::~StoredObject() {
  if (polyPoint) ReleasePolyPoint(polyPoint.get());
  if (record != nullptr) {
    ReleaseRecordArrays(*layout, record);
    ReleaseBlock(record);
  }
}

Store::~Store() { DestroyFontCache(fonts); }

Store* StoreOf(VectorHandle* drawing) {
  if (drawing == nullptr || drawing->size != static_cast<int32_t>(sizeof(VectorHandle)) ||
      drawing->magic != kHandleMagic || drawing->store == nullptr)
    return nullptr;
  auto* store = static_cast<Store*>(drawing->store);
  // A copy of a handle's bytes is not the drawing: the store knows its owner.
  if (store->magic != kStoreMagic || store->owner != drawing) return nullptr;
  return store;
}

StoredObject* FindObject(Store* store, const void* objectRef) {
  const auto found = store->objectsByRecord.find(objectRef);
  return found == store->objectsByRecord.end() ? nullptr : found->second;
}

Box ViewExtent(Store* store) {
  if (store->explicitExtent) return store->fixedExtent;
  return store->extent;
}

namespace {

// No C++ exception leaves the library: an allocation failure becomes the
// status it stands for.
template <typename Body>
int32_t Guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return QX_ERROR_NO_MEMORY;
  } catch (...) {
    return QX_ERROR_INVALID_ARGUMENT;
  }
}

void RecomputeExtent(Store* store) {
  store->extent = Box{};
  for (const auto& layer : store->layers) {
    for (const auto& object : layer->objects) store->extent.Add(object->bounds);
  }
}

void ClearStore(Store* store) {
  store->objectsByRecord.clear();
  store->layers.clear();
  EmptyShelf(&store->patterns);
  store->activeLayer = nullptr;
  store->extent = Box{};
  store->explicitExtent = false;
  store->fixedExtent = Box{};
  store->hasCamera = false;
  store->camera = VectorCamera{};
  store->origin = VectorPoint{};
  store->pan = VectorPoint{};
  store->translation = VectorPoint{};
  store->nextId = 1;
}

// The handle is packed: its points are copied byte-wise, never bound by reference.
void WriteExtentPoints(VectorHandle* drawing, const VectorPoint& low, const VectorPoint& high) {
  std::memcpy(reinterpret_cast<uint8_t*>(drawing) + offsetof(VectorHandle, extentLow), &low, sizeof low);
  std::memcpy(reinterpret_cast<uint8_t*>(drawing) + offsetof(VectorHandle, extentHigh), &high, sizeof high);
}

void WriteExtent(VectorHandle* drawing, const Box& box) {
  VectorPoint low{}, high{};
  if (!box.empty) {
    low.x = box.lowX;
    low.y = box.lowY;
    high.x = box.highX;
    high.y = box.highY;
  }
  WriteExtentPoints(drawing, low, high);
}

Layer* FindLayer(Store* store, VectorLayerRef ref) {
  for (const auto& layer : store->layers) {
    if (layer.get() == ref) return layer.get();
  }
  return nullptr;
}

bool Finite(const VectorPoint& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// Moves every point of a record through the transformation. Shapes given by
// a centre and radii stay axis-aligned: their radii scale with the lengths
// of the transformed axes, and arc angles follow the turned start direction.
void TransformRecord(const ObjectLayout& layout, void* record, const VectorTransform& t) {
  auto map = [&](VectorPoint* p) {
    const double x = p->x, y = p->y;
    p->x = t.a * x + t.c * y + t.e;
    p->y = t.b * x + t.d * y + t.f;
  };
  const double scaleX = std::hypot(t.a, t.b), scaleY = std::hypot(t.c, t.d);
  const double determinant = t.a * t.d - t.b * t.c;
  auto turnAngles = [&](double* start, double* sweep) {
    const double a = *start * 3.14159265358979323846 / 180.0;
    const double dx = std::cos(a), dy = std::sin(a);
    *start = std::atan2(t.b * dx + t.d * dy, t.a * dx + t.c * dy) * 180.0 / 3.14159265358979323846;
    if (determinant < 0) *sweep = -*sweep;
  };
  auto* bytes = static_cast<uint8_t*>(record);
  switch (layout.type) {
    case VECTOR_POINT:
      map(&reinterpret_cast<VectorPointObject*>(bytes)->point);
      break;
    case VECTOR_LINE: {
      auto* o = reinterpret_cast<VectorLineObject*>(bytes);
      map(&o->start);
      map(&o->end);
      break;
    }
    case VECTOR_RECTANGLE: {
      auto* o = reinterpret_cast<VectorRectObject*>(bytes);
      map(&o->corner1);
      map(&o->corner2);
      break;
    }
    case VECTOR_ROUND_RECT: {
      auto* o = reinterpret_cast<VectorRoundRectObject*>(bytes);
      map(&o->corner1);
      map(&o->corner2);
      o->ovalWidth *= scaleX;
      o->ovalHeight *= scaleY;
      break;
    }
    case VECTOR_ELLIPSE:
    case VECTOR_CIRCLE: {
      auto* o = reinterpret_cast<VectorEllipseObject*>(bytes);
      map(&o->centre);
      if (layout.type == VECTOR_CIRCLE) {
        o->radiusX *= std::sqrt(std::fabs(determinant));
      } else {
        o->radiusX *= scaleX;
        o->radiusY *= scaleY;
      }
      break;
    }
    case VECTOR_ARC: {
      auto* o = reinterpret_cast<VectorArcObject*>(bytes);
      map(&o->centre);
      o->radius *= std::sqrt(std::fabs(determinant));
      turnAngles(&o->startAngle, &o->sweep);
      break;
    }
    case VECTOR_ELLIPTIC_ARC:
    case VECTOR_PIE:
    case VECTOR_CHORD: {
      auto* o = reinterpret_cast<VectorClosedArcObject*>(bytes);
      map(&o->centre);
      o->radiusX *= scaleX;
      o->radiusY *= scaleY;
      turnAngles(&o->startAngle, &o->sweep);
      break;
    }
    case VECTOR_REGION:  // moved, not scaled: its bands stay whole units
      map(&reinterpret_cast<VectorRegionObject*>(bytes)->origin);
      break;
    case VECTOR_CLIP: {  // its rectangles stay upright: the box of each turned one
      auto* o = reinterpret_cast<VectorClipObject*>(bytes);
      for (int32_t i = 0; o->rects != nullptr && i < o->count; ++i) {
        VectorClipRect& r = o->rects[i];
        VectorPoint corners[4] = {};
        corners[0].x = corners[3].x = r.x1;
        corners[1].x = corners[2].x = r.x2;
        corners[0].y = corners[1].y = r.y1;
        corners[2].y = corners[3].y = r.y2;
        for (VectorPoint& corner : corners) map(&corner);
        r.x1 = r.x2 = corners[0].x;
        r.y1 = r.y2 = corners[0].y;
        for (const VectorPoint& corner : corners) {
          r.x1 = std::min(r.x1, corner.x);
          r.x2 = std::max(r.x2, corner.x);
          r.y1 = std::min(r.y1, corner.y);
          r.y2 = std::max(r.y2, corner.y);
        }
      }
      break;
    }
    case VECTOR_TEXT: {
      auto* o = reinterpret_cast<VectorTextObject*>(bytes);
      map(&o->position);
      o->height *= scaleY;
      break;
    }
    default: {
      VectorPoint* points = PointsOf(record, layout);
      const int32_t count = CountOf(record, layout);
      for (int32_t i = 0; points != nullptr && i < count; ++i) map(&points[i]);
      break;
    }
  }
}

}  // namespace
}  // namespace qxvec

using namespace qxvec;

extern "C" {

QXVEC_API int32_t Qx_VecInit(VectorHandle* drawing) {
  if (drawing == nullptr) return QX_ERROR_NO_DRAWING;
  return Guarded([&] {
    auto* store = new Store();
    // Initialising a live drawing again releases what it holds first.
    if (Store* old = StoreOf(drawing)) delete old;
    std::memset(drawing, 0, sizeof *drawing);
    drawing->size = sizeof(VectorHandle);
    drawing->magic = kHandleMagic;
    drawing->store = store;
    drawing->renderOption = QX_RENDER_ANTIALIAS;
    store->owner = drawing;
    return QX_SUCCESS;
  });
}

QXVEC_API int32_t Qx_VecFree(VectorHandle* drawing) {
  if (drawing == nullptr) return QX_ERROR_NO_DRAWING;
  Store* store = StoreOf(drawing);
  // A drawing that was freed already, or never set up, holds nothing.
  if (store == nullptr) return QX_SUCCESS;
  delete store;
  drawing->store = nullptr;
  drawing->magic = 0;
  WriteExtent(drawing, Box{});
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecEmpty(VectorHandle* drawing) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  ClearStore(store);
  WriteExtent(drawing, Box{});
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecAddLayer(VectorHandle* drawing, const VectorLayerDesc* description, VectorLayerRef* layer,
                                 int32_t /*flags*/) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (description == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  if (description->size < static_cast<int32_t>(sizeof(VectorLayerDesc))) return QX_ERROR_BAD_RECORD;
  return Guarded([&] {
    auto created = std::make_unique<Layer>();
    std::memcpy(&created->description, description, sizeof(VectorLayerDesc));
    created->description.size = sizeof(VectorLayerDesc);
    created->description.name[sizeof created->description.name - 1] = '\0';
    Layer* added = created.get();
    store->layers.push_back(std::move(created));
    if (layer != nullptr) *layer = added;
    return QX_SUCCESS;
  });
}

QXVEC_API int32_t Qx_VecSetActiveLayer(VectorHandle* drawing, VectorLayerRef layer) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  Layer* found = FindLayer(store, layer);
  if (found == nullptr) return QX_ERROR_NO_LAYER;
  store->activeLayer = found;
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecInitObject(void* record) {
  if (record == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  // Only the library's part of the header: the caller writes size and type.
  std::memset(static_cast<uint8_t*>(record) + offsetof(VectorObjectHeader, flags), 0,
              sizeof(VectorObjectHeader) - offsetof(VectorObjectHeader, flags));
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecAddObject(VectorHandle* drawing, VectorLayerRef layer, int32_t type, const void* record,
                                  int32_t /*flags*/) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (record == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  const ObjectLayout* layout = FindLayout(type);
  if (layout == nullptr) return QX_ERROR_UNKNOWN_TYPE;
  const auto* header = static_cast<const VectorObjectHeader*>(record);
  if (header->size < layout->size || !SameLayout(header->type, type)) return QX_ERROR_BAD_RECORD;
  Layer* target = layer == nullptr ? store->activeLayer : FindLayer(store, layer);
  if (target == nullptr) return QX_ERROR_NO_LAYER;
  const int32_t valid = ValidateRecord(*layout, record);
  if (valid != QX_SUCCESS) return valid;
  return Guarded([&] {
    auto object = std::make_unique<StoredObject>();
    object->layout = layout;
    object->layer = target;
    object->record = static_cast<uint8_t*>(AllocateBlock(layout->size));
    if (object->record == nullptr) return QX_ERROR_NO_MEMORY;
    const int32_t copied = DeepCopyRecord(*layout, record, object->record, &store->patterns);
    if (copied != QX_SUCCESS) return copied;
    auto* stored = reinterpret_cast<VectorObjectHeader*>(object->record);
    stored->size = layout->size;
    stored->type = type;
    stored->layer = static_cast<int32_t>(
        std::find_if(store->layers.begin(), store->layers.end(), [&](const auto& l) { return l.get() == target; }) -
        store->layers.begin());
    stored->id = store->nextId;
    object->bounds = ObjectBounds(store, *layout, object->record);
    // Either both the index and the layer hold the object, or neither.
    StoredObject* added = object.get();
    store->objectsByRecord.emplace(added->record, added);
    try {
      target->objects.push_back(std::move(object));
    } catch (...) {
      store->objectsByRecord.erase(added->record);
      throw;
    }
    store->extent.Add(added->bounds);
    ++store->nextId;
    WriteExtent(drawing, ViewExtent(store));
    return QX_SUCCESS;
  });
}

QXVEC_API int32_t Qx_VecPointCopy(VectorPoint* destination, const VectorPoint* source) {
  if (destination == nullptr || source == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  std::memmove(destination, source, sizeof(VectorPoint));
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecEnumLayers(VectorHandle* drawing, VectorLayerCallback callback, void* userData) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (callback == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  // By index: a callback may add layers, which are then visited too.
  for (size_t i = 0; i < store->layers.size(); ++i) {
    const int32_t result = callback(drawing, store->layers[i].get(), userData);
    if (result != QX_SUCCESS) return result;
  }
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecEnumObjectsInLayer(VectorHandle* drawing, VectorLayerRef layer, VectorObjectCallback callback,
                                           void* userData, int32_t /*flags*/) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (callback == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  Layer* found = layer == nullptr ? store->activeLayer : FindLayer(store, layer);
  if (found == nullptr) return QX_ERROR_NO_LAYER;
  for (size_t i = 0; i < found->objects.size(); ++i) {
    const int32_t result = callback(drawing, found->objects[i]->record, userData);
    if (result != QX_SUCCESS) return result;
  }
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecGetObject(VectorHandle* drawing, VectorObjectRef object, int32_t type, void* record) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (record == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  StoredObject* stored = FindObject(store, object);
  if (stored == nullptr) return QX_ERROR_UNKNOWN_OBJECT;
  if (FindLayout(type) == nullptr) return QX_ERROR_UNKNOWN_TYPE;
  if (!SameLayout(stored->layout->type, type)) return QX_ERROR_BAD_RECORD;
  return Guarded([&] { return DeepCopyRecord(*stored->layout, stored->record, record); });
}

QXVEC_API int32_t Qx_VecFreeObject(int32_t type, void* record) {
  if (record == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  const ObjectLayout* layout = FindLayout(type);
  if (layout == nullptr) return QX_ERROR_UNKNOWN_TYPE;
  ReleaseRecordArrays(*layout, record);
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecSetParallelogram(VectorHandle* drawing, const VectorPoint* low, const VectorPoint* high) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if ((low == nullptr) != (high == nullptr)) return QX_ERROR_INVALID_ARGUMENT;
  if (low == nullptr) {
    // Kept up to date as objects are added, so that callers may ask after every object.
    store->explicitExtent = false;
    WriteExtent(drawing, store->extent);
    return QX_SUCCESS;
  }
  if (!Finite(*low) || !Finite(*high)) return QX_ERROR_EMPTY_EXTENT;
  Box box;
  box.Add(low->x, low->y);
  box.Add(high->x, high->y);
  store->explicitExtent = true;
  store->fixedExtent = box;
  WriteExtent(drawing, box);
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecGetParallelogram(VectorHandle* drawing, VectorPoint* low, VectorPoint* high) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (low == nullptr || high == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  std::memcpy(low, reinterpret_cast<const uint8_t*>(drawing) + offsetof(VectorHandle, extentLow), sizeof *low);
  std::memcpy(high, reinterpret_cast<const uint8_t*>(drawing) + offsetof(VectorHandle, extentHigh), sizeof *high);
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecGetObjectParallelogram(VectorHandle* drawing, VectorObjectRef object, VectorPoint* low,
                                               VectorPoint* high, int32_t flags) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (low == nullptr || high == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  StoredObject* stored = FindObject(store, object);
  if (stored == nullptr) return QX_ERROR_UNKNOWN_OBJECT;
  Box box = stored->bounds;
  if ((flags & QX_EXTENT_WITH_PEN) != 0) {
    const VectorPen* pen = PenOf(stored->record, *stored->layout);
    if (pen->style != VECTOR_PEN_NULL) box.Inflate(std::max(pen->width, 1) / 2.0);
  }
  *low = VectorPoint{};
  *high = VectorPoint{};
  if (!box.empty) {
    low->x = box.lowX;
    low->y = box.lowY;
    high->x = box.highX;
    high->y = box.highY;
  }
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecGetSize(VectorHandle* drawing, int32_t sizeMode, int32_t* width, int32_t* height) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (width == nullptr || height == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  if (sizeMode == 0 || sizeMode == QX_SIZE_KEEP) return QX_SUCCESS;
  if (sizeMode != QX_SIZE_FIT && sizeMode != QX_SIZE_NATURAL) return QX_ERROR_INVALID_ARGUMENT;
  const Box extent = ViewExtent(store);
  const double extentWidth = extent.highX - extent.lowX;
  const double extentHeight = extent.highY - extent.lowY;
  if (extent.empty || (extentWidth <= 0 && extentHeight <= 0)) return QX_ERROR_EMPTY_EXTENT;
  constexpr double kLargest = 1 << 30;
  if (sizeMode == QX_SIZE_NATURAL) {
    if (extentWidth > kLargest || extentHeight > kLargest) return QX_ERROR_TOO_LARGE;
    *width = std::max(1, static_cast<int32_t>(std::ceil(extentWidth)));
    *height = std::max(1, static_cast<int32_t>(std::ceil(extentHeight)));
    return QX_SUCCESS;
  }
  if (*width <= 0 || *height <= 0) return QX_ERROR_INVALID_ARGUMENT;
  const double scale =
      std::min(extentWidth > 0 ? *width / extentWidth : HUGE_VAL, extentHeight > 0 ? *height / extentHeight : HUGE_VAL);
  auto fitted = [&](double length, int32_t box) {
    const double value = length * scale;
    return std::isfinite(value) ? std::clamp(static_cast<int32_t>(std::lround(std::min<double>(value, box))), 1, box)
                                : box;
  };
  const int32_t fittedWidth = fitted(extentWidth, *width);
  const int32_t fittedHeight = fitted(extentHeight, *height);
  *width = fittedWidth;
  *height = fittedHeight;
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecSetOrigin(VectorHandle* drawing, const VectorPoint* origin) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (origin != nullptr && !Finite(*origin)) return QX_ERROR_INVALID_ARGUMENT;
  store->origin = origin == nullptr ? VectorPoint{} : *origin;
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecSetCamera(VectorHandle* drawing, const VectorCamera* camera) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (camera == nullptr) {
    store->hasCamera = false;
    store->camera = VectorCamera{};
    return QX_SUCCESS;
  }
  if (!Finite(camera->low) || !Finite(camera->high)) return QX_ERROR_INVALID_ARGUMENT;
  store->hasCamera = true;
  store->camera = *camera;
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecSetPan(VectorHandle* drawing, const VectorPoint* offset) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (offset != nullptr && !Finite(*offset)) return QX_ERROR_INVALID_ARGUMENT;
  store->pan = offset == nullptr ? VectorPoint{} : *offset;
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecSetTranslation(VectorHandle* drawing, const VectorPoint* offset) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (offset != nullptr && !Finite(*offset)) return QX_ERROR_INVALID_ARGUMENT;
  store->translation = offset == nullptr ? VectorPoint{} : *offset;
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecApplyTransformation(VectorHandle* drawing, const VectorTransform* transform) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  if (transform == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  for (double value : {transform->a, transform->b, transform->c, transform->d, transform->e, transform->f}) {
    if (!std::isfinite(value)) return QX_ERROR_INVALID_ARGUMENT;
  }
  return Guarded([&] {
    for (const auto& layer : store->layers) {
      for (const auto& object : layer->objects) {
        TransformRecord(*object->layout, object->record, *transform);
        object->bounds = ObjectBounds(store, *object->layout, object->record);
        if (object->polyPoint) {
          ReleasePolyPoint(object->polyPoint.get());
          object->polyPoint.reset();
        }
      }
    }
    RecomputeExtent(store);
    WriteExtent(drawing, ViewExtent(store));
    return QX_SUCCESS;
  });
}

QXVEC_API VectorPolyPoint* Qx_VecObjectGetPolyPoint(VectorHandle* drawing, VectorObjectRef object) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return nullptr;
  StoredObject* stored = FindObject(store, object);
  if (stored == nullptr) return nullptr;
  if (stored->polyPoint) return stored->polyPoint.get();
  try {
    Outline outline;
    if (!BuildOutline(*stored->layout, stored->record, &outline)) return nullptr;
    auto list = std::make_unique<VectorPolyPoint>();
    if (ExportOutline(outline, list.get()) != QX_SUCCESS) return nullptr;
    stored->polyPoint = std::move(list);
    return stored->polyPoint.get();
  } catch (...) {
    return nullptr;
  }
}

QXVEC_API int32_t Qx_VecCreatePolyPoint(const void* record, VectorPolyPoint* list) {
  if (record == nullptr || list == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  list->count = 0;
  list->points = nullptr;
  list->segmentTypes = nullptr;
  const auto* header = static_cast<const VectorObjectHeader*>(record);
  const ObjectLayout* layout = FindLayout(header->type);
  if (layout == nullptr) return QX_ERROR_UNKNOWN_TYPE;
  if (header->size < layout->size) return QX_ERROR_BAD_RECORD;
  const int32_t valid = ValidateRecord(*layout, record);
  if (valid != QX_SUCCESS) return valid;
  return Guarded([&] {
    Outline outline;
    if (!BuildOutline(*layout, record, &outline)) return QX_ERROR_UNKNOWN_TYPE;
    return ExportOutline(outline, list);
  });
}

QXVEC_API int32_t Qx_VecFreePolyPoint(VectorPolyPoint* list) {
  if (list == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  ReleasePolyPoint(list);
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecGetLogPen(const VectorPen* pen, LOGPEN* logicalPen) {
  if (pen == nullptr || logicalPen == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  logicalPen->lopnStyle = static_cast<uint32_t>(pen->style);
  logicalPen->lopnWidth.x = pen->width;
  logicalPen->lopnWidth.y = 0;
  logicalPen->lopnColor = pen->colour & 0x00FFFFFFu;
  return QX_SUCCESS;
}

QXVEC_API int32_t Qx_VecGetLogBrush(const VectorBrush* brush, LOGBRUSH* logicalBrush) {
  if (brush == nullptr || logicalBrush == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  logicalBrush->lbStyle = static_cast<uint32_t>(brush->style);
  logicalBrush->lbColor = brush->colour & 0x00FFFFFFu;
  logicalBrush->lbHatch = 0;
  return QX_SUCCESS;
}

}  // extern "C"
