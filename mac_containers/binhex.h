// BinHex 4.0 (.hqx), the form most Macintosh files took in mail and on the
// internet: a text line "(This file must be converted with BinHex 4.0)",
// then the file between two colons in 64 printable characters (6 bits
// each), run-length coded with 0x90, holding a header (name, type, creator,
// flags, fork lengths), the data fork and the resource fork, each followed
// by its CRC (CRC-16 CCITT, as XMODEM computes it). Pure bytes in and out,
// for the container reader, its tests and its fuzz target.
#ifndef PICT_MAC_CONTAINERS_BINHEX_H
#define PICT_MAC_CONTAINERS_BINHEX_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pict_cli {

struct BinHexFile {
  std::string name;  // Mac OS Roman, as stored
  std::string type, creator;
  std::vector<uint8_t> dataFork;
  std::vector<uint8_t> resourceFork;
};

// Whether the first bytes of a file hold the BinHex 4.0 line.
bool LooksLikeBinHex(std::span<const uint8_t> start);

// Decodes a whole BinHex file. False with the reason: characters outside the
// alphabet, a run with nothing before it, a part cut short, a CRC that does
// not match, forks longer than `largestFork`.
bool DecodeBinHex(std::span<const uint8_t> file, BinHexFile* out, std::string* error,
                  uint32_t largestFork = 256u << 20);

}  // namespace pict_cli

#endif
