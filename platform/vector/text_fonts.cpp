// Fonts of text objects: a font record names a face, which fontconfig
// resolves to an installed one ("Arial" to a metric-compatible face); an empty
// record gets the default sans-serif face. Each drawing keeps the faces it
// resolved, so that measuring and drawing many texts looks each face up once.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>
#include <map>

#include "platform/vector/vector_internal.h"

namespace qxvec {

struct FontCache : Counted {
  std::map<std::string, cairo_font_face_t*> faces;
  ~FontCache() {
    for (auto& entry : faces) cairo_font_face_destroy(entry.second);
  }
};

void DestroyFontCache(FontCache* cache) { delete cache; }

namespace {

constexpr double kDefaultTextHeight = 12.0;  // a picture's text size 0 means the default size

struct FaceRequest {
  std::string family;
  bool bold = false;
  bool italic = false;

  std::string Key() const { return family + (bold ? "|b" : "|r") + (italic ? "|i" : "|u"); }
};

FaceRequest RequestFor(const VectorFontRecord& font) {
  FaceRequest request;
  if (font.size != 0) {
    request.family.assign(font.font.lfFaceName, strnlen(font.font.lfFaceName, LF_FACESIZE));
    request.bold = font.font.lfWeight >= 600;
    request.italic = font.font.lfItalic != 0;
  }
  if (request.family.empty()) request.family = "sans-serif";
  return request;
}

cairo_font_face_t* ResolveFace(const FaceRequest& request) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* matched = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (matched == nullptr) return nullptr;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(matched);
  FcPatternDestroy(matched);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  return face;
}

// Windows-1252 characters 0x80 to 0x9F; 0 where the code page has none.
constexpr uint16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Mac OS Roman characters 0x80 to 0xFF, the character set of pictures.
constexpr uint16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

constexpr uint8_t kAnsiCharset = 0;

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

void* FontFaceFor(FontCache** cache, const VectorFontRecord& font) {
  if (*cache == nullptr) *cache = new FontCache();
  const FaceRequest request = RequestFor(font);
  const std::string key = request.Key();
  const auto found = (*cache)->faces.find(key);
  if (found != (*cache)->faces.end()) return found->second;
  cairo_font_face_t* face = ResolveFace(request);
  if (face != nullptr) (*cache)->faces.emplace(key, face);
  return face;
}

double TextHeightOf(const VectorTextObject& text) {
  const double height = std::fabs(text.height);
  return std::isfinite(height) && height > 0 ? height : kDefaultTextHeight;
}

std::string TextAsUtf8(const VectorTextObject& text) {
  std::string out;
  if (text.text == nullptr) return out;
  // A font record that names the ANSI character set asks for Windows-1252;
  // every other text (an empty record, the default or the Mac character set)
  // is Mac OS Roman, as text read from pictures is.
  const bool windows = text.font.size != 0 && text.font.font.lfCharSet == kAnsiCharset;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text.text); *c != 0; ++c) {
    uint32_t code = *c;
    if (code < 0x20) continue;  // control characters draw nothing
    if (code >= 0x80) {
      if (!windows)
        code = kMacRoman[code - 0x80];
      else if (code < 0xA0)
        code = kHighControls[code - 0x80] != 0 ? kHighControls[code - 0x80] : '?';
    }
    AppendUtf8(out, code);
  }
  return out;
}

TextMetrics MeasureText(FontCache** cache, const VectorTextObject& text) {
  TextMetrics metrics;
  const double height = TextHeightOf(text);
  auto* face = static_cast<cairo_font_face_t*>(FontFaceFor(cache, text.font));
  if (face == nullptr) {
    // No face at all: a box of the usual proportions.
    metrics.ascent = 0.8 * height;
    metrics.descent = 0.2 * height;
    metrics.advance = 0.5 * height * std::strlen(text.text == nullptr ? "" : text.text);
    return metrics;
  }
  cairo_matrix_t fontMatrix, identity;
  cairo_matrix_init_scale(&fontMatrix, height, height);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &fontMatrix, &identity, options);
  cairo_font_options_destroy(options);
  if (cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS) {
    cairo_font_extents_t fontExtents;
    cairo_scaled_font_extents(font, &fontExtents);
    const std::string utf8 = TextAsUtf8(text);
    cairo_text_extents_t textExtents;
    cairo_scaled_font_text_extents(font, utf8.c_str(), &textExtents);
    metrics.ascent = fontExtents.ascent;
    metrics.descent = fontExtents.descent;
    metrics.advance = textExtents.x_advance;
  }
  cairo_scaled_font_destroy(font);
  return metrics;
}

}  // namespace qxvec
