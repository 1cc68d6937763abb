#include "support/picture_builder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "format/picture_format.h"

namespace pict_test {

Bytes PackBitsReference(const Bytes& row, int itemSize) {
  Bytes out;
  const size_t items = row.size() / itemSize;
  auto same = [&](size_t a, size_t b) {
    for (int k = 0; k < itemSize; ++k)
      if (row[a * itemSize + k] != row[b * itemSize + k]) return false;
    return true;
  };
  size_t i = 0;
  while (i < items) {
    size_t run = 1;
    while (i + run < items && run < 128 && same(i, i + run)) ++run;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(257 - run));
      for (int k = 0; k < itemSize; ++k) out.push_back(row[i * itemSize + k]);
      i += run;
      continue;
    }
    size_t literal = 1;
    while (i + literal < items && literal < 128 && !(i + literal + 1 < items && same(i + literal, i + literal + 1)))
      ++literal;
    out.push_back(static_cast<uint8_t>(literal - 1));
    for (size_t j = 0; j < literal * itemSize; ++j) out.push_back(row[i * itemSize + j]);
    i += literal;
  }
  return out;
}

PictureBuilder& PictureBuilder::U8(uint32_t v) {
  bytes_.push_back(static_cast<uint8_t>(v));
  return *this;
}
PictureBuilder& PictureBuilder::U16(uint32_t v) { return U8(v >> 8).U8(v); }
PictureBuilder& PictureBuilder::U32(uint32_t v) { return U16(v >> 16).U16(v); }
PictureBuilder& PictureBuilder::Raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}
PictureBuilder& PictureBuilder::Raw(std::initializer_list<uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}
PictureBuilder& PictureBuilder::Zeros(size_t n) {
  bytes_.insert(bytes_.end(), n, 0);
  return *this;
}
PictureBuilder& PictureBuilder::Rect(int top, int left, int bottom, int right) {
  return U16(top).U16(left).U16(bottom).U16(right);
}
PictureBuilder& PictureBuilder::Point(int v, int h) { return U16(v).U16(h); }
PictureBuilder& PictureBuilder::Align() {
  if (bytes_.size() % 2) U8(0);
  return *this;
}

PictureBuilder& PictureBuilder::Preamble() { return Zeros(pict::kPreambleSize); }

PictureBuilder& PictureBuilder::HeaderV1(int top, int left, int bottom, int right) {
  version_ = 1;
  return U16(0).Rect(top, left, bottom, right).U8(pict::kVersion1Mark[0]).U8(pict::kVersion1Mark[1]);
}

PictureBuilder& PictureBuilder::HeaderV2(int top, int left, int bottom, int right) {
  version_ = 2;
  U16(0).Rect(top, left, bottom, right).U16(pict::kOpVersion).U16(pict::kVersion2).U16(pict::kOpHeader);
  // Standard header data: version -1, reserved, the frame as 16.16 fixed
  // point left, top, right, bottom, reserved.
  return U16(0xFFFF).U16(0xFFFF).U32(left << 16).U32(top << 16).U32(right << 16).U32(bottom << 16).U32(0);
}

PictureBuilder& PictureBuilder::HeaderV2Extended(int top, int left, int bottom, int right, uint32_t hRes, uint32_t vRes,
                                                 int srcTop, int srcLeft, int srcBottom, int srcRight) {
  version_ = 2;
  U16(0).Rect(top, left, bottom, right).U16(pict::kOpVersion).U16(pict::kVersion2).U16(pict::kOpHeader);
  return U16(0xFFFE).U16(0).U32(hRes).U32(vRes).Rect(srcTop, srcLeft, srcBottom, srcRight).U32(0);
}

PictureBuilder& PictureBuilder::Op(uint32_t opcode) {
  if (version_ == 1) return U8(opcode);
  Align();
  return U16(opcode);
}

PictureBuilder& PictureBuilder::Header(int version, int top, int left, int bottom, int right) {
  return version == 1 ? HeaderV1(top, left, bottom, right) : HeaderV2(top, left, bottom, right);
}

PictureBuilder& PictureBuilder::EndPic() { return Op(version_ == 1 ? 0xFF : 0x00FF); }

PictureBuilder& PictureBuilder::ClipRect(int top, int left, int bottom, int right) {
  return Op(0x01).U16(10).Rect(top, left, bottom, right);
}

namespace {
void PixMapFields(PictureBuilder& b, const PictureBuilder::PixMap& pm) {
  b.U16((pm.setTopBit ? 0x8000 : 0) | (pm.rowBytes & 0x7FFF))
      .Rect(pm.top, pm.left, pm.bottom, pm.right)
      .U16(0)  // pmVersion
      .U16(pm.packType)
      .U32(0)  // packSize
      .U32(pm.hRes)
      .U32(pm.vRes)
      .U16(pm.pixelType)
      .U16(pm.pixelSize)
      .U16(pm.cmpCount)
      .U16(pm.cmpSize)
      .U32(0)   // planeBytes
      .U32(0)   // pmTable
      .U32(0);  // pmReserved
}
// ctSeed, ctFlags, ctSize (entries - 1), then the entries.
void ColourTable(PictureBuilder& b, const PictureBuilder::PixMap& pm) {
  b.U32(0).U16(static_cast<uint32_t>(pm.ctFlags)).U16(static_cast<uint32_t>(pm.palette.size()) - 1);
  for (size_t i = 0; i < pm.palette.size(); ++i) {
    const uint32_t rgb = pm.palette[i];
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, bl = rgb & 0xFF;
    const uint32_t value = i < pm.values.size() ? static_cast<uint32_t>(pm.values[i]) : static_cast<uint32_t>(i);
    b.U16(value).U16(r * 257).U16(g * 257).U16(bl * 257);
  }
}
void SrcDstMode(PictureBuilder& b, const PictureBuilder::PixMap& pm) {
  // Both default to the bounds, and dstRect to a given srcRect: pixels
  // copied as they are.
  const bool given = pm.srcTop || pm.srcLeft || pm.srcBottom || pm.srcRight;
  const int srcTop = given ? pm.srcTop : pm.top, srcLeft = given ? pm.srcLeft : pm.left;
  const int srcBottom = given ? pm.srcBottom : pm.bottom, srcRight = given ? pm.srcRight : pm.right;
  b.Rect(srcTop, srcLeft, srcBottom, srcRight);
  if (pm.dstTop || pm.dstLeft || pm.dstBottom || pm.dstRight)
    b.Rect(pm.dstTop, pm.dstLeft, pm.dstBottom, pm.dstRight);
  else
    b.Rect(srcTop, srcLeft, srcBottom, srcRight);
  b.U16(pm.mode);
}
}  // namespace

PictureBuilder& PictureBuilder::PixMapRecord(uint32_t opcode, const PixMap& pm) {
  Op(opcode);
  PixMapFields(*this, pm);
  ColourTable(*this, pm);
  SrcDstMode(*this, pm);
  return *this;
}

PictureBuilder& PictureBuilder::DirectRecord(uint32_t opcode, const PixMap& pm) {
  Op(opcode);
  U32(0x000000FF);  // baseAddr
  PixMapFields(*this, pm);
  SrcDstMode(*this, pm);
  return *this;
}

PictureBuilder& PictureBuilder::BitMapRecord(uint32_t opcode, int rowBytes, int top, int left, int bottom, int right) {
  Op(opcode);
  return U16(rowBytes)
      .Rect(top, left, bottom, right)
      .Rect(top, left, bottom, right)
      .Rect(top, left, bottom, right)
      .U16(0);
}

PictureBuilder& PictureBuilder::PixPatFull(const Bytes& bits, const PixMap& pm, const std::vector<Bytes>& rows) {
  U16(1).Raw(bits);
  PixMapFields(*this, pm);
  ColourTable(*this, pm);
  if (pm.rowBytes < 8) return PlainRows(rows);
  return PackedRows(rows, pm.rowBytes > 250);
}

PictureBuilder& PictureBuilder::PixPatDither(const Bytes& bits, uint32_t red, uint32_t green, uint32_t blue) {
  return U16(2).Raw(bits).U16(red).U16(green).U16(blue);
}

PictureBuilder& PictureBuilder::Region(int top, int left, int bottom, int right) {
  return U16(10).Rect(top, left, bottom, right);
}

PictureBuilder& PictureBuilder::Region(int top, int left, int bottom, int right,
                                       const std::vector<std::vector<int>>& lines) {
  size_t size = 10 + 2;
  for (const auto& line : lines) size += 2 * line.size() + 2;
  U16(static_cast<uint32_t>(size)).Rect(top, left, bottom, right);
  for (const auto& line : lines) {
    for (const int value : line) U16(static_cast<uint16_t>(value));
    U16(0x7FFF);
  }
  return U16(0x7FFF);
}

PictureBuilder& PictureBuilder::PackedRows(const std::vector<Bytes>& rows, bool twoByteCounts, int itemSize) {
  for (const Bytes& row : rows) PackedRow(PackBitsReference(row, itemSize), twoByteCounts);
  return *this;
}

PictureBuilder& PictureBuilder::PackedRow(const Bytes& packed, bool twoByteCount) {
  if (twoByteCount)
    U16(static_cast<uint32_t>(packed.size()));
  else
    U8(static_cast<uint32_t>(packed.size()));
  return Raw(packed);
}

PictureBuilder& PictureBuilder::PlainRows(const std::vector<Bytes>& rows) {
  for (const Bytes& row : rows) Raw(row);
  return *this;
}

namespace {

// Every folder of one test process lives under one root, removed when the
// process ends, so that test runs leave nothing behind.
std::string MakeTempRoot() {
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/pict-test-" + std::to_string(getpid());
  mkdir(path.c_str(), 0700);
  return path;
}

const std::string& TempRoot();

void RemoveTempRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(TempRoot(), ignored);
}

const std::string& TempRoot() {
  static const std::string root = MakeTempRoot();
  // Registered once the root exists, so that it runs before the root's
  // string is destroyed.
  static const bool removedAtExit = std::atexit(RemoveTempRoot) == 0;
  (void)removedAtExit;
  return root;
}

}  // namespace

std::string TempDir() {
  static std::atomic<int> counter{0};
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "pict";
  for (char& c : name)
    if (c == '/') c = '_';
  std::string dir = TempRoot() + "/" + std::to_string(counter++) + "-" + name;
  mkdir(dir.c_str(), 0700);
  return dir;
}

std::string WriteTempFile(const std::string& name, const Bytes& bytes) {
  const std::string path = TempDir() + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pict_test
