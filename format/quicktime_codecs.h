// QuickTime's codec types as people know them: the name in words for
// messages ("Cinepak", "Animation") and the short one of a picture's
// compression field ("QuickTime Cinepak"). One table for the kernel's
// decoders, the filter and pict.
#ifndef PICT_FORMAT_QUICKTIME_CODECS_H
#define PICT_FORMAT_QUICKTIME_CODECS_H

#include <cstdint>
#include <string>

namespace pict {

constexpr uint32_t FourCharacters(const char (&text)[5]) {
  return (uint32_t{static_cast<uint8_t>(text[0])} << 24) | (uint32_t{static_cast<uint8_t>(text[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(text[2])} << 8) | uint32_t{static_cast<uint8_t>(text[3])};
}

struct QuickTimeCodecName {
  uint32_t type;
  const char* name;         // in words
  const char* compression;  // a picture's compression field, at most 19 characters
};

inline constexpr QuickTimeCodecName kQuickTimeCodecNames[] = {
    {FourCharacters("jpeg"), "Photo - JPEG", "QuickTime JPEG"},
    {FourCharacters("png "), "PNG", "QuickTime PNG"},
    {FourCharacters("tiff"), "TIFF", "QuickTime TIFF"},
    {FourCharacters("WRLE"), "BMP", "QuickTime BMP"},
    {FourCharacters("raw "), "None (uncompressed)", "QuickTime raw"},
    {FourCharacters("cvid"), "Cinepak", "QuickTime Cinepak"},
    {FourCharacters("rpza"), "Video (Apple Video)", "QuickTime Video"},
    {FourCharacters("rle "), "Animation", "QuickTime Animation"},
    {FourCharacters("smc "), "Graphics", "QuickTime Graphics"},
    {FourCharacters("SVQ1"), "Sorenson Video", "QuickTime Sorenson"},
    {FourCharacters("svq1"), "Sorenson Video", "QuickTime Sorenson"},
    {FourCharacters("SVQ3"), "Sorenson Video 3", "QuickTime Sorenson3"},
    {FourCharacters("h261"), "H.261", "QuickTime H.261"},
    {FourCharacters("H261"), "H.261", "QuickTime H.261"},
    {FourCharacters("h263"), "H.263", "QuickTime H.263"},
    {FourCharacters("H263"), "H.263", "QuickTime H.263"},
    {FourCharacters("s263"), "H.263", "QuickTime H.263"},
    {FourCharacters("dvc "), "DV - NTSC", "QuickTime DV"},
    {FourCharacters("dvcp"), "DV - PAL", "QuickTime DV"},
    {FourCharacters("dvpp"), "DVCPRO - PAL", "QuickTime DVCPRO"},
    {FourCharacters("dv5n"), "DVCPRO50 - NTSC", "QuickTime DVCPRO50"},
    {FourCharacters("dv5p"), "DVCPRO50 - PAL", "QuickTime DVCPRO50"},
    {FourCharacters("dvh5"), "DVCPRO HD", "QuickTime DVCPROHD"},
    {FourCharacters("dvh6"), "DVCPRO HD", "QuickTime DVCPROHD"},
    {FourCharacters("dvhq"), "DVCPRO HD", "QuickTime DVCPROHD"},
    {FourCharacters("dvhp"), "DVCPRO HD", "QuickTime DVCPROHD"},
    {FourCharacters("dvh2"), "DVCPRO HD", "QuickTime DVCPROHD"},
    {FourCharacters("dvh3"), "DVCPRO HD", "QuickTime DVCPROHD"},
    {FourCharacters("AVdv"), "DV (Avid)", "QuickTime DV"},
    {FourCharacters("yuv2"), "Component Video", "QuickTime Component"},
    {FourCharacters("2vuy"), "Component Y'CbCr 4:2:2", "QuickTime 2vuy"},
    {FourCharacters("yuvs"), "Component Y'CbCr 4:2:2", "QuickTime yuvs"},
    {FourCharacters("v308"), "Component Y'CbCr 4:4:4", "QuickTime v308"},
    {FourCharacters("v408"), "Component Y'CbCrA 4:4:4:4", "QuickTime v408"},
    {FourCharacters("v210"), "Component Y'CbCr 10-bit 4:2:2", "QuickTime v210"},
    {FourCharacters("b16g"), "16-bit grey", "QuickTime b16g"},
    {FourCharacters("b48r"), "48-bit RGB", "QuickTime b48r"},
    {FourCharacters("b64a"), "64-bit ARGB", "QuickTime b64a"},
    {FourCharacters("8BPS"), "Planar RGB", "QuickTime Planar"},
    {FourCharacters("mjp2"), "JPEG 2000", "QuickTime JPEG 2000"},
    {FourCharacters("tga "), "Targa", "QuickTime Targa"},
    {FourCharacters("sgi "), "SGI", "QuickTime SGI"},
    {FourCharacters("gif "), "GIF", "QuickTime GIF"},
    {FourCharacters("mjpa"), "Motion JPEG A", "QuickTime MJPEG-A"},
    {FourCharacters("mjpb"), "Motion JPEG B", "QuickTime MJPEG-B"},
    {FourCharacters("mp4v"), "MPEG-4 Video", "QuickTime MPEG-4"},
    {FourCharacters("avc1"), "H.264", "QuickTime H.264"},
    {FourCharacters("PNTG"), "MacPaint", "QuickTime MacPaint"},
    {FourCharacters("qdrw"), "QuickDraw", "QuickTime QuickDraw"},
    {FourCharacters("kpcd"), "Kodak Photo CD", "QuickTime Photo CD"},
};

constexpr bool CompressionNamesFit() {
  for (const QuickTimeCodecName& entry : kQuickTimeCodecNames) {
    int length = 0;
    while (entry.compression[length]) ++length;
    if (length > 19) return false;
  }
  return true;
}
static_assert(CompressionNamesFit(), "a compression name longer than FileInfo.compression holds");

inline const QuickTimeCodecName* FindQuickTimeCodecName(uint32_t type) {
  for (const QuickTimeCodecName& entry : kQuickTimeCodecNames)
    if (entry.type == type) return &entry;
  return nullptr;
}

// The type as its four characters, with anything unprintable as '?'.
inline std::string FourCharacterText(uint32_t type) {
  std::string text(4, '?');
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((type >> (24 - 8 * i)) & 0xFF);
    if (c >= 0x20 && c < 0x7F) text[i] = c;
  }
  return text;
}

}  // namespace pict

#endif
