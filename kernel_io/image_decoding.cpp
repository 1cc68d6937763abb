#include "kernel_io/image_decoding.h"

namespace pict {

Status BindImageDecoding(ImageDecodingService* service) {
  *service = ImageDecodingService{};
  service->module = LoadLibraryA(KERNEL_MODULE_NAME);
  if (!service->module) return ERROR_UNSUPPORTED_COMPRESSION;
  service->codecSupported =
      reinterpret_cast<KernelImageCodecSupportedFn>(GetProcAddress(service->module, KERNEL_IMAGE_CODEC_SUPPORTED_NAME));
  service->open =
      reinterpret_cast<KernelImageDecoderOpenFn>(GetProcAddress(service->module, KERNEL_IMAGE_DECODER_OPEN_NAME));
  service->readRow = reinterpret_cast<KernelImageDecoderReadRowFn>(
      GetProcAddress(service->module, KERNEL_IMAGE_DECODER_READ_ROW_NAME));
  service->close =
      reinterpret_cast<KernelImageDecoderCloseFn>(GetProcAddress(service->module, KERNEL_IMAGE_DECODER_CLOSE_NAME));
  service->openDescribed = reinterpret_cast<KernelImageDecoderOpenDescribedFn>(
      GetProcAddress(service->module, KERNEL_IMAGE_DECODER_OPEN_DESCRIBED_NAME));
  if (!service->codecSupported || !service->open || !service->readRow || !service->close) {
    UnbindImageDecoding(service);
    return ERROR_UNSUPPORTED_COMPRESSION;
  }
  return kSuccess;
}

void UnbindImageDecoding(ImageDecodingService* service) {
  if (service->module) FreeLibrary(service->module);
  *service = ImageDecodingService{};
}

Status ImageDecoderHandle::Bind() {
  if (service_.module) return kSuccess;
  return BindImageDecoding(&service_);
}

Status ImageDecoderHandle::Open(const KernelImageSource& source) { return Open(source, 0, 0); }

Status ImageDecoderHandle::Open(const KernelImageSource& source, int32_t descriptionOffset, int32_t descriptionSize) {
  if (decoder_) service_.close(decoder_);
  decoder_ = nullptr;
  RETURN_IF_FAILED(Bind());
  // The kernel refuses a codec it has no decoder for itself, and keeps a
  // note of the attempt that a host may read.
  const Status opened = service_.openDescribed
                            ? service_.openDescribed(&source, descriptionOffset, descriptionSize, &decoder_, &info_)
                            : service_.open(&source, &decoder_, &info_);
  if (!opened.ok()) Close();
  return opened;
}

void ImageDecoderHandle::Close() {
  if (decoder_) service_.close(decoder_);
  decoder_ = nullptr;
  info_ = KernelImageInfo{};
  UnbindImageDecoding(&service_);
}

}  // namespace pict
