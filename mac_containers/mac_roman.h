// Text of the classic Macintosh (resource names, file names) is Mac OS Roman:
// one byte a character, ASCII below 0x80. Converted to UTF-8 for what pict
// shows, writes in JSON and puts in file names.
#ifndef PICT_MAC_CONTAINERS_MAC_ROMAN_H
#define PICT_MAC_CONTAINERS_MAC_ROMAN_H

#include <string>

namespace pict_cli {

std::string MacRomanToUtf8(const std::string& text);

}  // namespace pict_cli

#endif
