#include "pict_read/quicktime_image.h"

#include <algorithm>
#include <cstring>

#include "bit_map_rows/read_buffer.h"
#include "format/file_info.h"
#include "format/limits.h"
#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

struct CodecName {
  uint32_t codec;
  const char* name;
};
constexpr CodecName kCodecNames[] = {
    {KERNEL_CODEC_JPEG, "QuickTime JPEG"}, {KERNEL_CODEC_PNG, "QuickTime PNG"}, {KERNEL_CODEC_TIFF, "QuickTime TIFF"},
    {KERNEL_CODEC_BMP, "QuickTime BMP"},   {KERNEL_CODEC_RAW, "QuickTime raw"},
};

}  // namespace

Status ReadQuickTimeImage(int32_t file, const BitMapScan& scan, QuickTimeImage& image) {
  return ReadQuickTimeImage(file, scan.quickTimeOffset, scan.quickTimeLength, image);
}

const char* QuickTimeCompressionName(uint32_t codec) {
  for (const CodecName& entry : kCodecNames)
    if (entry.codec == codec) return entry.name;
  return "QuickTime";
}

Status OpenQuickTimeImage(int32_t file, const BitMapScan& scan, QuickTimeImage& image, ImageDecoderHandle& decoder) {
  if (scan.quickTimeOpcode != kOpCompressedQuickTime) return ERROR_UNSUPPORTED_COMPRESSION;
  // Without the service the picture reads as it always did.
  RETURN_IF_FAILED(decoder.Bind());
  const int32_t here = FilePosition(file);
  if (here < 0) return ERROR_FILE_READ;
  Status result = ReadQuickTimeImage(file, scan, image);
  if (result.ok()) {
    result = decoder.Open(QuickTimeSource(file, image));
  }
  const Status back = SeekTo(file, here);
  return result.ok() ? back : result;
}

void SetQuickTimeInfo(const QuickTimeImage& image, const ImageDecoderHandle& decoder, int32_t height, FileInfo* info) {
  const KernelImageInfo& decoded = decoder.info();
  info->format = PICT_FORMAT_ID;
  info->width = decoded.width;
  info->height = height;
  info->bitsPerPixel = decoded.bitsPerPixel;
  info->imageSize = ImageSize(decoded.bitsPerPixel, decoded.width, height);
  info->colorOrder = 1;
  info->pageNumber = 1;
  SetCompression(info, QuickTimeCompressionName(image.codec));
}

namespace {

// Passes over a bit-map record that the scan stopped at: its header, its
// region and its rows, read by their counts. The row width follows from
// rowBytes and the depth.
bool PassBitMapRecord(int32_t file, int32_t version, const BitMapScan& scan) {
  int64_t depth = int64_t{scan.depthFactor1} * scan.depthFactor2;
  if (depth == 15) depth = 16;
  if (depth <= 0 || depth > 32 || scan.rowBytes <= 0) return false;
  const int32_t width = static_cast<int32_t>(depth == 24 ? scan.rowBytes / 4 : scan.rowBytes * 8 / depth);
  RowFormat format;
  RecordRows record;
  if (!MakeRowFormat(version, static_cast<int32_t>(depth), std::max(width, 1), format).ok()) return false;
  if (!ReadRecordHeader(file, scan, format, nullptr, record).ok()) return false;
  KernelBlock block;
  if (!block.Allocate(kPageCountBufferSize).ok()) return false;
  ReadBuffer buffer{file, block.bytes(), 0, 0};
  ReadBufferFill(buffer, kPageCountBufferSize);
  for (int32_t row = 0; row < record.rows; ++row)
    if (!ReadRecordRow(buffer, record, false, nullptr, 0, nullptr).ok()) return false;
  return RewindToReadBuffer(buffer).ok();
}

}  // namespace

bool FindNextQuickTimeBand(int32_t file, int32_t version, const BitMapScan& scan, BitMapScan& band) {
  const int64_t end = int64_t{scan.quickTimeOffset} + scan.quickTimeLength;
  if (end > INT32_MAX || !SeekTo(file, static_cast<int32_t>(end)).ok()) return false;
  // Each pass stops at a bit map: the stand-in of the band just read, which
  // is passed over, or the one behind the next band.
  for (;;) {
    band = BitMapScan{};
    const Status found = ScanToBitMap(file, version, band, ScanFrom::kBetweenBands);
    if (band.quickTimeOpcode == kOpCompressedQuickTime) return true;
    if (!found.ok() || !PassBitMapRecord(file, version, band)) return false;
  }
}

int32_t QuickTimeBandsHeight(int32_t file, int32_t version, const BitMapScan& scan, const QuickTimeImage& first) {
  int64_t height = first.height;
  BitMapScan current = scan;
  BitMapScan band;
  QuickTimeImage image;
  while (height < kMaxImageWidth && FindNextQuickTimeBand(file, version, current, band) &&
         ReadQuickTimeImage(file, band, image).ok() && image.width == first.width) {
    height += image.height;
    current = band;
  }
  return static_cast<int32_t>(std::min<int64_t>(height, kMaxImageWidth));
}

Status DeliverQuickTimeRows(LoadRequest* request, int32_t file, int32_t version, const BitMapScan& scan,
                            ImageDecoderHandle& decoder) {
  const FileInfo* info = request->fileInfo;
  BitmapHandle* bitmap = request->bitmap;
  const int32_t bits = info->bitsPerPixel;
  if (bits != 24 && bits != 32) return ERROR_INVALID_REQUEST;
  bitmap->colorCount = 0;
  bitmap->rowOrder = 1;
  bitmap->colorOrder = 1;

  const int64_t widest = std::max<int64_t>({info->width, decoder.info().width, bitmap->width});
  if (widest > kMaxImageWidth) return ERROR_NO_MEMORY;
  KernelBlock decoded, line;
  RETURN_IF_FAILED(decoded.Allocate(static_cast<int32_t>(4 * widest)));
  RETURN_IF_FAILED(line.Allocate(static_cast<int32_t>(4 * widest + kRowBufferSlack)));
  std::memset(line.bytes(), 0, static_cast<size_t>(line.size()));

  const int32_t toSize = bits / 8;
  const int64_t height = info->height;
  const int64_t firstRow = request->partialLoad ? std::max<int64_t>(request->firstLine, 0) : 0;
  const int64_t limit =
      request->partialLoad ? std::min<int64_t>(int64_t{request->firstLine} + request->lineCount, height) : height;
  BitMapScan band = scan;
  int64_t next = 0;
  for (;;) {
    const KernelImageInfo& image = decoder.info();
    const int32_t pixels = std::max(0, std::min(info->width, image.width));
    const int32_t fromSize = image.bitsPerPixel / 8;
    for (int32_t y = 0; y < image.height && next < limit; ++y, ++next) {
      RETURN_IF_FAILED(decoder.ReadRow(decoded.bytes(), decoded.size()));
      if (next < firstRow) continue;
      const uint8_t* from = decoded.bytes();
      uint8_t* to = line.bytes();
      if (fromSize == toSize) {
        std::memcpy(to, from, static_cast<size_t>(pixels) * toSize);
      } else {
        for (int32_t i = 0; i < pixels; ++i, from += fromSize, to += toSize) {
          std::memcpy(to, from, 3);
          if (toSize == 4) to[3] = 0xFF;  // opaque where the image has no alpha
        }
      }
      int32_t flags = PICT_LINE_ALWAYS;
      if (next == 0) flags |= PICT_LINE_FIRST;
      if (next == height - 1) flags |= PICT_LINE_LAST;
      const int32_t result = request->lineCallback(request->fileInfo, bitmap, line.bytes(), flags,
                                                   static_cast<int32_t>(next), 1, request->userData);
      if (result != SUCCESS) return result;
    }
    if (next >= limit) return kSuccess;
    // On to the band below; the image ends where no band follows.
    BitMapScan below;
    QuickTimeImage image2;
    if (!FindNextQuickTimeBand(file, version, band, below)) return kSuccess;
    if (!OpenQuickTimeImage(file, below, image2, decoder).ok()) return kSuccess;
    band = below;
  }
}

}  // namespace pict
