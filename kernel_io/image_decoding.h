// The kernel's image-decoding service as the filter finds it: by name, at
// run time, so that the filter loads and reads as before on a kernel that
// has no such service.
#ifndef PICT_KERNEL_IO_IMAGE_DECODING_H
#define PICT_KERNEL_IO_IMAGE_DECODING_H

#include "format/status.h"
#include "platform/kernel/kernel_image.h"

namespace pict {

struct ImageDecodingService {
  HMODULE module = nullptr;
  KernelImageCodecSupportedFn codecSupported = nullptr;
  KernelImageDecoderOpenFn open = nullptr;
  KernelImageDecoderReadRowFn readRow = nullptr;
  KernelImageDecoderCloseFn close = nullptr;
  // Kernels from before descriptions were passed lack it: then `open`.
  KernelImageDecoderOpenDescribedFn openDescribed = nullptr;
};

// Finds the service in the kernel's module. ERROR_UNSUPPORTED_COMPRESSION,
// with nothing left loaded, when the module does not load or lacks one of
// the functions.
Status BindImageDecoding(ImageDecodingService* service);
void UnbindImageDecoding(ImageDecodingService* service);

// An image decoder of the service, bound and opened for the length of a
// scope: the decoder is closed and the module released when it goes.
class ImageDecoderHandle {
 public:
  ImageDecoderHandle() = default;
  ImageDecoderHandle(const ImageDecoderHandle&) = delete;
  ImageDecoderHandle& operator=(const ImageDecoderHandle&) = delete;
  ~ImageDecoderHandle() { Close(); }

  // Finds the service: ERROR_UNSUPPORTED_COMPRESSION when the kernel has
  // none.
  Status Bind();
  // Whether the bound service decodes `codec`.
  bool Supports(uint32_t codec) const { return service_.codecSupported && service_.codecSupported(codec); }
  // Opens a decoder on `source` (binding first when needed): SUCCESS, or the
  // service's code (ERROR_UNSUPPORTED_COMPRESSION without the service or a
  // decoder for the codec).
  Status Open(const KernelImageSource& source);
  // The same with the image description's place in the file, from which the
  // kernel reads colour tables and codec extensions.
  Status Open(const KernelImageSource& source, int32_t descriptionOffset, int32_t descriptionSize);
  Status ReadRow(void* row, int32_t count) { return service_.readRow(decoder_, row, count); }
  void Close();
  const KernelImageInfo& info() const { return info_; }

 private:
  ImageDecodingService service_;
  KernelImageDecoder* decoder_ = nullptr;
  KernelImageInfo info_{};
};

}  // namespace pict

#endif
