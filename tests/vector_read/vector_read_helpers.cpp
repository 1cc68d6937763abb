#include "vector_read/vector_read_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/kernel.h"

namespace pict_test {
namespace {

Recorder* current = nullptr;
int layerToken = 0;  // the address handed out as the layer

Recorder& Current() {
  if (!current) {
    ADD_FAILURE() << "a fake library function was called without a recorder";
    std::abort();
  }
  return *current;
}

int32_t FakeGetSize(VectorHandle*, int32_t mode, int32_t*, int32_t*) {
  Current().log.push_back("GetSize " + std::to_string(mode));
  return SUCCESS;
}
int32_t FakeFree(VectorHandle*) {
  Current().log.push_back("Free");
  return SUCCESS;
}
int32_t FakeInit(VectorHandle* drawing) {
  Current().log.push_back("Init");
  drawing->size = sizeof(VectorHandle);
  return SUCCESS;
}
int32_t FakeEmpty(VectorHandle*) {
  Current().log.push_back("Empty");
  Current().objects.clear();
  return SUCCESS;
}
int32_t FakeSetParallelogram(VectorHandle*, const VectorPoint* low, const VectorPoint* high) {
  Current().log.push_back(std::string("SetParallelogram") + (low || high ? " points" : ""));
  return SUCCESS;
}
int32_t FakeSetOrigin(VectorHandle*, const VectorPoint* origin) {
  Current().log.push_back(std::string("SetOrigin") + (origin ? " point" : ""));
  return SUCCESS;
}
int32_t FakeSetCamera(VectorHandle*, const VectorCamera* camera) {
  Current().log.push_back(std::string("SetCamera") + (camera ? " camera" : ""));
  return SUCCESS;
}
int32_t FakeInitObject(void* record) {
  // Leaves a mark in the header's library part, which the reader must keep.
  static_cast<VectorObjectHeader*>(record)->flags = 0x5A;
  return SUCCESS;
}
int32_t FakePointCopy(VectorPoint* destination, const VectorPoint* source) {
  *destination = *source;
  return SUCCESS;
}
int32_t FakeAddLayer(VectorHandle*, const VectorLayerDesc* description, VectorLayerRef* layer, int32_t flags) {
  Recorder& recorder = Current();
  recorder.log.push_back(std::string("AddLayer ") + description->name + " flags " + std::to_string(flags));
  if (++recorder.addLayerCalls == recorder.failAddLayer) return recorder.failureCode;
  recorder.layers.push_back(*description);
  *layer = &layerToken;
  return SUCCESS;
}
int32_t FakeSetActiveLayer(VectorHandle*, VectorLayerRef layer) {
  Recorder& recorder = Current();
  recorder.log.push_back(layer == &layerToken ? "SetActiveLayer" : "SetActiveLayer (unknown layer)");
  if (++recorder.setActiveLayerCalls == recorder.failSetActiveLayer) return recorder.failureCode;
  return SUCCESS;
}
int32_t FakeAddObject(VectorHandle*, VectorLayerRef layer, int32_t type, const void* record, int32_t flags) {
  Recorder& recorder = Current();
  recorder.log.push_back("AddObject " + std::to_string(type) + (layer ? " layer" : "") +
                         (flags ? " flags " + std::to_string(flags) : ""));
  if (++recorder.addObjectCalls == recorder.failAddObject) return recorder.failureCode;
  RecordedObject object;
  object.type = type;
  const auto* bytes = static_cast<const uint8_t*>(record);
  int32_t size = 0;
  std::memcpy(&size, bytes, sizeof size);
  size = std::clamp(size, 0, 1024);
  object.record.assign(bytes, bytes + size);
  if (type == VECTOR_POLYGON) {
    const auto* polygon = static_cast<const VectorPolygonObject*>(record);
    object.points.assign(polygon->points, polygon->points + polygon->count);
  }
  if (type == VECTOR_PATH) {
    const auto* path = static_cast<const VectorPathObject*>(record);
    object.points.assign(path->points, path->points + path->count);
    object.segmentTypes.assign(path->segmentTypes, path->segmentTypes + path->count);
  }
  if (type == VECTOR_TEXT) {
    const auto* text = static_cast<const VectorTextObject*>(record);
    object.text = text->text ? text->text : "(null)";
  }
  const auto pixelsOf = [](const VectorPen& pen, std::vector<COLORREF>& out) {
    if ((pen.style & VECTOR_PEN_PIXEL_PATTERN) && pen.pixels)
      out.assign(pen.pixels, pen.pixels + size_t{pen.pixelWidth} * pen.pixelHeight);
  };
  if (type == VECTOR_LINE) pixelsOf(static_cast<const VectorLineObject*>(record)->pen, object.penPixels);
  if (type == VECTOR_RECTANGLE) {
    const auto* rect = static_cast<const VectorRectObject*>(record);
    pixelsOf(rect->pen, object.penPixels);
    if (rect->brush.style == VECTOR_BRUSH_PIXEL_PATTERN && rect->brush.pixels)
      object.brushPixels.assign(rect->brush.pixels,
                                rect->brush.pixels + size_t(rect->brush.pixelWidth) * size_t(rect->brush.pixelHeight));
  }
  recorder.objects.push_back(std::move(object));
  return SUCCESS;
}
int32_t FakeSetPan(VectorHandle*, const VectorPoint*) {
  Current().log.push_back("SetPan");
  return SUCCESS;
}
int32_t FakeRenderDC(HDC, VectorHandle*, int32_t) {
  Current().log.push_back("RenderDC");
  return SUCCESS;
}

}  // namespace

PictureBuilder VectorPicture(int version) {
  PictureBuilder picture;
  picture.Preamble().Header(version, 0, 0, 200, 300);
  return picture;
}

Recorder::Recorder() { current = this; }
Recorder::~Recorder() {
  if (current == this) current = nullptr;
}

pict::VectorBinding Recorder::Binding() const {
  pict::VectorBinding binding;
  binding.getSize = FakeGetSize;
  binding.free = FakeFree;
  binding.init = FakeInit;
  binding.empty = FakeEmpty;
  binding.setParallelogram = FakeSetParallelogram;
  binding.setOrigin = FakeSetOrigin;
  binding.setCamera = FakeSetCamera;
  binding.initObject = FakeInitObject;
  binding.addObject = FakeAddObject;
  binding.pointCopy = FakePointCopy;
  binding.addLayer = FakeAddLayer;
  binding.setActiveLayer = FakeSetActiveLayer;
  binding.setPan = FakeSetPan;
  binding.renderDC = FakeRenderDC;
  return binding;
}

pict::Status ReadWithRecorder(const Bytes& picture, Recorder& recorder, VectorHandle* drawing) {
  OpenPicture file(picture);
  pict::VectorReader reader;
  reader.binding = recorder.Binding();
  reader.ownsDrawing = drawing == nullptr;
  reader.drawing = drawing;
  pict::ResetVectorReader(&reader);
  const pict::Status status = pict::RunVectorReader(&reader, file.handle());
  pict::ReleaseVectorReader(&reader);
  return status;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace pict_test
