// The one bounds-checked big-endian reader and writer of the filter. Numbers
// inside picture files are big-endian; every parser reads them through
// BigEndianReader and every writer puts them through BigEndianWriter.
//
// Only the reader moves its position; each read is [[nodiscard]], writes its
// result only on success, and compares counts with what remains, never
// position + n. Helpers that skip the check say so in their name.
#ifndef PICT_FORMAT_BIG_ENDIAN_H
#define PICT_FORMAT_BIG_ENDIAN_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pict {

// Unchecked loads and stores, for callers that have checked the room already.
inline uint16_t LoadU16Unchecked(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline int16_t LoadS16Unchecked(const uint8_t* p) { return static_cast<int16_t>(LoadU16Unchecked(p)); }
inline uint32_t LoadU32Unchecked(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void StoreU16Unchecked(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void StoreU32Unchecked(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// A PICT rectangle: top, left, bottom, right, 16 bits each on file.
struct PictRect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
};

class BigEndianReader {
 public:
  BigEndianReader() = default;
  BigEndianReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t size() const { return size_; }
  size_t position() const { return position_; }
  size_t remaining() const { return size_ - position_; }
  const uint8_t* current() const { return data_ + position_; }
  // False once any read has failed: the first failure is remembered, so that
  // a handler can read all its fields and look once.
  bool ok() const { return !failed_; }

  [[nodiscard]] bool Skip(size_t n) {
    if (failed_ || n > remaining()) return Fail();
    position_ += n;
    return true;
  }
  [[nodiscard]] bool ReadU8(uint8_t& out) {
    if (failed_ || remaining() < 1) return Fail();
    out = data_[position_++];
    return true;
  }
  [[nodiscard]] bool ReadS8(int8_t& out) {
    uint8_t v;
    if (!ReadU8(v)) return false;
    out = static_cast<int8_t>(v);
    return true;
  }
  [[nodiscard]] bool ReadU16(uint16_t& out) {
    if (failed_ || remaining() < 2) return Fail();
    out = LoadU16Unchecked(data_ + position_);
    position_ += 2;
    return true;
  }
  [[nodiscard]] bool ReadS16(int16_t& out) {
    uint16_t v;
    if (!ReadU16(v)) return false;
    out = static_cast<int16_t>(v);
    return true;
  }
  [[nodiscard]] bool ReadU32(uint32_t& out) {
    if (failed_ || remaining() < 4) return Fail();
    out = LoadU32Unchecked(data_ + position_);
    position_ += 4;
    return true;
  }
  [[nodiscard]] bool ReadS32(int32_t& out) {
    uint32_t v;
    if (!ReadU32(v)) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  [[nodiscard]] bool ReadBytes(void* destination, size_t n) {
    if (failed_ || n > remaining()) return Fail();
    if (n > 0) std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return true;
  }
  // Rectangle with unsigned coordinates (0 to 65535), as picture headers and
  // bit-map records hold them.
  [[nodiscard]] bool ReadRectUnsigned(PictRect& out) {
    if (failed_ || remaining() < 8) return Fail();
    const uint8_t* p = data_ + position_;
    out = {LoadU16Unchecked(p), LoadU16Unchecked(p + 2), LoadU16Unchecked(p + 4), LoadU16Unchecked(p + 6)};
    position_ += 8;
    return true;
  }
  // Rectangle with signed coordinates, as drawing opcodes hold them.
  [[nodiscard]] bool ReadRectSigned(PictRect& out) {
    if (failed_ || remaining() < 8) return Fail();
    const uint8_t* p = data_ + position_;
    out = {LoadS16Unchecked(p), LoadS16Unchecked(p + 2), LoadS16Unchecked(p + 4), LoadS16Unchecked(p + 6)};
    position_ += 8;
    return true;
  }
  // Values for readers that look at ok() once: 0 (an empty rectangle) once
  // the data has run out.
  uint8_t U8() {
    uint8_t v = 0;
    return ReadU8(v) ? v : 0;
  }
  uint16_t U16() {
    uint16_t v = 0;
    return ReadU16(v) ? v : 0;
  }
  int16_t S16() {
    int16_t v = 0;
    return ReadS16(v) ? v : 0;
  }
  uint32_t U32() {
    uint32_t v = 0;
    return ReadU32(v) ? v : 0;
  }
  PictRect RectSigned() {
    PictRect r;
    return ReadRectSigned(r) ? r : PictRect{};
  }

  // The next n bytes as a reader of their own; this reader moves past them.
  [[nodiscard]] bool SubReader(size_t n, BigEndianReader& out) {
    if (failed_ || n > remaining()) return Fail();
    out = BigEndianReader(data_ + position_, n);
    position_ += n;
    return true;
  }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  bool failed_ = false;
};

class BigEndianWriter {
 public:
  BigEndianWriter(uint8_t* data, size_t capacity) : data_(data), capacity_(capacity) {}

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  size_t room() const { return capacity_ - size_; }
  uint8_t* data() const { return data_; }
  void Clear() { size_ = 0; }

  [[nodiscard]] bool PutU8(uint8_t v) {
    if (room() < 1) return false;
    data_[size_++] = v;
    return true;
  }
  [[nodiscard]] bool PutU16(uint16_t v) {
    if (room() < 2) return false;
    StoreU16Unchecked(data_ + size_, v);
    size_ += 2;
    return true;
  }
  [[nodiscard]] bool PutU32(uint32_t v) {
    if (room() < 4) return false;
    StoreU32Unchecked(data_ + size_, v);
    size_ += 4;
    return true;
  }
  [[nodiscard]] bool PutBytes(const void* source, size_t n) {
    if (n > room()) return false;
    if (n > 0) std::memcpy(data_ + size_, source, n);
    size_ += n;
    return true;
  }
  [[nodiscard]] bool PutZeros(size_t n) {
    if (n > room()) return false;
    std::memset(data_ + size_, 0, n);
    size_ += n;
    return true;
  }
  // Rectangle as top, left, bottom, right; each value keeps its low 16 bits.
  [[nodiscard]] bool PutRect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    if (room() < 8) return false;
    StoreU16Unchecked(data_ + size_, static_cast<uint16_t>(top));
    StoreU16Unchecked(data_ + size_ + 2, static_cast<uint16_t>(left));
    StoreU16Unchecked(data_ + size_ + 4, static_cast<uint16_t>(bottom));
    StoreU16Unchecked(data_ + size_ + 6, static_cast<uint16_t>(right));
    size_ += 8;
    return true;
  }

 private:
  uint8_t* data_;
  size_t capacity_;
  size_t size_ = 0;
};

}  // namespace pict

#endif
