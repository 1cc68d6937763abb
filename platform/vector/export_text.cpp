// Text of an SVG export as <text> elements, so that it can be searched and
// selected: while an SVG export draws, each text object becomes an element
// with its font family (the face the font record asks for, then the face
// fontconfig finds for it, then a generic family), size, weight, slant,
// underline and colour, placed by the transformation that cairo would draw
// its glyphs with (rotation included); cairo draws no glyph outlines for
// them. Where a text is drawn, a marker is drawn instead (a speck in a colour
// and opacity of its own); when the export finishes each marker's element in
// cairo's document is replaced by its text, so that texts keep their place
// among the shapes (and inside their clip).
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

struct SvgTextExport {
  cairo_surface_t* surface = nullptr;
  std::vector<std::string>* elements = nullptr;
};

// The marker's colour and opacity, as cairo writes them into a style.
constexpr double kMarkerRed = 1 / 255.0, kMarkerGreen = 2 / 255.0, kMarkerBlue = 3 / 255.0, kMarkerAlpha = 0.998;
constexpr char kMarkerStyle[] = "fill:rgb(0.392157%,0.784314%,1.176471%);fill-opacity:0.998;";
thread_local SvgTextExport tSvgText;

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The families to name: the record's own, the installed face fontconfig
// matches to it (what our PNG draws with), and the generic family.
std::string FontFamilies(const VectorFontRecord& font, bool bold, bool italic) {
  std::string asked;
  if (font.size != 0) asked.assign(font.font.lfFaceName, strnlen(font.font.lfFaceName, LF_FACESIZE));
  std::string matched;
  if (FcPattern* pattern = FcPatternCreate()) {
    const std::string family = asked.empty() ? "sans-serif" : asked;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(nullptr, pattern, &result)) {
      FcChar8* name = nullptr;
      if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch && name)
        matched = reinterpret_cast<const char*>(name);
      FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
  }
  // Names in single quotes (the attribute is in double quotes).
  auto quoted = [](const std::string& name) {
    std::string clean;
    for (const char c : name)
      if (c != '\'' && c != '"' && c != '<' && c != '&' && static_cast<unsigned char>(c) >= 0x20) clean += c;
    return "'" + clean + "'";
  };
  std::string families;
  if (!asked.empty()) families += quoted(asked) + ", ";
  if (!matched.empty() && matched != asked) families += quoted(matched) + ", ";
  const bool mono = asked.find("Courier") != std::string::npos || matched.find("Mono") != std::string::npos;
  const bool serif = !mono && (asked.find("Times") != std::string::npos || matched.find("Serif") != std::string::npos);
  return families + (mono ? "monospace" : serif ? "serif" : "sans-serif");
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", std::abs(value) < 1e-9 ? 0.0 : value);
  return text;
}

}  // namespace

ExportSink::~ExportSink() {
  if (tSvgText.elements == &svgTexts) EndSvgTextExport();
}

void BeginSvgTextExport(cairo_surface_t* surface, std::vector<std::string>* elements) {
  tSvgText = {surface, elements};
}

void EndSvgTextExport() { tSvgText = {}; }

bool ExportsTextAsSvg(cairo_t* cr) { return tSvgText.surface != nullptr && cairo_get_target(cr) == tSvgText.surface; }

void WriteSvgText(cairo_t* cr, const VectorTextObject& text, double size, const std::string& utf8) {
  if (utf8.empty()) return;
  // Where cairo would put the glyphs: the current point in user space, and
  // user space to the document's points (the surface's device scale after
  // the transformation).
  double x = 0, y = 0;
  cairo_get_current_point(cr, &x, &y);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(tSvgText.surface, &scaleX, &scaleY);
  const bool bold = text.font.size != 0 && text.font.font.lfWeight >= 600;
  const bool italic = text.font.size != 0 && text.font.font.lfItalic != 0;
  const bool underline = text.font.size != 0 && text.font.font.lfUnderline != 0;
  const COLORREF colour = (text.flags & 0x20) != 0 ? text.brush.colour : text.pen.colour;
  char fill[16];
  std::snprintf(fill, sizeof fill, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  std::string element = "<text xml:space=\"preserve\" transform=\"matrix(" + Number(scaleX * m.xx) + " " +
                        Number(scaleY * m.yx) + " " + Number(scaleX * m.xy) + " " + Number(scaleY * m.yy) + " " +
                        Number(scaleX * m.x0) + " " + Number(scaleY * m.y0) + ")\" x=\"" + Number(x) + "\" y=\"" +
                        Number(y) + "\" font-family=\"" + FontFamilies(text.font, bold, italic) + "\" font-size=\"" +
                        Number(size) + "\"";
  if (bold) element += " font-weight=\"bold\"";
  if (italic) element += " font-style=\"italic\"";
  if (underline) element += " text-decoration=\"underline\"";
  element += " fill=\"" + std::string(fill) + "\">" + XmlEscaped(utf8) + "</text>";
  tSvgText.elements->push_back(std::move(element));
  // The marker of its place: a speck at the text's start.
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, 0.01, 0.01);
  cairo_set_source_rgba(cr, kMarkerRed, kMarkerGreen, kMarkerBlue, kMarkerAlpha);
  cairo_fill(cr);
  cairo_restore(cr);
}

std::string PlaceSvgTexts(const std::string& document, const std::vector<std::string>& texts) {
  std::string out;
  out.reserve(document.size());
  size_t at = 0, next = 0;
  // Each element that carries the marker's style gives way to the next text.
  for (size_t found = document.find(kMarkerStyle); found != std::string::npos && next < texts.size();
       found = document.find(kMarkerStyle, at)) {
    const size_t start = document.rfind('<', found);
    const size_t end = document.find("/>", found);
    if (start == std::string::npos || start < at || end == std::string::npos) break;
    out.append(document, at, start - at);
    out += texts[next++];
    at = end + 2;
  }
  // Texts whose marker cairo left out (nothing of them on the page) go last.
  std::string rest;
  for (; next < texts.size(); ++next) rest += texts[next] + "\n";
  const size_t close = document.rfind("</svg>");
  if (close != std::string::npos && close >= at) {
    out.append(document, at, close - at);
    out += rest;
    out.append(document, close, std::string::npos);
  } else {
    out.append(document, at, std::string::npos);
  }
  return out;
}

}  // namespace qxvec
