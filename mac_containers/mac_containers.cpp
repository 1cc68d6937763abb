/*
 * Finds the 'PICT' resources in Macintosh containers: AppleSingle and AppleDouble files, MacBinary
 * files and bare resource forks. MightBeContainer is the quick test on a file's first bytes;
 * ExamineContainer identifies the kind, locates the forks and passes on to ReadContainerForks.
 * That calls ReadResourceFork, which goes from the fork header to the map, the type list, the
 * reference lists and the data. Positions are kept as byte ranges rather than copies: first
 * relative to the fork, then shifted to be relative to the file. MacBinaryCrc also serves the
 * BinHex decoder.
 */
#include "mac_containers/mac_containers.h"

#include <algorithm>
#include <cstring>

#include "format/big_endian.h"
#include "mac_containers/binhex.h"

namespace pict_cli {
namespace {

using pict::BigEndianReader;

// ---- Resource forks ----

// The fork's header: where the resource data and the resource map lie.
constexpr size_t kForkHeaderSize = 16;
// The map's own header: a copy of the fork header (16), the handle of the
// next map (4), the file reference (2), attributes (2), then the offsets of
// the type list and of the name list (2 each).
constexpr size_t kMapHeaderSize = 28;
// The 16 + 4 + 2 + 2 bytes of the fields before the two offsets.
constexpr size_t kMapOffsetsAt = 24;
// The smallest map: its header and the type list's count.
constexpr size_t kSmallestMap = kMapHeaderSize + 2;
constexpr size_t kTypeEntrySize = 8;              // type, count - 1, reference list offset
constexpr size_t kReferenceSize = 12;             // ID, name offset, attributes + data offset, handle
constexpr uint16_t kNoName = 0xFFFF;              // name offset of an unnamed resource
constexpr uint16_t kNoTypes = 0xFFFF;             // count - 1 of an empty map
// The mask limits a resource's offset to below 16 MB from the start of the resource data.
constexpr uint32_t kDataOffsetMask = 0x00FFFFFF;  // low 24 bits; the top byte holds the attributes
constexpr uint32_t kPictType = 0x50494354;        // 'PICT'

struct ForkHeader {
  uint32_t dataOffset = 0;
  uint32_t mapOffset = 0;
  uint32_t dataLength = 0;
  uint32_t mapLength = 0;
};

bool ReadForkHeader(std::span<const uint8_t> bytes, ForkHeader* header) {
  BigEndianReader reader(bytes.data(), bytes.size());
  return reader.ReadU32(header->dataOffset) && reader.ReadU32(header->mapOffset) &&
         reader.ReadU32(header->dataLength) && reader.ReadU32(header->mapLength);
}

// Ranges are half open, so ones that merely touch do not overlap: 16 bytes at 0 and 100 bytes at
// 16 are apart. An empty range overlaps nothing. Taking 64-bit values keeps sums of 32-bit fields
// from wrapping.
bool Overlap(uint64_t firstStart, uint64_t firstLength, uint64_t secondStart, uint64_t secondLength) {
  if (firstLength == 0 || secondLength == 0) return false;
  return firstStart < secondStart + secondLength && secondStart < firstStart + firstLength;
}

// Why a fork header cannot describe a fork of `forkSize` bytes, or empty.
std::string ForkHeaderProblem(const ForkHeader& h, uint64_t forkSize) {
  // The tests run from the cheapest to those that need earlier ones, and an empty text means that
  // no problem was found. An empty data area is accepted, but a map must hold at least its header
  // and the type count.
  if (h.dataOffset < kForkHeaderSize || h.mapOffset < kForkHeaderSize)
    return "its data or its map starts inside its 16-byte header";
  // Widened before adding: two 32-bit fields could wrap round to a small sum and seem to fit.
  if (uint64_t{h.dataOffset} + h.dataLength > forkSize)
    return "its resource data (" + std::to_string(h.dataLength) + " bytes at " + std::to_string(h.dataOffset) +
           ") runs past its end (" + std::to_string(forkSize) + " bytes)";
  if (uint64_t{h.mapOffset} + h.mapLength > forkSize)
    return "its resource map (" + std::to_string(h.mapLength) + " bytes at " + std::to_string(h.mapOffset) +
           ") runs past its end (" + std::to_string(forkSize) + " bytes)";
  if (h.mapLength < kSmallestMap)
    return "its resource map is " + std::to_string(h.mapLength) + " bytes, shorter than a map's header";
  if (Overlap(h.dataOffset, h.dataLength, h.mapOffset, h.mapLength)) return "its resource data and its map overlap";
  return "";
}

std::string TypeText(uint32_t type) {
  std::string text = "'";
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((type >> shift) & 0xFF);
    // Bytes outside printable ASCII become '?', so that an error message stays readable whatever
    // the type holds.
    text += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return text + "'";
}

std::string PictText(int16_t id) { return "'PICT' " + std::to_string(id); }

// A reference list: its place in the type list (from the type list's start).
struct ReferenceList {
  uint32_t type = 0;
  size_t start = 0;
  size_t count = 0;
};

// Reads the name of a resource from the name list.
bool ReadName(BigEndianReader map, size_t nameListOffset, uint16_t nameOffset, int16_t id, ResourcePicture* picture,
              std::string* error) {
  uint8_t length = 0;
  // `map` is a copy, so the skips do not move the caller's reader. The name's offset counts from
  // the name list, whose own offset counts from the map; each step is checked. The name is a
  // length byte followed by that many characters.
  if (!map.Skip(nameListOffset) || !map.Skip(nameOffset) || !map.ReadU8(length)) {
    *error = "the name of " + PictText(id) + " lies past the end of the resource map";
    return false;
  }
  picture->name.resize(length);
  if (!map.ReadBytes(picture->name.data(), length)) {
    *error =
        "the name of " + PictText(id) + " (" + std::to_string(length) + " bytes) runs past the end of the resource map";
    return false;
  }
  picture->named = true;
  return true;
}

// Reads one 'PICT' reference and finds its data.
bool ReadPictReference(BigEndianReader& references, const BigEndianReader& map, size_t nameListOffset,
                       std::span<const uint8_t> data, size_t dataOffsetInFork, ResourcePicture* picture,
                       std::string* error) {
  int16_t id = 0;
  uint16_t nameOffset = 0;
  uint32_t attributesAndOffset = 0;
  // One reference is 2 + 2 + 4 + 4 = 12 bytes, and the last 4 are skipped. Reading them all leaves
  // the shared reader at the next reference, which the loop in ReadResourceFork relies on.
  if (!references.ReadS16(id) || !references.ReadU16(nameOffset) || !references.ReadU32(attributesAndOffset) ||
      !references.Skip(4)) {
    *error = "a reference of 'PICT' is cut short";  // the list's size was checked; kept for safety
    return false;
  }
  picture->id = id;
  if (nameOffset != kNoName && !ReadName(map, nameListOffset, nameOffset, id, picture, error)) return false;

  // The top byte holds attributes and must be masked off before the rest is used as an offset.
  const uint32_t offset = attributesAndOffset & kDataOffsetMask;
  BigEndianReader reader(data.data(), data.size());
  uint32_t length = 0;
  if (!reader.Skip(offset) || !reader.ReadU32(length)) {
    *error = PictText(id) + " starts at " + std::to_string(offset) + ", past the end of the resource data (" +
             std::to_string(data.size()) + " bytes)";
    return false;
  }
  if (length > reader.remaining()) {
    *error = PictText(id) + " claims " + std::to_string(length) + " bytes, but only " +
             std::to_string(reader.remaining()) + " remain in the resource data";
    return false;
  }
  // The range starts after the 4-byte length and is relative to the fork. With the data area at
  // 256 and a resource at offset 100 in it, the picture's bytes start at 256 + 100 + 4 = 360.
  picture->bytes.offset = dataOffsetInFork + reader.position();
  picture->bytes.length = length;
  constexpr uint32_t kCompressedAttribute = 0x01u << 24;
  // Compression is only noted here; the range then covers the bytes as stored, not expanded.
  picture->compressed = (attributesAndOffset & kCompressedAttribute) != 0;
  return true;
}

// Two 'PICT' resources of one ID, or whose bytes overlap, are refused.
bool CheckPicturesApart(std::vector<ResourcePicture> pictures, std::string* error) {
  // `pictures` is a copy, so sorting leaves the caller's file order alone. Sorting by ID brings
  // equal IDs together, and one pass over neighbours finds them.
  std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  for (size_t i = 1; i < pictures.size(); ++i) {
    if (pictures[i].id == pictures[i - 1].id) {
      *error = "two 'PICT' resources have ID " + std::to_string(pictures[i].id);
      return false;
    }
  }
  std::stable_sort(pictures.begin(), pictures.end(),
                   [](const auto& a, const auto& b) { return a.bytes.offset < b.bytes.offset; });
  // Once the ranges are in order of offset, comparing neighbours is enough: if a range reaches any
  // later one, it also reaches the next.
  for (size_t i = 1; i < pictures.size(); ++i) {
    const ByteRange& before = pictures[i - 1].bytes;
    // Each resource's data starts with its 4-byte length.
    if (Overlap(before.offset - 4, before.length + 4, pictures[i].bytes.offset - 4, pictures[i].bytes.length + 4)) {
      *error = PictText(pictures[i - 1].id) + " and " + PictText(pictures[i].id) + " share bytes";
      return false;
    }
  }
  return true;
}

// The type list: every type's reference list must lie after the type
// entries (a list that points back into them would read types as
// references), inside the map and apart from the other lists.
bool ReadTypeList(BigEndianReader typeList, std::vector<ReferenceList>* lists, std::string* error) {
  // A second reader walks the entries, while `typeList` stays at the start that the list offsets
  // count from.
  BigEndianReader entries = typeList;
  uint16_t countMinusOne = 0;
  if (!entries.ReadU16(countMinusOne)) {
    *error = "the type list lies past the end of the resource map";
    return false;
  }
  // The file stores the count less one: 0 means one type, and 0xFFFF means none rather than
  // 65,536.
  const size_t types = countMinusOne == kNoTypes ? 0 : size_t{countMinusOne} + 1;
  // The count itself takes 2 bytes, so three types end at 2 + 3 * 8 = 26, and the first reference
  // list may start there.
  const size_t entriesEnd = 2 + types * kTypeEntrySize;
  if (entriesEnd > typeList.size()) {
    *error = "the type list (" + std::to_string(types) + " types) runs past the end of the resource map";
    return false;
  }
  for (size_t i = 0; i < types; ++i) {
    ReferenceList list;
    uint16_t referencesMinusOne = 0, offset = 0;
    if (!entries.ReadU32(list.type) || !entries.ReadU16(referencesMinusOne) || !entries.ReadU16(offset)) {
      *error = "the type list is cut short";  // its size was checked; kept for safety
      return false;
    }
    list.start = offset;
    list.count = size_t{referencesMinusOne} + 1;
    if (list.start < entriesEnd) {
      *error = "the reference list of " + TypeText(list.type) + " points back into the type list";
      return false;
    }
    // Clamping the start to the list's size keeps the subtraction from wrapping. A start past the
    // end leaves 0 bytes, and since a list has at least one reference of 12 bytes, it is refused.
    if (list.count * kReferenceSize > typeList.size() - std::min(list.start, typeList.size())) {
      *error = "the reference list of " + TypeText(list.type) + " (" + std::to_string(list.count) +
               " references) runs past the end of the resource map";
      return false;
    }
    lists->push_back(list);
  }
  // Sorted on a copy, so that the caller gets the lists in the order of the file.
  std::vector<ReferenceList> sorted = *lists;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  for (size_t i = 1; i < sorted.size(); ++i) {
    // Lists are never empty here, so in order of start a comparison with the next one finds any
    // overlap. One list may end exactly where the next begins.
    if (sorted[i - 1].start + sorted[i - 1].count * kReferenceSize > sorted[i].start) {
      *error =
          "the reference lists of " + TypeText(sorted[i - 1].type) + " and " + TypeText(sorted[i].type) + " overlap";
      return false;
    }
  }
  return true;
}

// ---- AppleSingle and AppleDouble ----

constexpr uint32_t kAppleSingleMagic = 0x00051600;
constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr uint32_t kAppleVersion1 = 0x00010000;
constexpr uint32_t kAppleVersion2 = 0x00020000;
constexpr size_t kAppleHeaderSize = 26;  // magic, version, 16 bytes of filler, entry count
constexpr size_t kAppleEntrySize = 12;   // ID, offset, length
constexpr uint32_t kDataForkEntry = 1;
constexpr uint32_t kResourceForkEntry = 2;

// Both kinds share one layout and differ in the magic number, so one reader serves them.
bool IsAppleMagic(uint32_t magic) { return magic == kAppleSingleMagic || magic == kAppleDoubleMagic; }

// Sets the reason and gives the verdict in one step, so that a failed check can return directly.
ContainerVerdict Broken(std::string* error, const std::string& reason) {
  *error = reason;
  return ContainerVerdict::kBroken;
}

ContainerVerdict ReadAppleFile(std::span<const uint8_t> file, Container* container, std::string* error) {
  BigEndianReader reader(file.data(), file.size());
  uint32_t magic = 0, version = 0;
  uint16_t count = 0;
  if (!reader.ReadU32(magic) || !reader.ReadU32(version) || !reader.Skip(16) || !reader.ReadU16(count))
    return Broken(error, "its header is cut short");
  // The kind is set before the remaining checks, so that a broken file can still be named by its
  // kind.
  container->kind = magic == kAppleDoubleMagic ? ContainerKind::kAppleDouble : ContainerKind::kAppleSingle;
  if (version != kAppleVersion1 && version != kAppleVersion2) return Broken(error, "its version is not 1 or 2");
  // Checked for the whole list at once, before the loop; the read test inside it then has nothing
  // left to catch.
  if (size_t{count} * kAppleEntrySize > reader.remaining())
    return Broken(error, "its entry list (" + std::to_string(count) + " entries) runs past the end of the file");
  const uint64_t entriesEnd = kAppleHeaderSize + uint64_t{count} * kAppleEntrySize;
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t id = 0, offset = 0, length = 0;
    if (!reader.ReadU32(id) || !reader.ReadU32(offset) || !reader.ReadU32(length))
      return Broken(error, "its entry list is cut short");
    // Other entries are passed over without checking where they lie.
    if (id != kDataForkEntry && id != kResourceForkEntry) continue;
    const char* what = id == kDataForkEntry ? "data fork" : "resource fork";
    // References into the container, so that the checks and the two assignments below serve
    // whichever fork the entry describes.
    bool& has = id == kDataForkEntry ? container->hasDataFork : container->hasResourceFork;
    ByteRange& range = id == kDataForkEntry ? container->dataFork : container->resourceFork;
    if (has) return Broken(error, std::string("it has two ") + what + " entries");
    if (uint64_t{offset} + length > file.size())
      return Broken(error, std::string("its ") + what + " (" + std::to_string(length) + " bytes at " +
                               std::to_string(offset) + ") runs past the end of the file (" +
                               std::to_string(file.size()) + " bytes)");
    // An empty fork may give any offset within the file, since it has no bytes that could lie in
    // the header.
    if (length > 0 && offset < entriesEnd) return Broken(error, std::string("its ") + what + " lies inside its header");
    has = true;
    range = {offset, length};
  }
  // The forks are compared after the loop because entries may come in either order.
  if (container->hasDataFork && container->hasResourceFork &&
      Overlap(container->dataFork.offset, container->dataFork.length, container->resourceFork.offset,
              container->resourceFork.length))
    return Broken(error, "its data fork and its resource fork overlap");
  return ContainerVerdict::kContainer;
}

// ---- MacBinary ----

constexpr size_t kMacBinaryHeaderSize = 128;
constexpr size_t kMacBinaryBlock = 128;  // forks are padded to multiples of it
constexpr size_t kNameLengthAt = 1;
constexpr size_t kMaxNameLength = 63;
constexpr size_t kTypeAt = 65;
constexpr size_t kCreatorAt = 69;
constexpr size_t kZeroAt1 = 74;
constexpr size_t kZeroAt2 = 82;
constexpr size_t kForkLengthsAt = 83;
constexpr size_t kMacBinary2FieldsAt = 99;  // MacBinary I leaves the rest of the header zero
constexpr size_t kSignatureAt = 102;        // 'mBIN' in MacBinary III
constexpr size_t kSecondaryHeaderAt = 120;
constexpr size_t kCrcAt = 124;
constexpr uint32_t kMacBinary3Signature = 0x6D42494E;  // 'mBIN'
// MacBinary I readers took fork lengths above this as a sign of a file that
// is not MacBinary.
constexpr uint32_t kMacBinary1MaxFork = 0x007FFFFF;

// Rounds up to a multiple of 128: 0 stays 0, 1 gives 128, 128 stays 128 and 129 gives 256. Callers
// pass values of at most 32 bits, so the addition cannot overflow.
uint64_t PaddedToBlock(uint64_t length) { return (length + kMacBinaryBlock - 1) / kMacBinaryBlock * kMacBinaryBlock; }

// Gives 0 when the field lies outside the bytes, which looks the same as a stored 0. Callers that
// need to tell them apart check the size first.
uint32_t U32At(std::span<const uint8_t> bytes, size_t at) {
  BigEndianReader reader(bytes.data(), bytes.size());
  uint32_t value = 0;
  return reader.Skip(at) && reader.ReadU32(value) ? value : 0;
}

uint16_t U16At(std::span<const uint8_t> bytes, size_t at) {
  BigEndianReader reader(bytes.data(), bytes.size());
  uint16_t value = 0;
  return reader.Skip(at) && reader.ReadU16(value) ? value : 0;
}

// 0 when the header is none of the three, else the version its fields show.
int MacBinaryVersion(std::span<const uint8_t> header) {
  if (header.size() < kMacBinaryHeaderSize) return 0;
  // These tests come before the CRC because a header of zeros has a CRC of 0 and would match its
  // own zero field; its name length of 0 rules it out.
  const uint8_t nameLength = header[kNameLengthAt];
  if (header[0] != 0 || nameLength == 0 || nameLength > kMaxNameLength || header[kZeroAt1] != 0 ||
      header[kZeroAt2] != 0)
    return 0;
  // The CRC covers the 124 bytes before it. A match settles that this is MacBinary II or III, and
  // the signature tells which.
  if (MacBinaryCrc(header.first(kCrcAt)) == U16At(header, kCrcAt))
    return U32At(header, kSignatureAt) == kMacBinary3Signature ? 3 : 2;
  const bool restZero = std::all_of(header.begin() + kMacBinary2FieldsAt, header.begin() + kMacBinaryHeaderSize,
                                    [](uint8_t b) { return b == 0; });
  if (!restZero || U32At(header, kForkLengthsAt) > kMacBinary1MaxFork ||
      U32At(header, kForkLengthsAt + 4) > kMacBinary1MaxFork)
    return 0;
  return 1;
}

std::string FourCharacters(std::span<const uint8_t> header, size_t at) {
  std::string text;
  for (size_t i = at; i < at + 4; ++i)
    text += header[i] >= 0x20 && header[i] < 0x7F ? static_cast<char>(header[i]) : '?';
  return text;
}

// Needs a file that MacBinaryVersion has accepted, which guarantees the 128 header bytes read here
// without further checks. The kind, type and creator are filled in before the forks are measured,
// so they are set even when the verdict is not a container.
ContainerVerdict ReadMacBinary(std::span<const uint8_t> file, int version, Container* container, std::string* error) {
  container->kind = ContainerKind::kMacBinary;
  container->macBinaryVersion = version;
  container->fileType = FourCharacters(file, kTypeAt);
  container->fileCreator = FourCharacters(file, kCreatorAt);
  // MacBinary I has no CRC: a header whose forks do not fit is taken for
  // some other file.
  container->weak = version == 1;
  // The same misfit has two meanings: after a matching CRC the file is a damaged MacBinary,
  // without one it was probably never MacBinary.
  const ContainerVerdict unfit = version == 1 ? ContainerVerdict::kNotAContainer : ContainerVerdict::kBroken;
  const uint64_t secondary = version >= 2 ? U16At(file, kSecondaryHeaderAt) : 0;
  const uint64_t dataLength = U32At(file, kForkLengthsAt);
  const uint64_t resourceLength = U32At(file, kForkLengthsAt + 4);
  // Header, secondary header and data fork are each padded to 128 bytes. With no secondary header
  // and a data fork of 300 bytes, the data starts at 128 and the resource fork at 128 + 384 = 512.
  const uint64_t dataStart = kMacBinaryHeaderSize + PaddedToBlock(secondary);
  const uint64_t resourceStart = dataStart + PaddedToBlock(dataLength);
  if (dataStart + dataLength > file.size()) {
    *error = "its data fork (" + std::to_string(dataLength) + " bytes) runs past the end of the file";
    return unfit;
  }
  // Where the resource fork would start matters only if it has bytes, so a file that ends without
  // padding after its data fork is accepted.
  if (resourceLength > 0 && resourceStart + resourceLength > file.size()) {
    *error = "its resource fork (" + std::to_string(resourceLength) + " bytes at " + std::to_string(resourceStart) +
             ") runs past the end of the file (" + std::to_string(file.size()) + " bytes)";
    return unfit;
  }
  container->hasDataFork = dataLength > 0;
  container->dataFork = {static_cast<size_t>(dataStart), static_cast<size_t>(dataLength)};
  // A length of 0 means no fork, which keeps ReadContainerForks from looking for a header in an
  // empty range.
  container->hasResourceFork = resourceLength > 0;
  container->resourceFork = {static_cast<size_t>(resourceStart), static_cast<size_t>(resourceLength)};
  return ContainerVerdict::kContainer;
}

// The bare fork's header alone: consistent with a file of `fileSize` bytes.
bool LooksLikeFork(std::span<const uint8_t> start, uint64_t fileSize) {
  // 16 bytes of `start` are enough, because the offsets are compared with `fileSize` and not with
  // the bytes at hand.
  ForkHeader header;
  return ReadForkHeader(start, &header) && ForkHeaderProblem(header, fileSize).empty();
}

}  // namespace

// A CRC of 16 bits with polynomial 0x1021, starting from 0 and taking the high bit first. The byte
// 0x01 enters as 0x0100, seven shifts bring it to 0x8000, and the eighth shifts that bit out and
// leaves 0x1021. No bytes at all give 0.
uint16_t MacBinaryCrc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  for (const uint8_t byte : bytes) {
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Reads outward from the header, each step relying on the bounds that the one before has proved.
// `pictures` is replaced on success and left alone on failure, when `error` says why. A fork
// without 'PICT' resources succeeds with an empty list.
bool ReadResourceFork(std::span<const uint8_t> fork, std::vector<ResourcePicture>* pictures, std::string* error) {
  ForkHeader header;
  if (!ReadForkHeader(fork, &header)) {
    *error = "the resource fork is shorter than its 16-byte header";
    return false;
  }
  if (const std::string problem = ForkHeaderProblem(header, fork.size()); !problem.empty()) {
    *error = "the resource fork's header does not fit: " + problem;
    return false;
  }
  // ForkHeaderProblem has shown that both areas lie inside the fork, so neither this span nor the
  // map's reader can reach past it.
  const std::span<const uint8_t> data = fork.subspan(header.dataOffset, header.dataLength);
  const BigEndianReader map(fork.data() + header.mapOffset, header.mapLength);
  BigEndianReader offsets = map;
  uint16_t typeListOffset = 0, nameListOffset = 0;
  if (!offsets.Skip(kMapOffsetsAt) || !offsets.ReadU16(typeListOffset) || !offsets.ReadU16(nameListOffset)) {
    *error = "the resource map is shorter than its header";  // its length was checked; kept for safety
    return false;
  }
  if (typeListOffset < kMapHeaderSize) {
    *error = "the type list starts inside the resource map's header";
    return false;
  }
  // An offset equal to the map's size is accepted: a map whose resources have no names may end
  // where its name list would start.
  if (nameListOffset > map.size()) {
    *error = "the name list starts past the end of the resource map";
    return false;
  }
  BigEndianReader typeList = map;
  if (!typeList.Skip(typeListOffset)) {
    *error = "the type list starts past the end of the resource map";
    return false;
  }
  // Starts a new reader here, so that positions and size count from the type list, as the offsets
  // of the reference lists do.
  typeList = BigEndianReader(typeList.current(), typeList.remaining());
  std::vector<ReferenceList> lists;
  if (!ReadTypeList(typeList, &lists, error)) return false;

  std::vector<ResourcePicture> found;
  for (const ReferenceList& list : lists) {
    if (list.type != kPictType) continue;
    // A fresh copy for each list, because its start counts from the type list and not from where
    // the last list ended.
    BigEndianReader references = typeList;
    if (!references.Skip(list.start)) {
      *error = "the reference list of 'PICT' lies past the end of the resource map";  // checked by ReadTypeList
      return false;
    }
    for (size_t i = 0; i < list.count; ++i) {
      ResourcePicture picture;
      if (!ReadPictReference(references, map, nameListOffset, data, header.dataOffset, &picture, error)) return false;
      found.push_back(std::move(picture));
    }
  }
  // Duplicates and overlaps are looked for across the whole fork, so two 'PICT' entries in the
  // type list are checked against each other too.
  if (!CheckPicturesApart(found, error)) return false;
  *pictures = std::move(found);
  return true;
}

// True means that the file is worth reading further, not that it is a container. BinHex text is
// recognised here, although ExamineContainer has no case for it: its forks must be decoded first
// and do not lie in the file as they are.
bool MightBeContainer(std::span<const uint8_t> start, uint64_t fileSize) {
  if (start.size() >= 4 && IsAppleMagic(U32At(start, 0))) return true;
  if (LooksLikeBinHex(start)) return true;
  if (MacBinaryVersion(start) != 0) return true;
  return LooksLikeFork(start, fileSize);
}

ContainerVerdict ExamineContainer(std::span<const uint8_t> file, Container* container, std::string* error) {
  Container found;
  ContainerVerdict verdict = ContainerVerdict::kNotAContainer;
  // The kinds are tried from the clearest evidence to the weakest: a magic number, a MacBinary
  // header, a fork header that merely fits. A fork whose data starts at 256 begins 00 00 01 00, so
  // its second byte fails MacBinary's name length test and it reaches the last case.
  if (file.size() >= 4 && IsAppleMagic(U32At(file, 0))) {
    verdict = ReadAppleFile(file, &found, error);
  } else if (const int version = MacBinaryVersion(file); version != 0) {
    verdict = ReadMacBinary(file, version, &found, error);
  } else if (LooksLikeFork(file, file.size())) {
    found.kind = ContainerKind::kResourceFork;
    found.weak = true;
    found.hasResourceFork = true;
    found.resourceFork = {0, file.size()};
    verdict = ContainerVerdict::kContainer;
  }
  // A container whose resource fork cannot be read ends as broken, even though its outer layout
  // was sound. The result is handed over in either case, so the caller can look at the kind and at
  // `weak`.
  if (verdict == ContainerVerdict::kContainer) verdict = ReadContainerForks(file, &found, error);
  *container = std::move(found);
  return verdict;
}

ContainerVerdict ReadContainerForks(std::span<const uint8_t> file, Container* container, std::string* error) {
  // No resource fork is no failure: the container may still have a data fork.
  if (!container->hasResourceFork) return ContainerVerdict::kContainer;
  const ByteRange fork = container->resourceFork;
  std::string reason;
  // The fork's range must already lie within `file`, as the readers above make sure, because
  // subspan does not check it.
  if (!ReadResourceFork(file.subspan(fork.offset, fork.length), &container->pictures, &reason)) {
    *error = container->kind == ContainerKind::kResourceFork ? reason : "its resource fork: " + reason;
    return ContainerVerdict::kBroken;
  }
  // Shifts the ranges from the fork to the file: a picture at 360 in a fork at 512 starts at byte
  // 872. ReadResourceFork replaces the list each time, so the shift is applied once.
  for (ResourcePicture& picture : container->pictures) picture.bytes.offset += fork.offset;
  return ContainerVerdict::kContainer;
}

std::string ContainerKindName(const Container& container) {
  switch (container.kind) {
    case ContainerKind::kResourceFork:
      return "resource fork";
    case ContainerKind::kAppleSingle:
      return "AppleSingle file";
    case ContainerKind::kAppleDouble:
      return "AppleDouble file";
    case ContainerKind::kBinHex:
      return "BinHex file";
    case ContainerKind::kMacBinary:
      return std::string("MacBinary ") +
             (container.macBinaryVersion == 3   ? "III"
              : container.macBinaryVersion == 2 ? "II"
                                                : "I") +
             " file";
  }
  // Reached when the kind is none of those listed.
  return "container";
}

// Makes a resource's name usable as part of a file name: ASCII letters, digits, '-', '_' and '.'
// stay, as do UTF-8 characters beyond ASCII, and the rest become '_'. "My Résumé" gives
// "My_Résumé". An empty name gives an empty text.
std::string SafeNamePart(const std::string& name) {
  constexpr size_t kMaxPart = 64;
  std::string safe;
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A UTF-8 character beyond ASCII: its lead byte and continuation bytes.
    size_t length = 1;
    if (c >= 0xC0)
      while (i + length < name.size() && (static_cast<unsigned char>(name[i + length]) & 0xC0) == 0x80) ++length;
    // The limit of 64 counts bytes, and it is tested for the whole character, so the cut never
    // splits one. With 63 bytes taken, an é of two bytes ends the name there.
    if (safe.size() + length > kMaxPart) break;
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || (c >= 0xC0 && length > 1);
    if (keep) {
      safe.append(name, i, length);
    } else {
      // A stray continuation byte, or a lead byte with nothing after it, also ends up here and
      // becomes one '_'.
      safe += '_';
    }
    i += length;
  }
  return safe;
}

}  // namespace pict_cli
