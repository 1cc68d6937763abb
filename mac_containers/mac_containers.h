// Macintosh files that carry pictures: bare resource forks, AppleSingle and
// AppleDouble files, and MacBinary I, II and III. Each is recognised by its
// content, never by its name. The resource map is read through the
// bounds-checked reader; every offset and length is checked against the fork
// before it is used, and a map whose lists lie past its end, overlap one
// another or point back into the type list is refused with a reason.
//
// The parser only reads the bytes it is given and allocates nothing but its
// result, so that it can be tested and fuzzed on its own.
#ifndef PICT_MAC_CONTAINERS_MAC_CONTAINERS_H
#define PICT_MAC_CONTAINERS_MAC_CONTAINERS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pict_cli {

enum class ContainerKind { kResourceFork, kAppleSingle, kAppleDouble, kMacBinary, kBinHex };

// A byte range of the file.
struct ByteRange {
  size_t offset = 0;
  size_t length = 0;
};

// One 'PICT' resource: a picture without the 512-byte preamble.
struct ResourcePicture {
  int16_t id = 0;
  bool named = false;
  std::string name;         // the Pascal string's bytes as stored (Mac OS Roman)
  ByteRange bytes;          // the resource's data, after its length word
  bool compressed = false;  // the resource's compressed attribute: its data is decompressed on reading
};

struct Container {
  ContainerKind kind = ContainerKind::kResourceFork;
  int macBinaryVersion = 0;  // 1, 2 or 3 for MacBinary
  std::string fileType;      // MacBinary's and BinHex's four-character type and creator
  std::string fileCreator;
  // Recognised only by the consistency of a bare fork's header: a file that
  // is also a valid picture is better read as that picture.
  bool weak = false;
  bool hasDataFork = false;  // MacBinary and AppleSingle may carry one
  ByteRange dataFork;
  bool hasResourceFork = false;
  ByteRange resourceFork;
  std::vector<ResourcePicture> pictures;  // in the order of the map
};

enum class ContainerVerdict {
  kNotAContainer,  // none of the layouts: the file is read as a picture
  kContainer,      // `container` holds what was found
  kBroken,         // a container whose header or map lies: `error` says how
};

// Bytes from the start of a file that MightBeContainer looks at.
inline constexpr size_t kContainerProbeSize = 1024;  // BinHex text may come after a few lines of mail

// A cheap look at the first bytes (up to kContainerProbeSize) of a file of
// `fileSize` bytes: false when the file cannot be any of the layouts, so that
// plain pictures are not read whole to find out.
bool MightBeContainer(std::span<const uint8_t> start, uint64_t fileSize);

// Recognises the layout of a whole file and reads its resource map.
ContainerVerdict ExamineContainer(std::span<const uint8_t> file, Container* container, std::string* error);

// Reads the resource fork that `container` places in `file` (its offsets
// then count from the file's start); kBroken with the reason when it lies.
ContainerVerdict ReadContainerForks(std::span<const uint8_t> file, Container* container, std::string* error);

// Reads a resource fork (the bytes of the fork alone): its 'PICT'
// resources, whose offsets count from the fork's first byte; false with the
// reason when the header or the map lies.
bool ReadResourceFork(std::span<const uint8_t> fork, std::vector<ResourcePicture>* pictures, std::string* error);

// "resource fork", "AppleDouble file", "MacBinary II file", ...
std::string ContainerKindName(const Container& container);

// The CRC of MacBinary II headers (CRC-16 with polynomial 0x1021, starting
// at 0, as XMODEM uses it).
uint16_t MacBinaryCrc(std::span<const uint8_t> bytes);

// A resource name (UTF-8) made safe as part of a file name: letters, digits,
// '-', '_', '.' and every character beyond ASCII stay, every other byte
// becomes '_'; at most 64 bytes, never cutting a character.
std::string SafeNamePart(const std::string& name);

}  // namespace pict_cli

#endif
