// The parser of Macintosh containers (resource forks, AppleSingle and
// AppleDouble, MacBinary) on any bytes. Beyond the sanitizers: every range
// it gives lies inside the file and inside its fork, pictures never share
// bytes, a broken container says why, and the cheap look at the first bytes
// never misses a file that the full reading takes for a container (pict
// reads a file whole only when that look says it may be one).
//
// No control bytes: the input is the file.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mac_containers/binhex.h"
#include "mac_containers/mac_containers.h"
#include "mac_containers/resource_compression.h"

using namespace pict_fuzz;
using pict_cli::ByteRange;

namespace {

bool Inside(const ByteRange& range, size_t offset, size_t length) {
  return range.offset >= offset && range.length <= length && range.offset - offset <= length - range.length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  const std::vector<uint8_t> file(data, data + size);
  const std::span<const uint8_t> bytes(file.data(), file.size());
  // The same bytes as BinHex text and as a compressed resource.
  std::string error;
  pict_cli::BinHexFile binhex;
  if (pict_cli::DecodeBinHex(bytes, &binhex, &error, 1u << 20))
    Require(binhex.dataFork.size() <= (1u << 20) && binhex.resourceFork.size() <= (1u << 20),
            "BinHex forks stay within the limit asked for");
  std::vector<uint8_t> decompressed;
  if (pict_cli::DecompressResource(bytes, &decompressed, &error))
    Require(size >= 12 && decompressed.size() ==
                              (uint32_t(data[8]) << 24 | uint32_t(data[9]) << 16 | uint32_t(data[10]) << 8 | data[11]),
            "a resource decompresses to the size its header states");
  pict_cli::Container container;
  error.clear();
  const pict_cli::ContainerVerdict verdict = pict_cli::ExamineContainer(bytes, &container, &error);
  const bool mayBe =
      pict_cli::MightBeContainer(bytes.first(std::min(bytes.size(), pict_cli::kContainerProbeSize)), bytes.size());
  if (verdict != pict_cli::ContainerVerdict::kNotAContainer)
    Require(mayBe, "a file read as a container passes the look at its first bytes");
  if (verdict == pict_cli::ContainerVerdict::kBroken) Require(!error.empty(), "a broken container says why");
  if (verdict != pict_cli::ContainerVerdict::kContainer) return 0;

  if (container.hasDataFork) Require(Inside(container.dataFork, 0, size), "the data fork lies inside the file");
  if (container.hasResourceFork)
    Require(Inside(container.resourceFork, 0, size), "the resource fork lies inside the file");
  std::vector<ByteRange> ranges;
  for (const pict_cli::ResourcePicture& picture : container.pictures) {
    Require(container.hasResourceFork, "pictures come from a resource fork");
    Require(Inside(picture.bytes, container.resourceFork.offset, container.resourceFork.length),
            "a picture lies inside its fork");
    Require(picture.named || picture.name.empty(), "an unnamed picture has no name");
    ranges.push_back(picture.bytes);
  }
  std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
  for (size_t i = 1; i < ranges.size(); ++i)
    Require(ranges[i - 1].offset + ranges[i - 1].length <= ranges[i].offset, "pictures share no bytes");
  for (const pict_cli::ResourcePicture& picture : container.pictures) {
    const std::string safe = pict_cli::SafeNamePart(picture.name);
    Require(safe.find('/') == std::string::npos && safe.size() <= 64, "a safe name holds no slash");
  }
  return 0;
}
