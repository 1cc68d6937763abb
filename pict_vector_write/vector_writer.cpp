// The writer's frame: binding, work buffer and file of one save, the picture
// header with its frame and clip, the walk over layers, the picture frame
// rewritten after every object, and the end of the picture.
#include "pict_vector_write/vector_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "format/picture_format.h"
#include "kernel_io/kernel_io.h"
#include "pict_vector_write/vector_write.h"
#include "platform/kernel/kernel.h"

namespace pict {
namespace {

constexpr double kFrameShortSide = 8636.0;  // the smaller side of picFrame, in picture units

// The extent rectangle: the drawing extent with a margin of half its height
// above the low corner; no translation and no flip of y. For a drawing above
// the x axis whose low corner is higher than half its height, that rectangle
// would leave out the top rows of the mapped drawing, and the clip would cut
// them away: there it is stretched to the rows that the objects map to.
PictRect ExtentRectangle(const VectorWriter& writer) {
  const VectorPoint& a = writer.extentLow;
  const VectorPoint& b = writer.extentHigh;
  PictRect rect{TruncateTo16(a.y - (b.y - a.y) * 0.5), TruncateTo16(a.x), TruncateTo16(b.y), TruncateTo16(b.x)};
  if (a.y >= 0.0 && b.y >= a.y) {
    rect.top = std::min<int32_t>(rect.top, MapPoint(writer, b).v);
    rect.bottom = std::max<int32_t>(rect.bottom, MapPoint(writer, a).v);
  }
  return rect;
}

bool PutRect(BigEndianWriter& out, const PictRect& rect) {
  return out.PutRect(rect.top, rect.left, rect.bottom, rect.right);
}

// The drawing extent A, B, asked of the library after it recomputed it; a
// library without Qx_VecGetParallelogram leaves it in the drawing's record.
void ReadDrawingExtent(VectorWriter& writer, VectorHandle* drawing) {
  writer.binding.setParallelogram(drawing, nullptr, nullptr);
  if (writer.binding.getParallelogram) {
    writer.binding.getParallelogram(drawing, &writer.extentLow, &writer.extentHigh);
    return;
  }
  std::memcpy(&writer.extentLow, reinterpret_cast<const uint8_t*>(drawing) + offsetof(VectorHandle, extentLow),
              sizeof(VectorPoint));
  std::memcpy(&writer.extentHigh, reinterpret_cast<const uint8_t*>(drawing) + offsetof(VectorHandle, extentHigh),
              sizeof(VectorPoint));
}

// picW and picH: the drawing's stored size scaled so that its smaller side
// becomes 8636 units.
void FrameSize(const VectorHandle* drawing, int16_t& picW, int16_t& picH) {
  const double w = drawing->extentHigh.x - drawing->extentLow.x;
  const double h = drawing->extentHigh.y - drawing->extentLow.y;
  double scale = 0.0;
  if (w > 0.0 && h > 0.0) scale = kFrameShortSide / (w < h ? w : h);
  picW = TruncateTo16(w * scale + 0.5);
  picH = TruncateTo16(h * scale + 0.5);
}

Status WriteHeader(VectorWriter& writer, const VectorHandle* drawing) {
  int16_t picW = 0;
  int16_t picH = 0;
  FrameSize(drawing, picW, picH);
  RETURN_IF_FAILED(
      AppendRecord(writer, kPreambleSize, [](BigEndianWriter& out) { return out.PutZeros(kPreambleSize); }));
  writer.frameOnFile = {0, 0, picH, picW};
  RETURN_IF_FAILED(AppendRecord(writer, kPictureStartSize, [&](BigEndianWriter& out) {
    return PutVersion2Start(out, writer.frameOnFile, picW, picH);
  }));
  const PictRect clip = ExtentRectangle(writer);
  RETURN_IF_FAILED(AppendRecord(writer, kRectClipSize, [&](BigEndianWriter& out) { return PutRectClip(out, clip); }));
  return FlushRecords(writer);
}

}  // namespace

int16_t TruncateTo16(double value) {
  if (!std::isfinite(value)) return 0;
  // fmod is exact, so every finite value wraps as its integer part would.
  const double wrapped = std::fmod(std::trunc(value), 65536.0);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(wrapped) & 0xFFFF));
}

Status FlushRecords(VectorWriter& writer) {
  const int32_t size = writer.pending;
  writer.pending = 0;
  if (writer.writeFailed) return ERROR_FILE_WRITE;
  const Status status = WriteExact(writer.file, writer.buffer, size);
  if (!status.ok()) writer.writeFailed = true;
  return status;
}

Status MakeRoom(VectorWriter& writer, int32_t size) {
  if (kWorkBufferSize - writer.pending >= size) return kSuccess;
  return FlushRecords(writer);
}

Status UpdatePictureFrame(VectorWriter& writer, VectorHandle* drawing) {
  ReadDrawingExtent(writer, drawing);
  const PictRect frame = ExtentRectangle(writer);
  // The extent of a drawing seldom changes while it is written: a frame that
  // the file holds already needs no seeks and no write.
  const PictRect& held = writer.frameOnFile;
  if (frame.top == held.top && frame.left == held.left && frame.bottom == held.bottom && frame.right == held.right) {
    return kSuccess;
  }
  RETURN_IF_FAILED(FlushRecords(writer));
  const int32_t position = FilePosition(writer.file);
  if (position < 0 || !SeekTo(writer.file, kPicFrameOffset).ok()) {
    writer.writeFailed = true;
    return ERROR_FILE_WRITE;
  }
  RETURN_IF_FAILED(AppendRecord(writer, kPictureFrameSize, [&](BigEndianWriter& out) { return PutRect(out, frame); }));
  RETURN_IF_FAILED(FlushRecords(writer));
  if (!SeekTo(writer.file, position).ok()) {
    writer.writeFailed = true;
    return ERROR_FILE_WRITE;
  }
  writer.frameOnFile = frame;
  return kSuccess;
}

int32_t WriteLayer(VectorHandle* drawing, VectorLayerRef layer, void* userData) {
  auto* writer = static_cast<VectorWriter*>(userData);
  return writer->binding.enumObjectsInLayer(drawing, layer, WriteObject, writer, 0);
}

Status WriteVectorPictureWith(const VectorBinding& binding, VectorHandle* drawing, const char* fileName) {
  if (!drawing) return ERROR_NO_VECTOR_HANDLE;
  VectorWriter writer;
  writer.binding = binding;
  ReadDrawingExtent(writer, drawing);

  KernelBlock buffer(kWorkBufferSize);
  if (!buffer.valid()) return ERROR_NO_MEMORY;
  writer.buffer = buffer.bytes();
  KernelFile file;
  if (!fileName || !file.Open(fileName, KERNEL_OPEN_CREATE_RW, KERNEL_PERMISSION_WRITE)) return ERROR_FILE_ACCESS;
  writer.file = file.handle();

  RETURN_IF_FAILED(WriteHeader(writer, drawing));
  writer.status = binding.enumLayers(drawing, WriteLayer, &writer);
  if (writer.status != SUCCESS) {
    // What the failing object wrote before its failure stays in the file.
    (void)FlushRecords(writer);
    return writer.status;
  }
  // A short write inside a step whose result is not examined still fails the save.
  if (writer.writeFailed) return ERROR_FILE_WRITE;
  RETURN_IF_FAILED(AppendRecord(writer, kOpcodeSize, [](BigEndianWriter& out) { return out.PutU16(kOpEndOfPicture); }));
  return FlushRecords(writer);
}

Status WriteVectorPicture(VectorHandle* drawing, const char* fileName) {
  VectorBinding binding;
  RETURN_IF_FAILED(BindVectorLibrary(&binding));
  VectorBindingGuard bindingGuard(&binding);
  return WriteVectorPictureWith(binding, drawing, fileName);
}

}  // namespace pict
