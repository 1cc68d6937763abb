/*
 * Expands the data of a resource stored in compressed form. DecompressResource checks the 18-byte
 * header, takes the decompressor's ID from it and hands the bytes after the header to one of three
 * decoders, which append to a shared Output capped at the size the header leads to. Decompress0
 * and Decompress1 loop over tag bytes until an end tag and keep a list of stored literals that
 * later tags copy again by index; Decompress2 maps bytes to words until its input runs out.
 * Failure travels up as a plain false, and DecompressResource turns it into the reason the caller
 * gets.
 */
#include "mac_containers/resource_compression.h"

#include <iterator>
#include <utility>

#include "format/big_endian.h"

namespace pict_cli {
namespace {

using pict::BigEndianReader;

// Signature 4, header length 2, type 1, one byte that is read but not used, decompressed size 4,
// then 6 bytes whose layout depends on the type: 18 in all.
constexpr size_t kHeaderSize = 18;
constexpr uint8_t kHeaderType8 = 8;  // 'dcmp' 0 and 1: buffer sizes, the ID at 14
constexpr uint8_t kHeaderType9 = 9;  // 'dcmp' 2: the ID at 12, its parameters at 14

// 'dcmp' 0: tags 0x4B to 0xFD stand for these two bytes.
constexpr uint16_t kTable0[] = {
    0x0000, 0x4EBA, 0x0008, 0x4E75, 0x000C, 0x4EAD, 0x2053, 0x2F0B, 0x6100, 0x0010, 0x7000, 0x2F00, 0x486E, 0x2050,
    0x206E, 0x2F2E, 0xFFFC, 0x48E7, 0x3F3C, 0x0004, 0xFFF8, 0x2F0C, 0x2006, 0x4EED, 0x4E56, 0x2068, 0x4E5E, 0x0001,
    0x588F, 0x4FEF, 0x0002, 0x0018, 0x6000, 0xFFFF, 0x508F, 0x4E90, 0x0006, 0x266E, 0x0014, 0xFFF4, 0x4CEE, 0x000A,
    0x000E, 0x41EE, 0x4CDF, 0x48C0, 0xFFF0, 0x2D40, 0x0012, 0x302E, 0x7001, 0x2F28, 0x2054, 0x6700, 0x0020, 0x001C,
    0x205F, 0x1800, 0x266F, 0x4878, 0x0016, 0x41FA, 0x303C, 0x2840, 0x7200, 0x286E, 0x200C, 0x6600, 0x206B, 0x2F07,
    0x558F, 0x0028, 0xFFFE, 0xFFEC, 0x22D8, 0x200B, 0x000F, 0x598F, 0x2F3C, 0xFF00, 0x0118, 0x81E1, 0x4A00, 0x4EB0,
    0xFFE8, 0x48C7, 0x0003, 0x0022, 0x0007, 0x001A, 0x6706, 0x6708, 0x4EF9, 0x0024, 0x2078, 0x0800, 0x6604, 0x002A,
    0x4ED0, 0x3028, 0x265F, 0x6704, 0x0030, 0x43EE, 0x3F00, 0x201F, 0x001E, 0xFFF6, 0x202E, 0x42A7, 0x2007, 0xFFFA,
    0x6002, 0x3D40, 0x0C40, 0x6606, 0x0026, 0x2D48, 0x2F01, 0x70FF, 0x6004, 0x1880, 0x4A40, 0x0040, 0x002C, 0x2F08,
    0x0011, 0xFFE4, 0x2140, 0x2640, 0xFFF2, 0x426E, 0x4EB9, 0x3D7C, 0x0038, 0x000D, 0x6006, 0x422E, 0x203C, 0x670C,
    0x2D68, 0x6608, 0x4A2E, 0x4AAE, 0x002E, 0x4840, 0x225F, 0x2200, 0x670A, 0x3007, 0x4267, 0x0032, 0x2028, 0x0009,
    0x487A, 0x0200, 0x2F2B, 0x0005, 0x226E, 0x6602, 0xE580, 0x670E, 0x660A, 0x0050, 0x3E00, 0x660C, 0x2E00, 0xFFEE,
    0x206D, 0x2040, 0xFFE0, 0x5340, 0x6008, 0x0480, 0x0068, 0x0B7C, 0x4400, 0x41E8, 0x4841,
};
// 'dcmp' 1: tags 0xD5 to 0xFD.
constexpr uint16_t kTable1[] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x2E01, 0x3E01, 0x0101, 0x1E01, 0xFFFF, 0x0E01, 0x3100, 0x1112, 0x0107, 0x3332,
    0x1239, 0xED10, 0x0127, 0x2322, 0x0137, 0x0706, 0x0117, 0x0123, 0x00FF, 0x002F, 0x070E, 0xFD3C, 0x0135, 0x0115,
    0x0102, 0x0007, 0x003E, 0x05D5, 0x0201, 0x0607, 0x0708, 0x3001, 0x0133, 0x0010, 0x1716, 0x373E, 0x3637,
};
// 'dcmp' 2: the table used unless the data brings its own.
constexpr uint16_t kTable2[] = {
    0x0000, 0x0008, 0x4EBA, 0x206E, 0x4E75, 0x000C, 0x0004, 0x7000, 0x0010, 0x0002, 0x486E, 0xFFFC, 0x6000, 0x0001,
    0x48E7, 0x2F2E, 0x4E56, 0x0006, 0x4E5E, 0x2F00, 0x6100, 0xFFF8, 0x2F0B, 0xFFFF, 0x0014, 0x000A, 0x0018, 0x205F,
    0x000E, 0x2050, 0x3F3C, 0xFFF4, 0x4CEE, 0x302E, 0x6700, 0x4CDF, 0x266E, 0x0012, 0x001C, 0x4267, 0xFFF0, 0x303C,
    0x2F0C, 0x0003, 0x4ED0, 0x0020, 0x7001, 0x0016, 0x2D40, 0x48C0, 0x2078, 0x7200, 0x588F, 0x6600, 0x4FEF, 0x42A7,
    0x6706, 0xFFFA, 0x558F, 0x286E, 0x3F00, 0xFFFE, 0x2F3C, 0x6704, 0x598F, 0x206B, 0x0024, 0x201F, 0x41FA, 0x81E1,
    0x6604, 0x6708, 0x001A, 0x4EB9, 0x508F, 0x202E, 0x0007, 0x4EB0, 0xFFF2, 0x3D40, 0x001E, 0x2068, 0x6606, 0xFFF6,
    0x4EF9, 0x0800, 0x0C40, 0x3D7C, 0xFFEC, 0x0005, 0x203C, 0xFFE8, 0xDEFC, 0x4A2E, 0x0030, 0x0028, 0x2F08, 0x200B,
    0x6002, 0x426E, 0x2D48, 0x2053, 0x2040, 0x1800, 0x6004, 0x41EE, 0x2F28, 0x2F01, 0x670A, 0x4840, 0x2007, 0x6608,
    0x0118, 0x2F07, 0x3028, 0x3F2E, 0x302B, 0x226E, 0x2F2B, 0x002C, 0x670C, 0x225F, 0x6006, 0x00FF, 0x3007, 0xFFEE,
    0x5340, 0x0040, 0xFFE4, 0x4A40, 0x660A, 0x000F, 0x4EAD, 0x70FF, 0x22D8, 0x486B, 0x0022, 0x204B, 0x670E, 0x4AAE,
    0x4E90, 0xFFE0, 0xFFC0, 0x002A, 0x2740, 0x6702, 0x51C8, 0x02B6, 0x487A, 0x2278, 0xB06E, 0xFFE6, 0x0009, 0x322E,
    0x3E00, 0x4841, 0xFFEA, 0x43EE, 0x4E71, 0x7400, 0x2F2C, 0x206C, 0x003C, 0x0026, 0x0050, 0x1880, 0x301F, 0x2200,
    0x660C, 0xFFDA, 0x0038, 0x6602, 0x302C, 0x200C, 0x2D6E, 0x4240, 0xFFE2, 0xA9F0, 0xFF00, 0x377C, 0xE580, 0xFFDC,
    0x4868, 0x594F, 0x0034, 0x3E1F, 0x6008, 0x2F06, 0xFFDE, 0x600A, 0x7002, 0x0032, 0xFFCC, 0x0080, 0x2251, 0x101F,
    0x317C, 0xA029, 0xFFD8, 0x5240, 0x0100, 0x6710, 0xA023, 0xFFCE, 0xFFD4, 0x2006, 0x4878, 0x002E, 0x504F, 0x43FA,
    0x6712, 0x7600, 0x41E8, 0x4A6E, 0x20D9, 0x005A, 0x7FFF, 0x51CA, 0x005C, 0x2E00, 0x0240, 0x48C7, 0x6714, 0x0C80,
    0x2E9F, 0xFFD6, 0x8000, 0x1000, 0x4842, 0x4A6B, 0xFFD2, 0x0048, 0x4A47, 0x4ED1, 0x206F, 0x0041, 0x600C, 0x2A78,
    0x422E, 0x3200, 0x6574, 0x6716, 0x0044, 0x486D, 0x2008, 0x486C, 0x0B7C, 0x2640, 0x0400, 0x0068, 0x206D, 0x000D,
    0x2A40, 0x000B, 0x003E, 0x0220,
};

// The decompressed bytes, never more than the header states.
class Output {
 public:
  // Reserves the whole size at once, so the caller must have bounded `expected` before it gets
  // here.
  explicit Output(size_t expected) : expected_(expected) { bytes_.reserve(expected); }
  bool Put(uint8_t byte) {
    if (bytes_.size() >= expected_) return false;
    bytes_.push_back(byte);
    return true;
  }
  bool Put16(uint32_t value) { return Put(static_cast<uint8_t>(value >> 8)) && Put(static_cast<uint8_t>(value)); }
  bool Put32(uint32_t value) { return Put16(value >> 16) && Put16(value & 0xFFFF); }
  // All or nothing, unlike Put16 and Put32, which can leave the first bytes behind when room runs
  // out. The subtraction cannot wrap, because no method here lets the size pass expected_.
  bool PutBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() > expected_ - bytes_.size()) return false;
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
  }
  size_t size() const { return bytes_.size(); }
  // Mutable access for the caller's final trim and move. Growing the vector through it would
  // bypass the limit.
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  size_t expected_;
  std::vector<uint8_t> bytes_;
};

// The variable-length integers of 'dcmp' 0 and 1: one byte up to 0x7F, two
// bytes (the value + 0xC000), or 0xFF and four bytes.
bool ReadVarint(BigEndianReader& in, int32_t* value) {
  uint8_t first = 0;
  if (!in.ReadU8(first)) return false;
  if (first < 0x80) {
    *value = first;
    return true;
  }
  if (first == 0xFF) {
    uint32_t whole = 0;
    if (!in.ReadU32(whole)) return false;
    *value = static_cast<int32_t>(whole);
    return true;
  }
  uint8_t low = 0;
  if (!in.ReadU8(low)) return false;
  *value = ((first << 8) | low) - 0xC000;
  return true;
}

// A stored literal, for the backreferences that follow it.
struct Literal {
  size_t at, length;  // in the output
};

// Moves `length` bytes from input to output and, if `store` is set, gives them the next free index
// in `stored`. Indexes are implied by order alone, so storing one literal too many or too few
// would shift every later backreference.
bool CopyLiteral(BigEndianReader& in, size_t length, bool store, Output& out, std::vector<Literal>& stored) {
  // Has to come before the span is built, which would otherwise reach past the end of the input.
  if (length > in.remaining()) return false;
  // Taken before the bytes are appended, since it is where the literal starts.
  const size_t at = out.size();
  if (!out.PutBytes({in.current(), length}) || !in.Skip(length)) return false;
  if (store) stored.push_back({at, length});
  return true;
}

// Writes a stored literal again. The copy gets no index of its own, so only literals from the
// input advance the numbering.
bool CopyBackreference(size_t index, Output& out, const std::vector<Literal>& stored) {
  if (index >= stored.size()) return false;
  const Literal literal = stored[index];
  // Byte by byte, because the source lies in the vector being appended to, and a vector's insert
  // may not take a range of itself.
  for (size_t i = 0; i < literal.length; ++i)
    if (!out.Put(out.bytes()[literal.at + i])) return false;
  return true;
}

// Reads the value first, then the count less one: value 0x41 and count 3 write four bytes 0x41.
// Bits of the value above the byte or word are dropped.
bool RepeatValue(BigEndianReader& in, int bytes, Output& out) {
  int32_t value = 0, countMinusOne = 0;
  if (!ReadVarint(in, &value) || !ReadVarint(in, &countMinusOne) || countMinusOne < 0) return false;
  // The counter is 64 bits wide because countMinusOne may be the largest int32_t, which a 32-bit
  // counter could not pass. An oversized count ends early, when the output is full.
  for (int64_t i = 0; i <= countMinusOne; ++i)
    if (!(bytes == 1 ? out.Put(static_cast<uint8_t>(value)) : out.Put16(static_cast<uint32_t>(value) & 0xFFFF)))
      return false;
  return true;
}

// The extended chunks of 'dcmp' 0 (tag 0xFE): a segment loader jump table,
// repeats of a byte or a word, and 16- and 32-bit delta runs.
bool Extended0(BigEndianReader& in, Output& out) {
  uint8_t tag = 0;
  if (!in.ReadU8(tag)) return false;
  switch (tag) {
    // Writes 6 bytes, then 8 for each address, so two addresses make 22. A count of zero is
    // refused here, while the delta runs below accept it.
    case 0x00: {  // jump table: "push segment, _LoadSeg", then each address and the same again
      int32_t segment = 0, count = 0, address = 0;
      if (!ReadVarint(in, &segment) || !ReadVarint(in, &count) || count <= 0) return false;
      if (!out.Put16(0x3F3C) || !out.Put16(static_cast<uint32_t>(segment)) || !out.Put16(0xA9F0)) return false;
      for (int32_t i = 0; i < count; ++i) {
        int32_t stored = 0;
        if (!ReadVarint(in, &stored)) return false;
        // The first address is stored whole, later ones as the difference from the one before plus
        // 6: stored 10 then 14 gives 10 and 10 + 14 - 6 = 18.
        address = i == 0 ? stored : address + stored - 6;
        if (!out.Put16(static_cast<uint32_t>(address)) || !out.Put16(0x3F3C) ||
            !out.Put16(static_cast<uint32_t>(segment)) || !out.Put16(0xA9F0))
          return false;
      }
      return true;
    }
    case 0x02:
      return RepeatValue(in, 1, out);
    case 0x03:
      return RepeatValue(in, 2, out);
    // The count is of deltas, not values: a count of 3 writes four words, a count of 0 just the
    // first.
    case 0x04: {  // 16-bit values: the first, then signed byte deltas
      int32_t value = 0, count = 0;
      if (!ReadVarint(in, &value) || !ReadVarint(in, &count) || count < 0) return false;
      if (!out.Put16(static_cast<uint32_t>(value) & 0xFFFF)) return false;
      for (int32_t i = 0; i < count; ++i) {
        uint8_t delta = 0;
        if (!in.ReadU8(delta)) return false;
        // The delta byte is signed and the sum is cut back to 16 bits: 0x0100 with delta 0xFF (-1)
        // becomes 0x00FF.
        value = static_cast<int16_t>(value + static_cast<int8_t>(delta));
        if (!out.Put16(static_cast<uint32_t>(value) & 0xFFFF)) return false;
      }
      return true;
    }
    case 0x06: {  // 32-bit values: the first, then variable-length deltas
      int32_t first = 0, count = 0;
      if (!ReadVarint(in, &first) || !ReadVarint(in, &count) || count < 0) return false;
      // Unsigned, so that adding a negative delta wraps modulo 2^32 as defined arithmetic.
      uint32_t value = static_cast<uint32_t>(first);
      if (!out.Put32(value)) return false;
      for (int32_t i = 0; i < count; ++i) {
        int32_t delta = 0;
        if (!ReadVarint(in, &delta)) return false;
        value += static_cast<uint32_t>(delta);
        if (!out.Put32(value)) return false;
      }
      return true;
    }
    // An unknown chunk gives no length to skip by, so decoding cannot go on.
    default:
      return false;
  }
}

// 'dcmp' 0: literals and backreferences in words, table words, extended chunks.
bool Decompress0(BigEndianReader in, Output& out) {
  std::vector<Literal> stored;
  for (;;) {
    uint8_t tag = 0;
    if (!in.ReadU8(tag)) return false;
    // The low four bits count words and bit 0x10 stores the literal: tag 0x13 copies 6 bytes and
    // stores them. A zero count means the next byte holds it, and if that is zero too, a stored
    // literal is empty but still takes an index.
    if (tag <= 0x1F) {
      size_t words = tag & 0x0F;
      if (words == 0) {
        uint8_t separate = 0;
        if (!in.ReadU8(separate)) return false;
        words = separate;
      }
      if (!CopyLiteral(in, 2 * words, (tag & 0x10) != 0, out, stored)) return false;
    } else if (tag <= 0x4A) {
      size_t index = 0;
      // Tags 0x23 to 0x4A name indexes 0 to 0x27 directly, so the longer forms start at 0x28: 0x20
      // with byte 5 is index 0x2D, 0x21 with the same byte 0x12D, and 0x22 adds 0x28 to a whole
      // word.
      if (tag == 0x20 || tag == 0x21) {
        uint8_t low = 0;
        if (!in.ReadU8(low)) return false;
        index = low + 0x28u + (tag == 0x21 ? 0x100u : 0u);
      } else if (tag == 0x22) {
        uint16_t word = 0;
        if (!in.ReadU16(word)) return false;
        index = word + 0x28u;
      } else {
        index = tag - 0x23u;
      }
      if (!CopyBackreference(index, out, stored)) return false;
    } else if (tag <= 0xFD) {
      if (!out.Put16(kTable0[tag - 0x4B])) return false;
    } else if (tag == 0xFE) {
      if (!Extended0(in, out)) return false;
    } else {
      return true;  // 0xFF: the end
    }
  }
}

// 'dcmp' 1: the same in bytes, with a byte repeat as its one extended chunk.
bool Decompress1(BigEndianReader in, Output& out) {
  std::vector<Literal> stored;
  for (;;) {
    uint8_t tag = 0;
    if (!in.ReadU8(tag)) return false;
    if (tag <= 0x1F) {
      // The length is stored less one, so these tags cover 1 to 16 bytes: tag 0x12 copies three
      // and stores them. Longer literals use 0xD0 or 0xD1 with a length byte.
      if (!CopyLiteral(in, (tag & 0x0Fu) + 1, (tag & 0x10) != 0, out, stored)) return false;
    } else if (tag <= 0xCF) {
      if (!CopyBackreference(tag - 0x20u, out, stored)) return false;
    } else if (tag <= 0xD1) {
      uint8_t length = 0;
      if (!in.ReadU8(length) || !CopyLiteral(in, length, tag == 0xD1, out, stored)) return false;
    } else if (tag == 0xD2) {
      uint8_t low = 0;
      // Tags 0x20 to 0xCF already name indexes 0 to 0xAF, so the byte here counts on from 0xB0.
      if (!in.ReadU8(low) || !CopyBackreference(low + 0xB0u, out, stored)) return false;
    } else if (tag >= 0xD5 && tag <= 0xFD) {
      if (!out.Put16(kTable1[tag - 0xD5])) return false;
    } else if (tag == 0xFE) {
      uint8_t extended = 0;
      if (!in.ReadU8(extended) || extended != 0x02 || !RepeatValue(in, 1, out)) return false;
    } else if (tag == 0xFF) {
      return true;
    } else {
      return false;  // 0xD3, 0xD4: no meaning
    }
  }
}

// 'dcmp' 2: each byte a word of the table (its own, when it brings one);
// tagged, a tag byte before every eight units says which are literal words.
// An odd length ends in its last byte as it is.
bool Decompress2(BigEndianReader in, std::span<const uint8_t> parameters, size_t expected, Output& out) {
  const uint8_t entriesMinusOne = parameters[2], flags = parameters[3];
  const bool tagged = (flags & 0x02) != 0, customTable = (flags & 0x01) != 0;
  std::vector<uint16_t> table(std::begin(kTable2), std::end(kTable2));
  // The custom table sits at the front of the body and has to be read before the units. It may
  // have fewer than 256 entries, which is why lookup checks the index; the entry count is ignored
  // when the flag is clear.
  if (customTable) {
    table.resize(size_t{entriesMinusOne} + 1);
    for (uint16_t& entry : table)
      if (!in.ReadU16(entry)) return false;
  }
  const bool odd = expected % 2 != 0;
  // Checked after the table is read and before the subtraction below, which would wrap on an empty
  // rest.
  if (odd && in.remaining() == 0) return false;
  // A second reader that stops short of the odd last byte, so that byte is not taken for a table
  // index. `in` itself stays put, which lets the return line find the byte at the end of its
  // remaining range.
  BigEndianReader units(in.current(), in.remaining() - (odd ? 1 : 0));
  auto lookup = [&](uint8_t index) { return index < table.size() && out.Put16(table[index]); };
  if (!tagged) {
    uint8_t index = 0;
    while (units.remaining() > 0)
      if (!units.ReadU8(index) || !lookup(index)) return false;
  } else {
    while (units.remaining() > 0) {
      uint8_t tag = 0;
      if (!units.ReadU8(tag)) return false;
      // The highest bit belongs to the first unit. Tag 0xA0 means table, literal, table, then five
      // literals; the last group may end early, and its leftover bits are ignored.
      for (int bit = 7; bit >= 0 && units.remaining() > 0; --bit) {
        if (tag & (1u << bit)) {
          uint8_t index = 0;
          if (!units.ReadU8(index) || !lookup(index)) return false;
        } else {
          uint16_t word = 0;
          if (!units.ReadU16(word) || !out.Put16(word)) return false;
        }
      }
    }
  }
  return !odd || out.Put(in.current()[in.remaining() - 1]);
}

}  // namespace

// Looks at the first four bytes only. A match does not mean DecompressResource will accept the
// rest of the header or has the decompressor it asks for.
bool HasCompressedHeader(std::span<const uint8_t> data) {
  BigEndianReader reader(data.data(), data.size());
  uint32_t signature = 0;
  return reader.ReadU32(signature) && signature == kCompressedResourceSignature;
}

// `*out` is assigned only on success and `*error` only on failure, so each is meaningful only with
// the matching result.
bool DecompressResource(std::span<const uint8_t> data, std::vector<uint8_t>* out, std::string* error) {
  BigEndianReader header(data.data(), data.size());
  uint32_t signature = 0, expected = 0;
  uint16_t headerLength = 0;
  uint8_t type = 0, unknown = 0;
  // The reads cover just 12 bytes, so the size test is what guarantees the 6 type-specific bytes
  // and the body pointer taken further down.
  if (!header.ReadU32(signature) || !header.ReadU16(headerLength) || !header.ReadU8(type) || !header.ReadU8(unknown) ||
      !header.ReadU32(expected) || signature != kCompressedResourceSignature || headerLength != kHeaderSize ||
      data.size() < kHeaderSize) {
    *error = "its compressed-resource header is damaged";
    return false;
  }
  if (type != kHeaderType8 && type != kHeaderType9) {
    *error = "its compressed-resource header is of type " + std::to_string(type) + ", not 8 or 9";
    return false;
  }
  // Has to come before Output is built, which reserves the stated size whether or not the data can
  // fill it.
  if (expected > kLargestDecompressedResource) {
    *error = "it claims " + std::to_string(expected) + " bytes decompressed, more than the " +
             std::to_string(kLargestDecompressedResource) + " pict accepts";
    return false;
  }
  // Starts at offset 12, so specific[2] is offset 14 of the header, and the parameters given to
  // Decompress2 are offsets 14 to 17.
  const std::span<const uint8_t> specific = data.subspan(12, 6);
  const int16_t id =
      static_cast<int16_t>(type == kHeaderType8 ? specific[2] << 8 | specific[3] : specific[0] << 8 | specific[1]);
  const BigEndianReader body(data.data() + kHeaderSize, data.size() - kHeaderSize);
  // 'dcmp' 0 works in words: an odd resource was padded by a byte, which
  // the output has room for and then drops.
  const size_t room = type == kHeaderType8 && id == 0 ? expected + (expected % 2) : expected;
  Output output(room);
  bool done = false;
  // Type and ID must match as a pair: ID 2 under a type 8 header is refused like any unknown
  // decompressor.
  if (type == kHeaderType8 && id == 0) {
    done = Decompress0(body, output);
  } else if (type == kHeaderType8 && id == 1) {
    done = Decompress1(body, output);
  } else if (type == kHeaderType9 && id == 2) {
    done = Decompress2(body, specific.subspan(2), expected, output);
  } else {
    *error = "it is compressed by 'dcmp' (" + std::to_string(id) +
             "), a decompressor pict does not have (it has 'dcmp' 0, 1 and 2)";
    return false;
  }
  // A decoder can finish cleanly with too few bytes, so its success alone is not enough. The
  // comparison is with `room`, since the padding byte is still there.
  if (!done || output.size() != room) {
    *error = "its compressed data ('dcmp' (" + std::to_string(id) + ")) does not decompress to the " +
             std::to_string(expected) + " bytes its header states";
    return false;
  }
  output.bytes().resize(expected);
  *out = std::move(output.bytes());
  return true;
}

}  // namespace pict_cli
