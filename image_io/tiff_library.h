// libtiff for pict's TIFF output, opened on the first TIFF written: pict
// does not link it, so that starting pict does not load it and the libraries
// behind it (libwebp, zstd, lzma, Lerc, jbig), and a system without it still
// writes every other format.
#ifndef PICT_IMAGE_IO_TIFF_LIBRARY_H
#define PICT_IMAGE_IO_TIFF_LIBRARY_H

namespace pict_cli {

// Opens libtiff if it is not open yet; false when it cannot be opened. The
// writer calls libtiff's functions by their names only after this says true.
bool TiffLibraryReady();

}  // namespace pict_cli

#endif
