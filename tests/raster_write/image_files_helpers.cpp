#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "raster_write/image_files.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

uint32_t Crc32(const Bytes& bytes, size_t from) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

void PutU32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  PutU32(png, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  PutU32(png, Crc32(body, 0));
}

// A zlib stream of stored blocks.
Bytes StoredZlib(const Bytes& raw) {
  Bytes out = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.insert(out.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                           static_cast<uint8_t>(~n >> 8)});
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutU32(out, b << 16 | a);
  return out;
}

// The samples of `rows` as the seven passes of Adam7 interlacing store them:
// each pass a small image of its own, its rows each behind a filter byte.
Bytes Adam7Passes(const PngContents& contents) {
  static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};  // x0, y0, dx, dy
  const int channels = contents.colourType == 2 ? 3 : contents.colourType == 4 ? 2 : contents.colourType == 6 ? 4 : 1;
  const int bitsPerPixel = channels * contents.bitDepth;
  auto pixelBits = [&](const Bytes& row, int x, int bit) {
    const int at = x * bitsPerPixel + bit;
    return (row[at / 8] >> (7 - at % 8)) & 1;
  };
  Bytes raw;
  for (const auto& pass : kPass) {
    const int passWidth = contents.width > pass[0] ? (contents.width - pass[0] + pass[2] - 1) / pass[2] : 0;
    if (passWidth == 0) continue;
    for (int y = pass[1]; y < contents.height; y += pass[3]) {
      Bytes packed((passWidth * bitsPerPixel + 7) / 8, 0);
      for (int i = 0; i < passWidth; ++i) {
        for (int bit = 0; bit < bitsPerPixel; ++bit) {
          const int at = i * bitsPerPixel + bit;
          if (pixelBits(contents.rows[y], pass[0] + i * pass[2], bit)) packed[at / 8] |= 0x80 >> (at % 8);
        }
      }
      raw.push_back(0);  // filter type None
      raw.insert(raw.end(), packed.begin(), packed.end());
    }
  }
  return raw;
}

}  // namespace

Bytes PngFile(const PngContents& contents) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutU32(header, contents.width);
  PutU32(header, contents.height);
  header.insert(header.end(), {static_cast<uint8_t>(contents.bitDepth), static_cast<uint8_t>(contents.colourType), 0, 0,
                               static_cast<uint8_t>(contents.interlaced ? 1 : 0)});
  Chunk(png, "IHDR", header);
  if (!contents.plte.empty()) Chunk(png, "PLTE", contents.plte);
  if (!contents.trns.empty()) Chunk(png, "tRNS", contents.trns);
  Bytes raw;
  if (contents.interlaced) {
    raw = Adam7Passes(contents);
  } else {
    for (const Bytes& row : contents.rows) {
      raw.push_back(0);  // filter type None
      raw.insert(raw.end(), row.begin(), row.end());
    }
  }
  Chunk(png, "IDAT", StoredZlib(raw));
  Chunk(png, "IEND", {});
  return png;
}

Bytes NetpbmFile(const std::string& header, const Bytes& data) {
  Bytes out(header.begin(), header.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

ProgramRun RunPict(const std::vector<std::string>& args, const std::string& shellSetup) {
  std::string command = (shellSetup.empty() ? "" : shellSetup + "; exec ") + "'" + ProgramPath("pict") + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  const std::string errPath = TempDir() + "/stderr.txt";
  command += " 2>'" + errPath + "' >/dev/null";
  const int status = std::system(command.c_str());
  ProgramRun run;
  if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  std::ifstream in(errPath);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

}  // namespace pict_test
