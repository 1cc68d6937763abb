#include "bit_map_rows/read_buffer.h"

#include "kernel_io/kernel_io.h"

namespace pict {

void ReadBufferFill(ReadBuffer& buffer, int32_t size) {
  const int32_t got = size > 0 ? KernelFileRead(buffer.handle, buffer.block, size) : 0;
  buffer.position = 0;
  buffer.filledCount = got > 0 ? static_cast<uint32_t>(got) : 0;
}

uint32_t ReadBufferRefill(ReadBuffer& buffer) {
  ReadBufferFill(buffer, static_cast<int32_t>(buffer.filledCount));
  return buffer.filledCount;
}

Status RewindToReadBuffer(const ReadBuffer& buffer) {
  const int64_t back = static_cast<int64_t>(buffer.position) - buffer.filledCount;
  if (back == 0) return kSuccess;
  return SeekBy(buffer.handle, static_cast<int32_t>(back));
}

int32_t ReadBufferFileOffset(const ReadBuffer& buffer) {
  const int32_t file = FilePosition(buffer.handle);
  if (file < 0) return file;
  return file - static_cast<int32_t>(buffer.filledCount - buffer.position);
}

Status ReadBufferBytesSlow(ReadBuffer& buffer, uint8_t* destination, int32_t n, bool discard) {
  uint32_t wanted = static_cast<uint32_t>(n);
  for (;;) {
    const uint32_t held = buffer.filledCount - buffer.position;
    const uint32_t take = held < wanted ? held : wanted;
    if (take > 0) {
      if (!discard) std::memcpy(destination, buffer.block + buffer.position, take);
      destination += discard ? 0 : take;
      buffer.position += take;
      wanted -= take;
    }
    if (buffer.position >= buffer.filledCount && ReadBufferRefill(buffer) == 0)
      return wanted == 0 ? kSuccess : Status(ERROR_FILE_READ);
    if (wanted == 0) return kSuccess;
  }
}

Status ReadBufferRow(ReadBuffer& buffer, uint8_t* destination, int32_t n) {
  uint32_t wanted = n > 0 ? static_cast<uint32_t>(n) : 0;
  while (wanted > 0) {
    if (buffer.position >= buffer.filledCount && ReadBufferRefill(buffer) == 0) return ERROR_FILE_READ;
    const uint32_t held = buffer.filledCount - buffer.position;
    const uint32_t take = held < wanted ? held : wanted;
    std::memcpy(destination, buffer.block + buffer.position, take);
    destination += take;
    buffer.position += take;
    wanted -= take;
  }
  return kSuccess;
}

Status ReadPackedCount(ReadBuffer& buffer, int32_t unpackedRowBytes, int32_t countWidth, int32_t& count) {
  uint8_t high = 0;
  RETURN_IF_FAILED(ReadBufferByte(buffer, high));
  if (countWidth == 1) {
    count = high;
    return kSuccess;
  }
  const uint32_t limit = 2u * static_cast<uint32_t>(unpackedRowBytes > 0 ? unpackedRowBytes : 0);
  for (;;) {
    uint8_t next = 0;
    RETURN_IF_FAILED(ReadBufferByte(buffer, next));
    const uint32_t candidate = (static_cast<uint32_t>(high) << 8) | next;
    if (candidate >= 2 && candidate <= limit) {
      count = static_cast<int32_t>(candidate);
      return kSuccess;
    }
    high = next;
  }
}

}  // namespace pict
