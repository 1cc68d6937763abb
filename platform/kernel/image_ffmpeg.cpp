// QuickTime's video and image codecs (Cinepak, Video, Animation, Graphics,
// Sorenson, H.261, H.263, DV, Component Video, Planar RGB, JPEG 2000, Targa,
// SGI, GIF, the uncompressed variants) decoded through FFmpeg's libavcodec.
//
// The kernel does not link libavcodec: it is opened with dlopen on the first
// image that needs it (so that start-up does not pay for it, and a machine
// without it still reads every other image), under the soname of the headers
// the kernel was built with, and refused when its major version differs.
// $PICT_LIBAVCODEC names another library to open instead ("none": none).
//
// One frame is decoded whole at Open from the image's data and its
// description (depth, colour table by clutID or in the description, the
// extensions that Sorenson Video 3 and H.264 need), then converted row by
// row to blue, green, red (and alpha) from whatever pixel format the decoder
// gave, through the format's descriptor.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "format/big_endian.h"
#include "format/picture_format.h"
#include "format/quicktime_codecs.h"
#include "platform/kernel/image_codecs.h"

#if PICT_KERNEL_HAVE_AVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}
#endif

namespace kernel {
namespace {

using pict::FourCharacters;

// The description's fixed part, from its size field.
constexpr int32_t kDescriptionFixedSize = 86;
constexpr int32_t kDepthAt = 82;
constexpr int32_t kClutIdAt = 84;
constexpr int32_t kColourTableHead = 8;  // ctSeed, ctFlags, ctSize
constexpr int32_t kColourEntrySize = 8;  // value, red, green, blue

// The description as the decoders need it.
struct Description {
  int32_t depth = 0;
  bool hasPalette = false;
  uint32_t palette[256] = {};  // 0xAARRGGBB, as libavcodec takes it
  int32_t extensionsAt = 0;    // where the extension atoms begin
};

// QuickTime's default colour tables for 1, 2, 4 and 8 bits (clutID -1).
constexpr uint8_t kDefault4[4][3] = {{0xFF, 0xFF, 0xFF}, {0xAC, 0xAC, 0xAC}, {0x55, 0x55, 0x55}, {0, 0, 0}};
constexpr uint8_t kDefault16[16][3] = {{0xFF, 0xFF, 0xFF}, {0xFC, 0xF3, 0x05}, {0xFF, 0x64, 0x02}, {0xDD, 0x08, 0x06},
                                       {0xF2, 0x08, 0x84}, {0x46, 0x00, 0xA5}, {0x00, 0x00, 0xD4}, {0x02, 0xAB, 0xEA},
                                       {0x1F, 0xB7, 0x14}, {0x00, 0x64, 0x11}, {0x56, 0x2C, 0x05}, {0x90, 0x71, 0x3A},
                                       {0xC0, 0xC0, 0xC0}, {0x80, 0x80, 0x80}, {0x40, 0x40, 0x40}, {0x00, 0x00, 0x00}};

uint32_t Opaque(uint32_t red, uint32_t green, uint32_t blue) { return 0xFF000000u | red << 16 | green << 8 | blue; }

// The 8-bit system table: the 6 x 6 x 6 cube from white (without black),
// ramps of red, green, blue and grey in the levels the cube skips, black.
void DefaultPalette256(uint32_t* palette) {
  int32_t i = 0;
  for (int32_t r = 5; r >= 0; --r)
    for (int32_t g = 5; g >= 0; --g)
      for (int32_t b = 5; b >= 0; --b)
        if (r + g + b > 0) palette[i++] = Opaque(r * 0x33, g * 0x33, b * 0x33);
  constexpr uint8_t kRamp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
  for (uint8_t level : kRamp) palette[i++] = Opaque(level, 0, 0);
  for (uint8_t level : kRamp) palette[i++] = Opaque(0, level, 0);
  for (uint8_t level : kRamp) palette[i++] = Opaque(0, 0, level);
  for (uint8_t level : kRamp) palette[i++] = Opaque(level, level, level);
  palette[i] = Opaque(0, 0, 0);
}

// Depths 1, 2, 4 and 8 (32 + depth for grey) have a colour table: grey
// levels from white for a grey depth with a clutID, the system's table for
// the depth with a clutID, else the table inside the description.
// Without a description (a client that gives none), the depth is the
// source's and the table the system's.
[[maybe_unused]] bool ReadDescription(const uint8_t* bytes, int32_t size, Description& out) {
  int32_t clutId = -1;
  if (bytes) {
    if (size < kDescriptionFixedSize) return false;
    out.depth = static_cast<int16_t>(pict::LoadU16Unchecked(bytes + kDepthAt));
    clutId = static_cast<int16_t>(pict::LoadU16Unchecked(bytes + kClutIdAt));
  }
  out.extensionsAt = kDescriptionFixedSize;
  const int32_t bits = out.depth & 0x1F;
  const bool grey = (out.depth & 0x20) != 0;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return true;
  out.hasPalette = true;
  const int32_t count = 1 << bits;
  if (grey && bits > 1 && clutId != 0) {
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t level = static_cast<uint32_t>(255 - i * 255 / (count - 1));
      out.palette[i] = Opaque(level, level, level);
    }
  } else if (clutId != 0) {
    if (bits == 1) {
      out.palette[0] = Opaque(255, 255, 255), out.palette[1] = Opaque(0, 0, 0);
    } else if (bits == 2) {
      for (int32_t i = 0; i < 4; ++i) out.palette[i] = Opaque(kDefault4[i][0], kDefault4[i][1], kDefault4[i][2]);
    } else if (bits == 4) {
      for (int32_t i = 0; i < 16; ++i) out.palette[i] = Opaque(kDefault16[i][0], kDefault16[i][1], kDefault16[i][2]);
    } else {
      DefaultPalette256(out.palette);
    }
  } else {
    pict::BigEndianReader reader(bytes + kDescriptionFixedSize, static_cast<size_t>(size - kDescriptionFixedSize));
    uint32_t seed = 0;
    uint16_t flags = 0, last = 0;
    if (!reader.ReadU32(seed) || !reader.ReadU16(flags) || !reader.ReadU16(last)) return false;
    const int32_t entries = last + 1;
    if (last > 255 || static_cast<size_t>(entries) * kColourEntrySize > reader.remaining()) return false;
    for (int32_t i = 0; i < entries; ++i) {
      uint16_t value = 0, red = 0, green = 0, blue = 0;
      if (!reader.ReadU16(value) || !reader.ReadU16(red) || !reader.ReadU16(green) || !reader.ReadU16(blue))
        return false;
      // A device table (ctFlags' high bit) is in entry order; else each
      // entry names its index.
      const int32_t index = (flags & 0x8000) ? i : value & 0xFF;
      out.palette[index] = Opaque(red >> 8, green >> 8, blue >> 8);
    }
    out.extensionsAt = kDescriptionFixedSize + kColourTableHead + entries * kColourEntrySize;
  }
  return true;
}

// The payload of the first extension atom of `type`, or false.
[[maybe_unused]] bool FindExtension(const uint8_t* bytes, int32_t size, int32_t from, uint32_t type, int32_t& at,
                                    int32_t& length) {
  int64_t position = from;
  while (position + 8 <= size) {
    const uint32_t atomSize = pict::LoadU32Unchecked(bytes + position);
    const uint32_t atomType = pict::LoadU32Unchecked(bytes + position + 4);
    if (atomSize < 8 || atomSize > size - position) return false;
    if (atomType == type) {
      at = static_cast<int32_t>(position + 8);
      length = static_cast<int32_t>(atomSize - 8);
      return true;
    }
    position += atomSize;
  }
  return false;
}

void SetReason(char* reason, size_t size, const std::string& text) { std::snprintf(reason, size, "%s", text.c_str()); }

}  // namespace
}  // namespace kernel

#if PICT_KERNEL_HAVE_AVCODEC

namespace kernel {
namespace {

#define PICT_STRINGIFY_VALUE(x) #x
#define PICT_STRINGIFY(x) PICT_STRINGIFY_VALUE(x)
constexpr char kAvcodecSoname[] = "libavcodec.so." PICT_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr char kAvutilSoname[] = "libavutil.so." PICT_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);

// The functions of libavcodec and libavutil that the decoder calls.
struct Avcodec {
  void* codecLibrary = nullptr;
  void* utilLibrary = nullptr;
  std::string failure;  // why it is not there

  unsigned (*avcodec_version)();
  const AVCodec* (*avcodec_find_decoder)(enum AVCodecID);
  AVCodecContext* (*avcodec_alloc_context3)(const AVCodec*);
  void (*avcodec_free_context)(AVCodecContext**);
  int (*avcodec_open2)(AVCodecContext*, const AVCodec*, AVDictionary**);
  int (*avcodec_send_packet)(AVCodecContext*, const AVPacket*);
  int (*avcodec_receive_frame)(AVCodecContext*, AVFrame*);
  AVPacket* (*av_packet_alloc)();
  void (*av_packet_free)(AVPacket**);
  int (*av_new_packet)(AVPacket*, int);
  uint8_t* (*av_packet_new_side_data)(AVPacket*, enum AVPacketSideDataType, size_t);
  unsigned (*avutil_version)();
  AVFrame* (*av_frame_alloc)();
  void (*av_frame_free)(AVFrame**);
  void* (*av_mallocz)(size_t);
  const AVPixFmtDescriptor* (*av_pix_fmt_desc_get)(enum AVPixelFormat);
  void (*av_read_image_line2)(void*, const uint8_t* [4], const int[4], const AVPixFmtDescriptor*, int, int, int, int,
                              int, int);
  int (*av_strerror)(int, char*, size_t);
  void (*av_log_set_level)(int);
};

template <typename F>
bool Find(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

#define PICT_FIND(library, name) Find(library, #name, api.name)

bool FindAll(Avcodec& api) {
  void* c = api.codecLibrary;
  void* u = api.utilLibrary;
  return PICT_FIND(c, avcodec_version) && PICT_FIND(c, avcodec_find_decoder) && PICT_FIND(c, avcodec_alloc_context3) &&
         PICT_FIND(c, avcodec_free_context) && PICT_FIND(c, avcodec_open2) && PICT_FIND(c, avcodec_send_packet) &&
         PICT_FIND(c, avcodec_receive_frame) && PICT_FIND(c, av_packet_alloc) && PICT_FIND(c, av_packet_free) &&
         PICT_FIND(c, av_new_packet) && PICT_FIND(c, av_packet_new_side_data) && PICT_FIND(u, avutil_version) &&
         PICT_FIND(u, av_frame_alloc) && PICT_FIND(u, av_frame_free) && PICT_FIND(u, av_mallocz) &&
         PICT_FIND(u, av_pix_fmt_desc_get) && PICT_FIND(u, av_read_image_line2) && PICT_FIND(u, av_strerror) &&
         PICT_FIND(u, av_log_set_level);
}

#undef PICT_FIND

void Load(Avcodec& api) {
  const char* asked = std::getenv("PICT_LIBAVCODEC");
  if (asked && std::strcmp(asked, "none") == 0) {
    api.failure = "FFmpeg's libavcodec is turned off ($PICT_LIBAVCODEC=none)";
    return;
  }
  const char* codecName = asked && *asked ? asked : kAvcodecSoname;
  // libavutil first: libavcodec needs it, and its functions are looked up
  // in it by name.
  api.utilLibrary = dlopen(kAvutilSoname, RTLD_NOW | RTLD_LOCAL);
  if (api.utilLibrary) api.codecLibrary = dlopen(codecName, RTLD_NOW | RTLD_LOCAL);
  if (!api.utilLibrary || !api.codecLibrary) {
    const char* error = dlerror();
    api.failure = std::string("FFmpeg's libavcodec is not installed (") + (error ? error : codecName) + ")";
  } else if (!FindAll(api)) {
    api.failure = "FFmpeg's libavcodec lacks a function the kernel calls";
  } else if (api.avcodec_version() >> 16 != LIBAVCODEC_VERSION_MAJOR ||
             api.avutil_version() >> 16 != LIBAVUTIL_VERSION_MAJOR) {
    api.failure = "FFmpeg's libavcodec is of another major version than the kernel was built for";
  } else {
    api.av_log_set_level(AV_LOG_QUIET);  // failures are reported through the service
    return;
  }
  if (api.codecLibrary) dlclose(api.codecLibrary);
  if (api.utilLibrary) dlclose(api.utilLibrary);
  api.codecLibrary = api.utilLibrary = nullptr;
}

// Loaded once, on first use, and kept for the life of the process.
const Avcodec& Library() {
  static Avcodec api;
  static std::once_flag once;
  std::call_once(once, [] { Load(api); });
  return api;
}

struct CodecId {
  uint32_t type;
  AVCodecID id;
};

const CodecId kCodecIds[] = {
    {FourCharacters("cvid"), AV_CODEC_ID_CINEPAK},  {FourCharacters("rpza"), AV_CODEC_ID_RPZA},
    {FourCharacters("rle "), AV_CODEC_ID_QTRLE},    {FourCharacters("smc "), AV_CODEC_ID_SMC},
    {FourCharacters("SVQ1"), AV_CODEC_ID_SVQ1},     {FourCharacters("svq1"), AV_CODEC_ID_SVQ1},
    {FourCharacters("SVQ3"), AV_CODEC_ID_SVQ3},     {FourCharacters("h261"), AV_CODEC_ID_H261},
    {FourCharacters("H261"), AV_CODEC_ID_H261},     {FourCharacters("h263"), AV_CODEC_ID_H263},
    {FourCharacters("H263"), AV_CODEC_ID_H263},     {FourCharacters("s263"), AV_CODEC_ID_H263},
    {FourCharacters("dvc "), AV_CODEC_ID_DVVIDEO},  {FourCharacters("dvcp"), AV_CODEC_ID_DVVIDEO},
    {FourCharacters("dvpp"), AV_CODEC_ID_DVVIDEO},  {FourCharacters("dv5n"), AV_CODEC_ID_DVVIDEO},
    {FourCharacters("dv5p"), AV_CODEC_ID_DVVIDEO},  {FourCharacters("dvh5"), AV_CODEC_ID_DVVIDEO},
    {FourCharacters("dvh6"), AV_CODEC_ID_DVVIDEO},  {FourCharacters("dvhq"), AV_CODEC_ID_DVVIDEO},
    {FourCharacters("dvhp"), AV_CODEC_ID_DVVIDEO},  {FourCharacters("dvh2"), AV_CODEC_ID_DVVIDEO},
    {FourCharacters("dvh3"), AV_CODEC_ID_DVVIDEO},  {FourCharacters("AVdv"), AV_CODEC_ID_DVVIDEO},
    {FourCharacters("yuv2"), AV_CODEC_ID_RAWVIDEO}, {FourCharacters("2vuy"), AV_CODEC_ID_RAWVIDEO},
    {FourCharacters("yuvs"), AV_CODEC_ID_RAWVIDEO}, {FourCharacters("v308"), AV_CODEC_ID_RAWVIDEO},
    {FourCharacters("v408"), AV_CODEC_ID_RAWVIDEO}, {FourCharacters("b16g"), AV_CODEC_ID_RAWVIDEO},
    {FourCharacters("b48r"), AV_CODEC_ID_RAWVIDEO}, {FourCharacters("b64a"), AV_CODEC_ID_RAWVIDEO},
    {FourCharacters("raw "), AV_CODEC_ID_RAWVIDEO}, {FourCharacters("v210"), AV_CODEC_ID_V210},
    {FourCharacters("8BPS"), AV_CODEC_ID_8BPS},     {FourCharacters("mjp2"), AV_CODEC_ID_JPEG2000},
    {FourCharacters("tga "), AV_CODEC_ID_TARGA},    {FourCharacters("sgi "), AV_CODEC_ID_SGI},
    {FourCharacters("gif "), AV_CODEC_ID_GIF},      {FourCharacters("mjpa"), AV_CODEC_ID_MJPEG},
    {FourCharacters("mjpb"), AV_CODEC_ID_MJPEGB},   {FourCharacters("mp4v"), AV_CODEC_ID_MPEG4},
    {FourCharacters("avc1"), AV_CODEC_ID_H264},
};

const CodecId* FindCodecId(uint32_t type) {
  for (const CodecId& entry : kCodecIds)
    if (entry.type == type) return &entry;
  return nullptr;
}

// libavcodec's tags are the four characters read little-endian.
unsigned int CodecTag(uint32_t type) {
  return ((type >> 24) & 0xFF) | ((type >> 8) & 0xFF00) | ((type << 8) & 0xFF0000) | ((type << 24) & 0xFF000000u);
}

std::string ErrorText(const Avcodec& api, int error) {
  char text[96] = {};
  if (api.av_strerror(error, text, sizeof text) < 0) std::snprintf(text, sizeof text, "error %d", error);
  return text;
}

struct ContextDeleter {
  void operator()(AVCodecContext* context) const { Library().avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { Library().av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { Library().av_packet_free(&packet); }
};

constexpr int64_t kLargestPixelBytes = 4;

// How the frame's components become red, green and blue.
enum class PixelKind { kPalette, kRgb, kGrey, kYuv };

class FfmpegDecoder final : public ImageDecoder {
 public:
  explicit FfmpegDecoder(const KernelImageSource& source) : ImageDecoder(source) {}
  ~FfmpegDecoder() override {
    if (frame_) Library().av_frame_free(&frame_);
  }

  int32_t Open() override {
    const Avcodec& api = Library();
    if (!api.codecLibrary) return Refuse(ERROR_UNSUPPORTED_COMPRESSION, api.failure);
    const CodecId* codecId = FindCodecId(source_.codec);
    const AVCodec* codec = codecId ? api.avcodec_find_decoder(codecId->id) : nullptr;
    if (!codec) return Refuse(ERROR_UNSUPPORTED_COMPRESSION, "FFmpeg's libavcodec has no decoder for it");
    if (int64_t{source_.width} * source_.height > KERNEL_IMAGE_MAX_PIXELS) return ERROR_INVALID_REQUEST;
    // libavcodec decodes the frame whole: held to what the kernel's images
    // decoded whole may take (at up to 4 bytes a pixel), before anything is
    // decoded, so that a few bytes that claim a huge frame cost nothing.
    if (int64_t{source_.width} * source_.height * kLargestPixelBytes > KERNEL_IMAGE_MAX_WHOLE_BYTES)
      return Refuse(ERROR_NO_MEMORY, "its frame is larger than the kernel decodes whole");

    Description description;
    description.depth = source_.depth;
    const uint8_t* described = descriptionBytes.bytes();
    if (!ReadDescription(described, descriptionSize, description))
      return Refuse(ERROR_FILE_READ, "its image description's colour table is cut short");

    // Uncompressed pixels are held to their rows, as the kernel's own reader
    // holds them (libavcodec would read its padding).
    if (source_.codec == KERNEL_CODEC_RAW &&
        bytes_.size() < pict::PixelRowBytes(description.depth & 0x1F, source_.width) * source_.height)
      return Refuse(ERROR_FILE_READ, "its pixels are cut short");

    std::unique_ptr<AVCodecContext, ContextDeleter> context(api.avcodec_alloc_context3(codec));
    if (!context) return ERROR_NO_MEMORY;
    context->width = source_.width;
    context->height = source_.height;
    context->coded_width = source_.width;
    context->coded_height = source_.height;
    context->codec_tag = CodecTag(source_.codec);
    context->bits_per_coded_sample = description.depth;
    context->thread_count = 1;
    context->max_pixels = KERNEL_IMAGE_MAX_WHOLE_BYTES / kLargestPixelBytes;
    const int32_t extended = SetExtradata(api, *context, description, codecId->id);
    if (extended != SUCCESS) return extended;
    const int opened = api.avcodec_open2(context.get(), codec, nullptr);
    if (opened < 0) return Refuse(ERROR_UNSUPPORTED_COMPRESSION, "FFmpeg cannot decode it: " + ErrorText(api, opened));

    std::unique_ptr<AVPacket, PacketDeleter> packet(api.av_packet_alloc());
    if (!packet || bytes_.size() > KERNEL_IMAGE_MAX_WHOLE_BYTES || api.av_new_packet(packet.get(), bytes_.size()) < 0)
      return ERROR_NO_MEMORY;
    if (!bytes_.ReadExact(packet->data, bytes_.size())) return ERROR_FILE_READ;
    packet->flags |= AV_PKT_FLAG_KEY;
    if (description.hasPalette) {
      uint8_t* palette = api.av_packet_new_side_data(packet.get(), AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
      if (!palette) return ERROR_NO_MEMORY;
      std::memcpy(palette, description.palette, AVPALETTE_SIZE);
    }
    frame_ = api.av_frame_alloc();
    if (!frame_) return ERROR_NO_MEMORY;
    int sent = api.avcodec_send_packet(context.get(), packet.get());
    // What libavcodec refuses it cannot decode, whether the data is broken or
    // of a variant it does not know: the picture keeps its stand-in.
    if (sent < 0)
      return Refuse(ERROR_UNSUPPORTED_COMPRESSION, "FFmpeg's decoder refused its data: " + ErrorText(api, sent));
    int received = api.avcodec_receive_frame(context.get(), frame_);
    if (received == AVERROR(EAGAIN)) {
      // A decoder that holds frames back gives them out once it is drained.
      (void)api.avcodec_send_packet(context.get(), nullptr);
      received = api.avcodec_receive_frame(context.get(), frame_);
    }
    if (received < 0) {
      return Refuse(ERROR_UNSUPPORTED_COMPRESSION,
                    "FFmpeg decoded no frame from its data: " + ErrorText(api, received));
    }
    return Describe(api);
  }

  int32_t ReadRow(uint8_t* row) override {
    const Avcodec& api = Library();
    const int32_t y = nextRow;
    const int32_t width = info.width;
    uint16_t* lines[4] = {};
    const uint8_t** planes = const_cast<const uint8_t**>(frame_->data);
    for (int32_t c = 0; c < components_; ++c) {
      lines[c] = reinterpret_cast<uint16_t*>(lines_.bytes()) + static_cast<ptrdiff_t>(c) * width;
      const bool chroma = kind_ == PixelKind::kYuv && (c == 1 || c == 2);
      if (!chroma) {
        api.av_read_image_line2(lines[c], planes, frame_->linesize, descriptor_, 0, y, c, width, 0, 2);
        continue;
      }
      const int32_t chromaWidth = -((-width) >> descriptor_->log2_chroma_w);
      const int32_t chromaHeight = -((-info.height) >> descriptor_->log2_chroma_h);
      if (!interpolate_) {
        api.av_read_image_line2(lines[c], planes, frame_->linesize, descriptor_, 0, y >> descriptor_->log2_chroma_h, c,
                                chromaWidth, 0, 2);
        continue;
      }
      // From the four chroma lines around this line's centre.
      const double at = (y + 0.5) / (1 << descriptor_->log2_chroma_h) - 0.5;
      const int32_t base = static_cast<int32_t>(std::floor(at));
      double weights[4];
      CubicWeights(at - base, weights);
      uint16_t* near[4];
      for (int32_t k = 0; k < 4; ++k) {
        near[k] = reinterpret_cast<uint16_t*>(lines_.bytes()) + static_cast<ptrdiff_t>(4 + k) * width;
        const int32_t line = std::clamp(base - 1 + k, 0, chromaHeight - 1);
        api.av_read_image_line2(near[k], planes, frame_->linesize, descriptor_, 0, line, c, chromaWidth, 0, 2);
      }
      const double maximum = (1 << descriptor_->comp[c].depth) - 1;
      for (int32_t i = 0; i < chromaWidth; ++i) {
        double value = 0;
        for (int32_t k = 0; k < 4; ++k) value += weights[k] * near[k][i];
        lines[c][i] = static_cast<uint16_t>(std::clamp(value + 0.5, 0.0, maximum));
      }
    }
    chromaWidth_ = -((-width) >> descriptor_->log2_chroma_w);
    const uint32_t* palette = reinterpret_cast<const uint32_t*>(frame_->data[1]);
    for (int32_t x = 0; x < width; ++x) {
      uint8_t red = 0, green = 0, blue = 0, alpha = 255;
      switch (kind_) {
        case PixelKind::kPalette: {
          const uint32_t entry = palette[lines[0][x] & 0xFF];
          red = (entry >> 16) & 0xFF, green = (entry >> 8) & 0xFF, blue = entry & 0xFF, alpha = entry >> 24;
          break;
        }
        case PixelKind::kRgb:
          red = Level(lines[0][x], 0), green = Level(lines[1][x], 1), blue = Level(lines[2][x], 2);
          if (components_ > 3) alpha = Level(lines[3][x], 3);
          break;
        case PixelKind::kGrey:
          red = green = blue = invertGrey_ ? 255 - Level(lines[0][x], 0) : Level(lines[0][x], 0);
          if (components_ > 1) alpha = Level(lines[1][x], 1);
          break;
        case PixelKind::kYuv: {
          YuvToRgb(Level(lines[0][x], 0), Chroma(lines, 1, x), Chroma(lines, 2, x), red, green, blue);
          if (components_ > 3) alpha = Level(lines[3][x], 3);
          break;
        }
      }
      PutPixel(row, x, info.bitsPerPixel, red, green, blue, alpha);
    }
    return SUCCESS;
  }

 private:
  int32_t Refuse(int32_t code, const std::string& why) {
    SetReason(reason, sizeof reason, why);
    return code;
  }

  // Sorenson Video 3 finds its sequence header in the extensions; H.264 its
  // decoder configuration ('avcC').
  int32_t SetExtradata(const Avcodec& api, AVCodecContext& context, const Description& description, AVCodecID id) {
    const uint8_t* described = descriptionBytes.bytes();
    if (!described || description.extensionsAt >= descriptionSize) return SUCCESS;
    int32_t at = description.extensionsAt;
    int32_t length = descriptionSize - at;
    if (id == AV_CODEC_ID_H264 && !FindExtension(described, descriptionSize, at, FourCharacters("avcC"), at, length))
      return SUCCESS;
    if (id != AV_CODEC_ID_SVQ3 && id != AV_CODEC_ID_H264) return SUCCESS;
    context.extradata =
        static_cast<uint8_t*>(api.av_mallocz(static_cast<size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context.extradata) return ERROR_NO_MEMORY;
    std::memcpy(context.extradata, described + at, static_cast<size_t>(length));
    context.extradata_size = length;
    return SUCCESS;
  }

  // The frame's pixel format, read through its descriptor.
  int32_t Describe(const Avcodec& api) {
    const AVPixelFormat format = static_cast<AVPixelFormat>(frame_->format);
    descriptor_ = api.av_pix_fmt_desc_get(format);
    const uint64_t unreadable = AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BAYER | AV_PIX_FMT_FLAG_FLOAT;
    if (!descriptor_ || (descriptor_->flags & unreadable) || descriptor_->nb_components == 0 ||
        format == AV_PIX_FMT_XYZ12LE || format == AV_PIX_FMT_XYZ12BE) {
      return Refuse(ERROR_UNSUPPORTED_COMPRESSION, std::string("FFmpeg decoded it to pixels the kernel cannot read (") +
                                                       (descriptor_ ? descriptor_->name : "unknown") + ")");
    }
    components_ = descriptor_->nb_components;
    bool alpha = (descriptor_->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    if (descriptor_->flags & AV_PIX_FMT_FLAG_PAL) {
      kind_ = PixelKind::kPalette;
      components_ = 1;
      alpha = false;
      const uint32_t* palette = reinterpret_cast<const uint32_t*>(frame_->data[1]);
      for (int32_t i = 0; i < 256; ++i) alpha = alpha || (palette[i] >> 24) != 0xFF;
    } else if (descriptor_->flags & AV_PIX_FMT_FLAG_RGB) {
      kind_ = PixelKind::kRgb;
      if (components_ < 3) return Refuse(ERROR_UNSUPPORTED_COMPRESSION, "FFmpeg gave too few colour channels");
    } else if (components_ <= 2) {
      kind_ = PixelKind::kGrey;
      invertGrey_ = format == AV_PIX_FMT_MONOWHITE;
    } else {
      kind_ = PixelKind::kYuv;
      fullRange_ = frame_->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                   format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P ||
                   format == AV_PIX_FMT_YUVJ411P;
      bt709_ = frame_->colorspace == AVCOL_SPC_BT709;
      interpolate_ = descriptor_->log2_chroma_w > 1 || descriptor_->log2_chroma_h > 1;
    }
    // A frame of another size than its description says is not drawn (the
    // stand-in is), as other frames libavcodec cannot give.
    const int32_t sized = SetSize(frame_->width, frame_->height, alpha);
    if (sized != SUCCESS) {
      return Refuse(ERROR_UNSUPPORTED_COMPRESSION, "FFmpeg decoded a frame of " + std::to_string(frame_->width) +
                                                       " x " + std::to_string(frame_->height) +
                                                       " where its description says " + std::to_string(source_.width) +
                                                       " x " + std::to_string(source_.height));
    }
    if (!lines_.Allocate(int64_t{info.width} * 8 * static_cast<int64_t>(sizeof(uint16_t)))) return ERROR_NO_MEMORY;
    return SUCCESS;
  }

  // Chroma component c at pixel x: the sample that covers it, or where the
  // scaler would interpolate (more than halved sides), between the two
  // samples around its centre.
  int32_t Chroma(uint16_t* const* lines, int32_t c, int32_t x) const {
    const int32_t shift = descriptor_->log2_chroma_w;
    if (!interpolate_ || shift == 0) return Level(lines[c][x >> shift], c);
    // The scaler gives packed RGB its chroma at half the width, each sample
    // for two pixels.
    const double at = ((x >> 1) + 0.5) / (1 << (shift - 1)) - 0.5;
    const int32_t base = static_cast<int32_t>(std::floor(at));
    double weights[4];
    CubicWeights(at - base, weights);
    double value = 0;
    for (int32_t k = 0; k < 4; ++k)
      value += weights[k] * Level(lines[c][std::clamp(base - 1 + k, 0, chromaWidth_ - 1)], c);
    return static_cast<int32_t>(std::clamp(value + 0.5, 0.0, 255.0));
  }

  // The scaler's bicubic weights (B = 0, C = 0.6) of the samples at -1, 0, 1
  // and 2 for a point `t` past sample 0.
  static void CubicWeights(double t, double* weights) {
    auto kernel = [](double d) {
      d = std::fabs(d);
      if (d < 1) return 1.4 * d * d * d - 2.4 * d * d + 1;
      if (d < 2) return -0.6 * d * d * d + 3 * d * d - 4.8 * d + 2.4;
      return 0.0;
    };
    for (int32_t k = 0; k < 4; ++k) weights[k] = kernel(t - (k - 1));
  }

  // Component c scaled from its depth to 8 bits.
  uint8_t Level(uint32_t value, int32_t c) const {
    const int32_t depth = descriptor_->comp[c].depth;
    if (depth >= 8) return static_cast<uint8_t>(value >> (depth - 8));
    return static_cast<uint8_t>(value * 255 / ((1u << depth) - 1));
  }

  // BT.601 (or BT.709 when the frame says so), studio or full range.
  void YuvToRgb(int32_t y, int32_t u, int32_t v, uint8_t& red, uint8_t& green, uint8_t& blue) const {
    const double cb = u - 128.0, cr = v - 128.0;
    double luma = y, scale = 1.0;
    if (!fullRange_) luma = (y - 16) * (255.0 / 219.0), scale = 255.0 / 224.0;
    const double kr = bt709_ ? 0.2126 : 0.299, kb = bt709_ ? 0.0722 : 0.114, kg = 1.0 - kr - kb;
    const double r = luma + scale * 2.0 * (1.0 - kr) * cr;
    const double b = luma + scale * 2.0 * (1.0 - kb) * cb;
    const double g = luma - scale * (2.0 * kb * (1.0 - kb) * cb + 2.0 * kr * (1.0 - kr) * cr) / kg;
    auto clamp = [](double value) { return static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0)); };
    red = clamp(r), green = clamp(g), blue = clamp(b);
  }

  AVFrame* frame_ = nullptr;
  const AVPixFmtDescriptor* descriptor_ = nullptr;
  PixelKind kind_ = PixelKind::kRgb;
  int32_t components_ = 0;
  bool invertGrey_ = false;
  bool fullRange_ = false;
  bool bt709_ = false;
  bool interpolate_ = false;
  int32_t chromaWidth_ = 0;
  Block lines_;  // one line of each component and four chroma lines, 16 bits a value
};

}  // namespace

bool FfmpegKnowsCodec(uint32_t codec) { return FindCodecId(codec) != nullptr; }

bool FfmpegDecodesCodec(uint32_t codec) {
  const Avcodec& api = Library();
  const CodecId* codecId = FindCodecId(codec);
  return api.codecLibrary && codecId && api.avcodec_find_decoder(codecId->id) != nullptr;
}

ImageDecoder* MakeFfmpegDecoder(const KernelImageSource& source) { return MakeInKernelBlock<FfmpegDecoder>(source); }

}  // namespace kernel

#else  // a kernel built without libavcodec's headers

namespace kernel {
namespace {

class NoFfmpegDecoder final : public ImageDecoder {
 public:
  explicit NoFfmpegDecoder(const KernelImageSource& source) : ImageDecoder(source) {}
  int32_t Open() override {
    SetReason(reason, sizeof reason, "this kernel was built without FFmpeg's libavcodec");
    return ERROR_UNSUPPORTED_COMPRESSION;
  }
  int32_t ReadRow(uint8_t*) override { return ERROR_FILE_READ; }
};

}  // namespace

bool FfmpegKnowsCodec(uint32_t codec) {
  const uint32_t types[] = {FourCharacters("cvid"), FourCharacters("rpza"), FourCharacters("rle "),
                            FourCharacters("smc "), FourCharacters("SVQ1"), FourCharacters("SVQ3"),
                            FourCharacters("h261"), FourCharacters("h263"), FourCharacters("yuv2"),
                            FourCharacters("8BPS"), FourCharacters("mjp2"), FourCharacters("tga "),
                            FourCharacters("sgi "), FourCharacters("gif ")};
  return std::find(std::begin(types), std::end(types), codec) != std::end(types);
}
bool FfmpegDecodesCodec(uint32_t) { return false; }
ImageDecoder* MakeFfmpegDecoder(const KernelImageSource& source) { return MakeInKernelBlock<NoFfmpegDecoder>(source); }

}  // namespace kernel

#endif
