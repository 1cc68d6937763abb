// A small builder of PICT files for tests, so that each test shows the bytes
// that matter: a big-endian writer, the header of both versions, opcode
// helpers, bit-map records and PackBits rows.
#ifndef PICT_TESTS_SUPPORT_PICTURE_BUILDER_H
#define PICT_TESTS_SUPPORT_PICTURE_BUILDER_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace pict_test {

using Bytes = std::vector<uint8_t>;

// A reference PackBits encoder for fixtures (bytes, or 2-byte items when
// `itemSize` is 2): literals of up to 128 items, repeats of 2 to 128.
Bytes PackBitsReference(const Bytes& row, int itemSize = 1);

class PictureBuilder {
 public:
  // Raw big-endian output.
  PictureBuilder& U8(uint32_t v);
  PictureBuilder& U16(uint32_t v);
  PictureBuilder& U32(uint32_t v);
  PictureBuilder& Raw(const Bytes& bytes);
  PictureBuilder& Raw(std::initializer_list<uint8_t> bytes);
  PictureBuilder& Zeros(size_t n);
  PictureBuilder& Rect(int top, int left, int bottom, int right);
  PictureBuilder& Point(int v, int h);
  // A pad byte when the length is odd (version-2 opcodes start even).
  PictureBuilder& Align();

  // The 512-byte preamble of zeros.
  PictureBuilder& Preamble();
  // picSize 0, picFrame, then 0x11 0x01: a version-1 picture.
  PictureBuilder& HeaderV1(int top, int left, int bottom, int right);
  // picSize 0, picFrame, VersionOp 0x0011, 0x02FF, HeaderOp 0x0C00 with the
  // standard (0xFFFF) header data.
  PictureBuilder& HeaderV2(int top, int left, int bottom, int right);
  // HeaderV1 or HeaderV2 by `version`.
  PictureBuilder& Header(int version, int top, int left, int bottom, int right);
  // The extended (0xFFFE) header: resolution as 16.16 values, srcRect.
  PictureBuilder& HeaderV2Extended(int top, int left, int bottom, int right, uint32_t hRes, uint32_t vRes, int srcTop,
                                   int srcLeft, int srcBottom, int srcRight);

  // An opcode: one byte in version 1, two bytes in version 2 (aligned first).
  PictureBuilder& Op(uint32_t opcode);
  PictureBuilder& EndPic();  // 0xFF / 0x00FF
  // A rectangular Clip region (opcode 0x01, size 10).
  PictureBuilder& ClipRect(int top, int left, int bottom, int right);

  // Bit-map records. Each writes the opcode and the record fields up to and
  // including the transfer mode; rows (and a region) follow with Rows().
  struct PixMap {
    int rowBytes = 0;                              // low 15 bits; the top bit is set by the builder
    int top = 0, left = 0, bottom = 0, right = 0;  // bounds
    int packType = 0;
    int pixelType = 0;
    int pixelSize = 8;
    int cmpCount = 1;
    int cmpSize = 8;
    uint32_t hRes = 72u << 16, vRes = 72u << 16;
    // Colour table entries as red, green, blue (8 bits each, written as 16).
    std::vector<uint32_t> palette;  // 0xRRGGBB
    // ctFlags, and the entries' value fields (empty: 0, 1, 2 ... in order).
    int ctFlags = 0;
    std::vector<int> values;
    int srcTop = 0, srcLeft = 0, srcBottom = 0, srcRight = 0;  // srcRect (0s: bounds)
    int dstTop = 0, dstLeft = 0, dstBottom = 0, dstRight = 0;  // dstRect (0s: srcRect)
    int mode = 0;
    bool setTopBit = true;
  };
  // PackBitsRect (0x98), PackBitsRgn (0x99), BitsRect (0x90), BitsRgn (0x91).
  PictureBuilder& PixMapRecord(uint32_t opcode, const PixMap& pm);
  // DirectBitsRect (0x9A) and DirectBitsRgn (0x9B): baseAddr, then the pixel
  // map without colour table.
  PictureBuilder& DirectRecord(uint32_t opcode, const PixMap& pm);
  // A version-1 bit map record (BitsRect 0x90 / PackBitsRect 0x98 in v1).
  PictureBuilder& BitMapRecord(uint32_t opcode, int rowBytes, int top, int left, int bottom, int right);
  // The data of BkPixPat, PnPixPat and FillPixPat (0x12 to 0x14), behind the
  // opcode. A full pixel pattern (patType 1): the one-bit pattern `bits`, the
  // pixel map `pm` (without baseAddr) with its palette, then `rows`, plain
  // when pm.rowBytes is below 8, else packed (two-byte counts above 250). A
  // dither pattern (patType 2): `bits` and the RGB of 16-bit components.
  PictureBuilder& PixPatFull(const Bytes& bits, const PixMap& pm, const std::vector<Bytes>& rows);
  PictureBuilder& PixPatDither(const Bytes& bits, uint32_t red, uint32_t green, uint32_t blue);
  // A rectangular region (size 10) as a Rgn record's region.
  PictureBuilder& Region(int top, int left, int bottom, int right);
  // A region with scan-line data: its size, the bounding box, then each line
  // as its v and h values (each followed by 0x7FFF), and 0x7FFF at the end.
  PictureBuilder& Region(int top, int left, int bottom, int right, const std::vector<std::vector<int>>& lines);

  // Packed rows: each row encoded with PackBitsReference, preceded by its
  // byte count (two bytes when `twoByteCounts`).
  PictureBuilder& PackedRows(const std::vector<Bytes>& rows, bool twoByteCounts, int itemSize = 1);
  // A packed row given as raw packed bytes.
  PictureBuilder& PackedRow(const Bytes& packed, bool twoByteCount);
  // Unpacked rows as they stand.
  PictureBuilder& PlainRows(const std::vector<Bytes>& rows);

  int version() const { return version_; }
  size_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }
  Bytes& mutable_bytes() { return bytes_; }

 private:
  Bytes bytes_;
  int version_ = 2;
};

// Writes bytes to a fresh file under the test's temporary folder and returns
// its path.
std::string WriteTempFile(const std::string& name, const Bytes& bytes);
// The contents of a file (empty when it cannot be read).
Bytes ReadFileBytes(const std::string& path);
// A folder of its own for one test.
std::string TempDir();

}  // namespace pict_test

#endif
