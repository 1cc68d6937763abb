#include <algorithm>
#include <cstring>

#include "format/picture_format.h"
#include "format/readable_rows.h"
#include "platform/kernel/kernel_host.h"
#include "raster_write/save_host.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

thread_local SaveHost* tCurrentHost = nullptr;

SaveHost* HostOf(uintptr_t saveParam1) { return reinterpret_cast<SaveHost*>(saveParam1); }

int32_t* FlagsField(SaveRequest& request) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&request) + offsetof(SaveRequest, saveFlags));
}

int32_t Prepare(BitmapHandle* source, BitmapHandle** prepared, int32_t bitsPerPixel, int32_t* saveFlags,
                uintptr_t* conversion1, int32_t one, uintptr_t saveParam1, uintptr_t saveParam2,
                uintptr_t* conversion2) {
  SaveHost& host = *HostOf(saveParam1);
  host.calls.push_back("prepare");
  host.prepareBitsPerPixel = bitsPerPixel;
  host.prepareOne = one;
  host.flagsAtPrepare = *saveFlags;
  host.flagsPointerIsRequestField =
      saveFlags == FlagsField(host.request) && source == &host.source && saveParam2 == host.request.saveParam2;

  host.prepared.width = host.preparedWidth != -1 ? host.preparedWidth : host.width;
  host.prepared.height = host.height;
  host.prepared.bitsPerPixel = bitsPerPixel;
  host.prepared.colorCount =
      host.preparedColorCount != -1 ? host.preparedColorCount : static_cast<int32_t>(host.palette.size());
  host.rowBuffer.assign(static_cast<size_t>(3 * host.prepared.width + 16), 0xEE);
  host.paletteBlock.assign(8 + 4 * host.palette.size(), 0x77);
  for (size_t i = 0; i < host.palette.size(); ++i) {
    uint8_t* entry = host.paletteBlock.data() + 8 + 4 * i;
    entry[0] = static_cast<uint8_t>(host.palette[i]);
    entry[1] = static_cast<uint8_t>(host.palette[i] >> 8);
    entry[2] = static_cast<uint8_t>(host.palette[i] >> 16);
  }
  *prepared = host.preparedIsNull ? nullptr : &host.prepared;
  *conversion1 = host.rowWordIsNull ? 0 : reinterpret_cast<uintptr_t>(host.rowBuffer.data());
  *conversion2 = host.palette.empty() ? 0 : reinterpret_cast<uintptr_t>(host.paletteBlock.data());
  return host.prepareResult;
}

int32_t GetRow(BitmapHandle* source, BitmapHandle* prepared, uint8_t* destination, int32_t row, int32_t one,
               int32_t saveFlags, uintptr_t saveParam1, uintptr_t saveParam2, uintptr_t conversion2) {
  SaveHost& host = *HostOf(saveParam1);
  const int32_t call = static_cast<int32_t>(host.rowsRequested.size());
  host.calls.push_back("row " + std::to_string(row));
  host.rowsRequested.push_back(row);
  host.rowOneArgument = one;
  host.flagsAtRow = saveFlags;
  host.rowPaletteWord = conversion2;
  host.rowParamsMatch = source == &host.source && prepared == &host.prepared && saveParam2 == host.request.saveParam2;
  if (call == host.failRow) return host.failRowResult;
  if (row < 0 || row >= host.height) return ERROR_INVALID_REQUEST;
  const Bytes& bytes = host.rows[static_cast<size_t>(row)];
  std::memcpy(destination, bytes.data(), bytes.size());
  return SUCCESS;
}

int32_t Release(BitmapHandle* source, BitmapHandle** prepared, int32_t* saveFlags, uintptr_t* conversion1,
                uintptr_t* conversion2) {
  // releaseBitmap gets no save parameter: the host of the running save is
  // found through the thread's current one.
  SaveHost& host = *tCurrentHost;
  host.calls.push_back("release");
  ++host.releaseCount;
  host.liveBlocksAtRelease = KernelLiveBlockCount();
  host.openHandlesAtRelease = KernelOpenHandleCount();
  host.releaseArgumentsMatch =
      source == &host.source && saveFlags == FlagsField(host.request) &&
      (*prepared == &host.prepared || *prepared == nullptr) &&
      (*conversion1 == reinterpret_cast<uintptr_t>(host.rowBuffer.data()) || *conversion1 == 0) &&
      (*conversion2 == reinterpret_cast<uintptr_t>(host.paletteBlock.data()) || *conversion2 == 0);
  *prepared = nullptr;
  *conversion1 = 0;
  *conversion2 = 0;
  return SUCCESS;
}

}  // namespace

int32_t SaveHost::Save(const std::string& path, int32_t bitsPerPixel) {
  std::memset(&request, 0, sizeof request);
  FillPattern(request);
  std::memset(&source, 0, sizeof source);
  source.width = width;
  source.height = height;
  source.bitsPerPixel = bitsPerPixel;
  source.rowOrder = sourceRowOrder;
  request.fileName = path.c_str();
  request.bitmap = &source;
  request.bitsPerPixel = bitsPerPixel;
  request.saveFlags = 0x20;
  request.saveParam1 = reinterpret_cast<uintptr_t>(this);
  request.saveParam2 = 0x5A5A5A5A;
  request.prepareBitmap = Prepare;
  request.releaseBitmap = Release;
  request.getSaveRow = GetRow;
  request.mode = PICT_MODE_RASTER;
  request.vector = nullptr;
  SaveHost* previous = tCurrentHost;
  tCurrentHost = this;
  const int32_t result = Filter().save(&request);
  tCurrentHost = previous;
  return result;
}

int32_t HostRowBytes(int32_t bitsPerPixel, int32_t width) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
      return static_cast<int32_t>(pict::PixelRowBytes(bitsPerPixel, width));
    case 32:
      return 4 * width;
    default:
      return 3 * width;
  }
}

SaveHost PatternHost(int32_t bitsPerPixel, int32_t width, int32_t height, uint32_t seed) {
  SaveHost host;
  host.width = width;
  host.height = height;
  const size_t rowBytes = static_cast<size_t>(HostRowBytes(bitsPerPixel, width));
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  for (int32_t r = 0; r < height; ++r) {
    Bytes row(rowBytes);
    // Runs of 1 to 6 items (of 1 or 2 bytes), so that literals, pairs and
    // repeats all occur.
    const size_t item = bitsPerPixel == 16 ? 2 : 1;
    size_t i = 0;
    while (i < rowBytes) {
      const size_t run = 1 + next() % 6;
      const uint8_t a = static_cast<uint8_t>(next()), b = static_cast<uint8_t>(next());
      for (size_t k = 0; k < run && i < rowBytes; ++k, i += item) {
        row[i] = a;
        if (item == 2) row[i + 1] = b;
      }
    }
    // Unused bits of the last byte stay zero, as a host stores them.
    const int32_t usedBits = (width * bitsPerPixel) % 8;
    if (bitsPerPixel < 8 && usedBits != 0 && !row.empty()) row.back() &= static_cast<uint8_t>(0xFF << (8 - usedBits));
    host.rows.push_back(std::move(row));
  }
  if (bitsPerPixel <= 8) {
    for (uint32_t i = 0; i < (1u << bitsPerPixel); ++i) host.palette.push_back((i * 0x9E3779u) & 0xFFFFFF);
  }
  return host;
}

Bytes UnpackRow(const Bytes& packed, size_t itemBytes, std::string* error) {
  Bytes out;
  size_t i = 0;
  while (i < packed.size()) {
    const uint8_t flag = packed[i++];
    if (flag == 0x80) {
      *error = "flag 0x80 written";
      return {};
    }
    const bool literal = flag < 0x80;
    const size_t dataBytes = literal ? (flag + 1u) * itemBytes : itemBytes;
    if (dataBytes > packed.size() - i) {
      *error = "group runs past the packed row";
      return {};
    }
    if (literal) {
      out.insert(out.end(), packed.begin() + i, packed.begin() + i + dataBytes);
    } else {
      for (int k = 0; k < 257 - flag; ++k) out.insert(out.end(), packed.begin() + i, packed.begin() + i + itemBytes);
    }
    i += dataBytes;
  }
  return out;
}

bool NarrowRows(int32_t bitsPerPixel, int32_t width) {
  if (bitsPerPixel == 24) return pict::ReadableDirectRow(width) == pict::DirectRowForm::kPlainRgb;
  return HostRowBytes(bitsPerPixel, width) < 8;
}

int32_t RecordRowBytes(int32_t bitsPerPixel, int32_t width) {
  return bitsPerPixel == 24 ? 4 * width : pict::ReadableRowBytes(HostRowBytes(bitsPerPixel, width));
}

int32_t StoredPlanes(int32_t width) {
  return pict::ReadableDirectRow(width) == pict::DirectRowForm::kFourPlanes ? 4 : 3;
}

WrittenRows ReadWrittenRows(const Bytes& file, int32_t bitsPerPixel, int32_t width, int32_t height,
                            size_t headerBytes) {
  WrittenRows result;
  const int32_t recordRowBytes = RecordRowBytes(bitsPerPixel, width);
  const size_t countBytes = recordRowBytes > 250 ? 2 : 1;
  const size_t itemBytes = bitsPerPixel == 16 ? 2 : 1;
  const size_t lineBytes = static_cast<size_t>(HostRowBytes(bitsPerPixel, width));
  // What a row holds: rowBytes (padded), or 3 or 4 planes at 24 bits.
  const size_t storedBytes =
      bitsPerPixel == 24 ? static_cast<size_t>(StoredPlanes(width) * width) : static_cast<size_t>(recordRowBytes);
  const bool plain = NarrowRows(bitsPerPixel, width);
  size_t at = headerBytes;
  for (int32_t r = 0; r < height; ++r) {
    if (plain) {
      if (at > file.size() || file.size() - at < lineBytes) {
        result.error = "file ends in row " + std::to_string(r);
        return result;
      }
      Bytes line(file.begin() + at, file.begin() + at + lineBytes);
      if (bitsPerPixel == 16)
        for (size_t i = 0; i + 1 < lineBytes; i += 2) std::swap(line[i], line[i + 1]);
      if (bitsPerPixel == 24) std::swap(line[0], line[2]);  // one pixel's red, green, blue
      result.lines.push_back(std::move(line));
      at += lineBytes;
      continue;
    }
    if (at > file.size() || file.size() - at < countBytes) {
      result.error = "file ends before row " + std::to_string(r);
      return result;
    }
    result.countOffsets.push_back(at);
    const size_t count = countBytes == 2 ? (file[at] << 8 | file[at + 1]) : file[at];
    at += countBytes;
    if (file.size() - at < count) {
      result.error = "row " + std::to_string(r) + " runs past the file";
      return result;
    }
    Bytes row = UnpackRow(Bytes(file.begin() + at, file.begin() + at + count), itemBytes, &result.error);
    at += count;
    if (!result.error.empty()) return result;
    if (row.size() != storedBytes) {
      result.error = "row " + std::to_string(r) + " unpacks to " + std::to_string(row.size()) + " bytes, not " +
                     std::to_string(storedBytes);
      return result;
    }
    if (bitsPerPixel != 24 && std::any_of(row.begin() + lineBytes, row.end(), [](uint8_t b) { return b != 0; })) {
      result.error = "row " + std::to_string(r) + " is padded with other bytes than zero";
      return result;
    }
    Bytes line(lineBytes);
    if (bitsPerPixel == 24) {
      // Planes red, green, blue (behind a zero plane of four) back to
      // blue-green-red pixels.
      const size_t first = storedBytes - static_cast<size_t>(3 * width);
      if (std::any_of(row.begin(), row.begin() + first, [](uint8_t b) { return b != 0; })) {
        result.error = "row " + std::to_string(r) + " has a first plane other than zero";
        return result;
      }
      for (int32_t i = 0; i < width; ++i) {
        line[3 * i] = row[first + 2 * width + i];
        line[3 * i + 1] = row[first + width + i];
        line[3 * i + 2] = row[first + i];
      }
    } else if (bitsPerPixel == 16) {
      for (size_t i = 0; i + 1 < lineBytes; i += 2) {
        line[i] = row[i + 1];
        line[i + 1] = row[i];
      }
    } else {
      line.assign(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(lineBytes));
    }
    result.lines.push_back(std::move(line));
  }
  result.tail.assign(file.begin() + static_cast<std::ptrdiff_t>(std::min(at, file.size())), file.end());
  return result;
}

Bytes ExpectedHeader(int32_t bitsPerPixel, int32_t width, int32_t height, const std::vector<uint32_t>& palette) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, height, width).Op(0x1E).ClipRect(0, 0, height, width);
  PictureBuilder::PixMap pm;
  pm.top = 0;
  pm.left = 0;
  pm.bottom = height;
  pm.right = width;
  // Rows below 8 bytes are stored plain: in a BitsRect, or at 16 bits in a
  // DirectBitsRect of packType 1.
  const bool plain = NarrowRows(bitsPerPixel, width);
  if (bitsPerPixel <= 8) {
    pm.rowBytes = RecordRowBytes(bitsPerPixel, width);
    pm.pixelSize = bitsPerPixel;
    pm.palette = palette;
    b.PixMapRecord(plain ? 0x90 : 0x98, pm);
    // The writer sets ctFlags to 0x8000; the builder writes 0.
    b.mutable_bytes()[618] = 0x80;
  } else if (bitsPerPixel == 16) {
    pm.rowBytes = RecordRowBytes(bitsPerPixel, width);
    pm.packType = plain ? 1 : 3;
    pm.pixelType = 16;
    pm.pixelSize = 16;
    pm.cmpCount = 2;
    pm.mode = 64;
    b.DirectRecord(0x9A, pm);
  } else {
    pm.rowBytes = 4 * width;
    pm.packType = plain ? 2 : 4;
    pm.pixelType = 16;
    pm.pixelSize = 32;
    pm.cmpCount = StoredPlanes(width);
    b.DirectRecord(0x9A, pm);
  }
  return b.bytes();
}

namespace {

struct LineSink {
  size_t lineBytes = 0;
  LoadedPicture* picture = nullptr;
};

int32_t CollectLine(FileInfo*, BitmapHandle*, const uint8_t* line, int32_t flags, int32_t row, int32_t,
                    void* userData) {
  auto* sink = static_cast<LineSink*>(userData);
  if (row != static_cast<int32_t>(sink->picture->lines.size())) return -100;
  sink->picture->lines.emplace_back(line, line + sink->lineBytes);
  sink->picture->flags.push_back(flags);
  return SUCCESS;
}

}  // namespace

LoadedPicture LoadThroughThePlugin(const std::string& path) {
  LoadedPicture picture;
  InfoRequest info{};
  info.fileHandle = KernelFileOpen(path.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  info.fileInfo = &picture.info;
  info.mode = PICT_MODE_RASTER;
  info.pageNumber = 1;
  picture.infoResult = Filter().info(&info);
  KernelFileClose(info.fileHandle);
  if (picture.infoResult != SUCCESS) return picture;

  const FileInfo& fi = picture.info;
  BitmapHandle* bitmap = KernelCreateBitmap(fi.width, fi.height, fi.bitsPerPixel);
  if (!bitmap) {
    ADD_FAILURE() << "no host bitmap";
    return picture;
  }
  LineSink sink;
  sink.lineBytes = static_cast<size_t>(HostRowBytes(fi.bitsPerPixel, fi.width));
  sink.picture = &picture;
  LoadRequest load{};
  load.fileName = path.c_str();
  load.bitmap = bitmap;
  load.lineCallback = CollectLine;
  load.userData = &sink;
  load.readBufferSize = 32768;
  load.fileInfo = &picture.info;
  load.mode = PICT_MODE_RASTER;
  load.pageNumber = 1;
  picture.loadResult = Filter().load(&load);
  picture.colorCount = bitmap->colorCount;
  if (bitmap->kernelPalette) {
    for (int32_t i = 0; i < bitmap->colorCount && i < 256; ++i) {
      const uint8_t* entry = bitmap->kernelPalette + 4 * i;
      picture.palette.push_back(entry[2] << 16 | entry[1] << 8 | entry[0]);
    }
  }
  KernelDestroyBitmap(bitmap);
  return picture;
}

}  // namespace pict_test
