/*
 * Turns BinHex text back into a Macintosh file's name, type, creator and two forks. DecodeBinHex
 * finds the marker line, DecodeText makes bytes of the characters between the colons and expands
 * the runs, and a big-endian reader then walks those bytes in order: header, data fork, resource
 * fork. The order is fixed, because the header's lengths say where each fork ends. The three parts
 * are checked against their CRCs with MacBinaryCrc, and the caller's result is written after the
 * last check passes.
 */
#include "mac_containers/binhex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "format/big_endian.h"
#include "mac_containers/mac_containers.h"

namespace pict_cli {
namespace {

// "(This file must be converted with BinHex 4.0)", or as macutils words it,
// "(This file must be converted; you knew that already.)".
constexpr std::string_view kMarker = "(This file must be converted";
// A character's place here is its 6-bit value: '!' is 0, '"' is 1 and 'r' is 63, so the order must
// not change.
constexpr std::string_view kAlphabet = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
constexpr uint8_t kRunMarker = 0x90;
// Values stop at 63, so 0xFF cannot be mistaken for one.
constexpr uint8_t kNotInAlphabet = 0xFF;

std::array<uint8_t, 256> AlphabetValues() {
  std::array<uint8_t, 256> values;
  values.fill(kNotInAlphabet);
  for (size_t i = 0; i < kAlphabet.size(); ++i) values[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return values;
}

size_t FindMarker(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.find(kMarker);
}

// The 6-bit characters between the colons, as bytes, with the 0x90 runs
// expanded.
bool DecodeText(std::span<const uint8_t> file, size_t from, std::vector<uint8_t>* out, std::string* error) {
  static const std::array<uint8_t, 256> kValues = AlphabetValues();
  const uint8_t* begin = file.data();
  const uint8_t* end = begin + file.size();
  // The search starts after the marker's opening words, so the rest of that line is passed over up
  // to the first colon.
  const uint8_t* at = std::find(begin + from, end, ':');
  if (at == end) {
    *error = "its data does not begin (no ':' after the BinHex line)";
    return false;
  }
  std::vector<uint8_t> packed;
  uint32_t bits = 0;
  int bitCount = 0;
  bool closed = false;
  for (++at; at < end; ++at) {
    const uint8_t c = *at;
    if (c == ':') {
      closed = true;
      break;
    }
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    const uint8_t value = kValues[c];
    if (value == kNotInAlphabet) {
      *error = "its data holds a character that BinHex does not use (byte " + std::to_string(c) + " at " +
               std::to_string(at - begin) + ")";
      return false;
    }
    // New bits enter at the low end and spent ones drift off the top. Four characters give three
    // bytes, with bitCount at 6, 4, 2 and 0 after them. Values 1 and 16 make 0x050 in 12 bits,
    // whose top eight are the byte 0x05.
    bits = (bits << 6) | value;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      packed.push_back(static_cast<uint8_t>(bits >> bitCount));
    }
  }
  if (!closed) {
    *error = "its data is cut short (no closing ':')";
    return false;
  }
  // 0x90 n: the byte before, n times in all; 0x90 0: 0x90 itself.
  out->clear();
  out->reserve(packed.size());
  // The previous byte outlives a run: 41 90 04 gives four 0x41, and a further 90 03 adds two more.
  bool havePrevious = false;
  uint8_t previous = 0;
  for (size_t i = 0; i < packed.size(); ++i) {
    if (packed[i] != kRunMarker) {
      previous = packed[i];
      havePrevious = true;
      out->push_back(previous);
      continue;
    }
    if (i + 1 >= packed.size()) {
      *error = "its data ends inside a run";
      return false;
    }
    const uint8_t count = packed[++i];
    if (count == 0) {
      // The literal 0x90 becomes the byte to repeat, so 90 00 90 03 gives three of them.
      previous = kRunMarker;
      havePrevious = true;
      out->push_back(kRunMarker);
    } else if (!havePrevious) {
      *error = "its data begins with a run of nothing";
      return false;
    } else {
      // The byte itself is already in the output once, so a count of 1 adds nothing.
      out->insert(out->end(), count - 1u, previous);
    }
  }
  return true;
}

// A part followed by its CRC.
bool TakeChecked(pict::BigEndianReader& reader, size_t length, const char* what, std::vector<uint8_t>* part,
                 std::string* error) {
  // The length comes from the file, so it is compared with what is left before anything is copied.
  if (length > reader.remaining()) {
    *error = std::string("its ") + what + " (" + std::to_string(length) + " bytes) is cut short";
    return false;
  }
  part->assign(reader.current(), reader.current() + length);
  (void)reader.Skip(length);
  uint16_t crc = 0;
  if (!reader.ReadU16(crc)) {
    *error = std::string("its ") + what + " has no CRC";
    return false;
  }
  if (MacBinaryCrc(*part) != crc) {
    *error = std::string("the CRC of its ") + what + " does not match";
    return false;
  }
  return true;
}

}  // namespace

bool LooksLikeBinHex(std::span<const uint8_t> start) { return FindMarker(start) != std::string::npos; }

bool DecodeBinHex(std::span<const uint8_t> file, BinHexFile* out, std::string* error, uint32_t largestFork) {
  const size_t marker = FindMarker(file);
  if (marker == std::string::npos) {
    *error = "it has no BinHex line";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!DecodeText(file, marker + kMarker.size(), &bytes, error)) return false;
  pict::BigEndianReader reader(bytes.data(), bytes.size());
  uint8_t nameLength = 0;
  if (!reader.ReadU8(nameLength) || nameLength == 0 ||
      reader.remaining() < size_t{nameLength} + 1 + 4 + 4 + 2 + 4 + 4 + 2) {
    *error = "its header is cut short or names no file";
    return false;
  }
  // The header's CRC covers the name's length byte up to the fork lengths, but not itself. With a
  // name of 5 characters that is 25 bytes, and the CRC follows at offset 25.
  const size_t headerLength = 1 + size_t{nameLength} + 1 + 4 + 4 + 2 + 4 + 4;
  BinHexFile file_;
  file_.name.assign(reinterpret_cast<const char*>(reader.current()), nameLength);
  (void)reader.Skip(nameLength + 1u);  // the name and the version byte
  auto fourCharacters = [&](std::string* text) {
    for (int i = 0; i < 4; ++i) {
      uint8_t c = 0;
      (void)reader.ReadU8(c);
      *text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
  };
  fourCharacters(&file_.type);
  fourCharacters(&file_.creator);
  uint16_t flags = 0, headerCrc = 0;
  uint32_t dataLength = 0, resourceLength = 0;
  if (!reader.ReadU16(flags) || !reader.ReadU32(dataLength) || !reader.ReadU32(resourceLength) ||
      !reader.ReadU16(headerCrc)) {
    *error = "its header is cut short";
    return false;
  }
  if (MacBinaryCrc({bytes.data(), headerLength}) != headerCrc) {
    *error = "the CRC of its header does not match";
    return false;
  }
  // The limit is tested before either fork is copied; a fork of exactly `largestFork` bytes
  // passes.
  if (dataLength > largestFork || resourceLength > largestFork) {
    *error = "its forks (" + std::to_string(dataLength) + " and " + std::to_string(resourceLength) +
             " bytes) are larger than pict reads";
    return false;
  }
  if (!TakeChecked(reader, dataLength, "data fork", &file_.dataFork, error) ||
      !TakeChecked(reader, resourceLength, "resource fork", &file_.resourceFork, error))
    return false;
  *out = std::move(file_);
  return true;
}

}  // namespace pict_cli
