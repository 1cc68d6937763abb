// Read-ahead over a kernel file for pixel rows, and the byte count in front
// of each packed row.
//
// The buffer has no capacity of its own: every refill asks for `filledCount`
// bytes, the count that the previous fill returned, so one short fill near
// the end of the file keeps later fills at most that size. The owner makes
// the first fill with ReadBufferFill.
#ifndef BIT_MAP_ROWS_READ_BUFFER_H
#define BIT_MAP_ROWS_READ_BUFFER_H

#include <cstdint>
#include <cstring>

#include "format/picture_format.h"
#include "format/status.h"

namespace pict {

struct ReadBuffer {
  int32_t handle = -1;
  uint8_t* block = nullptr;  // owned by the caller
  uint32_t position = 0;     // next unread byte
  uint32_t filledCount = 0;  // valid bytes, as the last read returned
};

// The first fill (or a fresh one after a direct read): asks for `size` bytes.
void ReadBufferFill(ReadBuffer& buffer, int32_t size);
// Refills with as many bytes as the last fill returned; the count read.
uint32_t ReadBufferRefill(ReadBuffer& buffer);
// Moves the file back to the buffer's position, so that the next direct read
// gets the next unread byte.
Status RewindToReadBuffer(const ReadBuffer& buffer);
// The file offset of the buffer's next unread byte, or negative.
int32_t ReadBufferFileOffset(const ReadBuffer& buffer);

// Hands out the next n bytes, copied into `destination` unless `discard`.
// Refills as soon as the buffer is used up; a refill of 0 bytes ends the
// call, with ERROR_FILE_READ when fewer than n bytes were handed out.
Status ReadBufferBytesSlow(ReadBuffer& buffer, uint8_t* destination, int32_t n, bool discard);
inline Status ReadBufferBytes(ReadBuffer& buffer, uint8_t* destination, int32_t n, bool discard) {
  if (n <= 0) return kSuccess;
  const uint32_t held = buffer.filledCount - buffer.position;
  if (static_cast<uint32_t>(n) < held) {  // strictly inside: no refill due
    if (!discard) std::memcpy(destination, buffer.block + buffer.position, static_cast<size_t>(n));
    buffer.position += static_cast<uint32_t>(n);
    return kSuccess;
  }
  return ReadBufferBytesSlow(buffer, destination, n, discard);
}

// Hands out one byte and refills at once when the buffer is used up; a
// refill of 0 bytes is ERROR_FILE_READ although the byte was delivered.
inline Status ReadBufferByte(ReadBuffer& buffer, uint8_t& out) {
  if (buffer.position >= buffer.filledCount) return ERROR_FILE_READ;
  out = buffer.block[buffer.position++];
  if (buffer.position == buffer.filledCount && ReadBufferRefill(buffer) == 0) return ERROR_FILE_READ;
  return kSuccess;
}

// Copies n bytes of an unpacked row; refills only when a byte is needed and
// the buffer is used up. A refill of 0 bytes is ERROR_FILE_READ.
Status ReadBufferRow(ReadBuffer& buffer, uint8_t* destination, int32_t n);

// Width of the count in front of a packed row: two bytes when the
// count-width row bytes exceed 250, else one.
inline int32_t CountWidthFor(int32_t countWidthRowBytes) { return CountBytesFor(countWidthRowBytes); }

// Reads the byte count of the next packed row. Two-byte counts resynchronise:
// a pair is accepted when 2 <= count <= 2 x unpacked row bytes, otherwise its
// second byte becomes the high byte of the next pair.
Status ReadPackedCount(ReadBuffer& buffer, int32_t unpackedRowBytes, int32_t countWidth, int32_t& count);

}  // namespace pict

#endif
