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

// The extent rectangle: the drawing extent as its corners map, so that the
// picture's frame holds the drawing with its margins and nothing more.
PictRect ExtentRectangle(const VectorWriter& writer) {
  const PicturePoint high = MapPoint(writer, writer.extentHigh);
  const PicturePoint low = MapPoint(writer, writer.extentLow);
  return {high.v, low.h, low.v, high.h};
}

bool PutRect(BigEndianWriter& out, const PictRect& rect) {
  return out.PutRect(rect.top, rect.left, rect.bottom, rect.right);
}

// The drawing extent A, B as the library keeps it: the objects' extent, or
// the frame that the drawing was given (a picture's, read as a drawing),
// which a save keeps. A library without Qx_VecGetParallelogram is asked to
// store the objects' extent in the drawing's record.
void ReadDrawingExtent(VectorWriter& writer, VectorHandle* drawing) {
  if (writer.binding.getParallelogram) {
    writer.binding.getParallelogram(drawing, &writer.extentLow, &writer.extentHigh);
    return;
  }
  writer.binding.setParallelogram(drawing, nullptr, nullptr);
  std::memcpy(&writer.extentLow, reinterpret_cast<const uint8_t*>(drawing) + offsetof(VectorHandle, extentLow),
              sizeof(VectorPoint));
  std::memcpy(&writer.extentHigh, reinterpret_cast<const uint8_t*>(drawing) + offsetof(VectorHandle, extentHigh),
              sizeof(VectorPoint));
}

// picW and picH: the drawing's size scaled so that its smaller side becomes
// 8636 units.
void FrameSize(const VectorWriter& writer, int16_t& picW, int16_t& picH) {
  const double w = writer.extentHigh.x - writer.extentLow.x;
  const double h = writer.extentHigh.y - writer.extentLow.y;
  double scale = 0.0;
  if (w > 0.0 && h > 0.0) scale = kFrameShortSide / (w < h ? w : h);
  picW = TruncateTo16(w * scale + 0.5);
  picH = TruncateTo16(h * scale + 0.5);
}

Status WriteHeader(VectorWriter& writer) {
  int16_t picW = 0;
  int16_t picH = 0;
  FrameSize(writer, picW, picH);
  RETURN_IF_FAILED(
      AppendRecord(writer, kPreambleSize, [](BigEndianWriter& out) { return out.PutZeros(kPreambleSize); }));
  writer.frameOnFile = ExtentRectangle(writer);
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
  if (!fileName || !file.Open(fileName, KERNEL_OPEN_CREATE_RW, KERNEL_PERMISSION_WRITE))
    return Failure(ERROR_FILE_ACCESS, StatusReason::kCannotCreate);
  writer.file = file.handle();

  RETURN_IF_FAILED(WriteHeader(writer));
  const int32_t enumerated = binding.enumLayers(drawing, WriteLayer, &writer);
  if (enumerated != SUCCESS) {
    // What the failing object wrote before its failure stays in the file.
    (void)FlushRecords(writer);
    return enumerated;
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
