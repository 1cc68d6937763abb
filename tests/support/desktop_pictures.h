// Pictures that libpict and its desktop consumers are tested on, built with
// the picture builder: each kind of picture that a viewer meets.
#ifndef PICT_TESTS_SUPPORT_DESKTOP_PICTURES_H
#define PICT_TESTS_SUPPORT_DESKTOP_PICTURES_H

#include <string>
#include <vector>

#include "support/picture_builder.h"

namespace pict_test {

struct NamedPicture {
  std::string name;  // a file name without extension
  Bytes bytes;
};

// Version 1 (1 bit), version 2 of 4 and 8 bits with their colour tables, 16,
// 24 and 32 bits with and without a used fourth channel, a picture without
// its preamble, a drawing, a QuickTime picture and a picture of two pages.
std::vector<NamedPicture> DesktopPictures();

// The one of that name.
Bytes DesktopPicture(const std::string& name);

}  // namespace pict_test

#endif
