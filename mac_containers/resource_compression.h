// Compressed resources: data that the Resource Manager decompresses on
// reading, marked by the resource's compressed attribute and a header with
// the signature 0xA89F6572. The header's type says how its parameters are
// laid out (8: the 'dcmp' 0 and 1 formats; 9: 'dcmp' 2) and names the
// decompressor; the three that the System file carries are implemented
// here. Pure bytes in, bytes out, bounded by the size the header states.
#ifndef PICT_MAC_CONTAINERS_RESOURCE_COMPRESSION_H
#define PICT_MAC_CONTAINERS_RESOURCE_COMPRESSION_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pict_cli {

inline constexpr uint32_t kCompressedResourceSignature = 0xA89F6572;
// The largest decompressed resource accepted.
inline constexpr uint32_t kLargestDecompressedResource = 64u << 20;

// Whether resource data begins with the compressed-resource header.
bool HasCompressedHeader(std::span<const uint8_t> data);

// Decompresses resource data that begins with the header. False with the
// reason: a decompressor other than 0, 1 and 2 ("'dcmp' (5), which ..."),
// or data that does not decompress to the size its header states.
bool DecompressResource(std::span<const uint8_t> data, std::vector<uint8_t>* out, std::string* error);

}  // namespace pict_cli

#endif
