#include "support/quicktime_pictures.h"

namespace pict_test {

void AppendCompressedQuickTime(PictureBuilder& b, const QuickTimeFields& f) {
  PictureBuilder data;
  data.U16(0);  // version
  for (uint32_t entry : f.matrix) data.U32(entry);
  data.U32(static_cast<uint32_t>(f.matte.size())).Rect(0, 0, 0, 0);
  data.U16(0x40);  // ditherCopy
  data.Rect(f.srcTop, f.srcLeft, f.srcBottom < 0 ? f.height : f.srcBottom, f.srcRight < 0 ? f.width : f.srcRight);
  data.U32(0x300);  // accuracy
  data.U32(static_cast<uint32_t>(f.mask.size()));
  data.Raw(f.matte).Raw(f.mask);
  // The image description.
  if (!f.description.empty()) {
    data.Raw(f.description).Raw(f.data);
    b.Op(0x8200).U32(static_cast<uint32_t>(static_cast<int64_t>(data.size()) + f.opcodeLengthDelta)).Raw(data.bytes());
    return;
  }
  data.U32(f.descriptionSize).U32(f.codec).U32(0).U16(0).U16(0).U16(1).U16(1).U32(0).U32(0).U32(0x300);
  data.U16(static_cast<uint32_t>(f.width)).U16(static_cast<uint32_t>(f.height));
  data.U32(72u << 16).U32(72u << 16);
  data.U32(static_cast<uint32_t>(f.dataSizeField >= 0 ? f.dataSizeField : static_cast<int64_t>(f.data.size())));
  data.U16(1).Zeros(32);  // frameCount, name
  data.U16(static_cast<uint32_t>(f.depth)).U16(0xFFFF);
  if (f.descriptionSize > 86) data.Zeros(f.descriptionSize - 86);
  data.Raw(f.data);
  b.Op(0x8200).U32(static_cast<uint32_t>(static_cast<int64_t>(data.size()) + f.opcodeLengthDelta)).Raw(data.bytes());
}

Bytes QuickTimePicture(const QuickTimeFields& fields, const std::vector<Bytes>& behind) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, fields.height, fields.width);
  AppendCompressedQuickTime(b, fields);
  if (!behind.empty()) {
    PictureBuilder::PixMap pm;
    pm.rowBytes = fields.width;
    pm.bottom = static_cast<int>(behind.size());
    pm.right = fields.width;
    pm.pixelSize = 8;
    for (int i = 0; i < 256; ++i) pm.palette.push_back(static_cast<uint32_t>(i * 0x010101));
    b.PixMapRecord(0x90, pm).PlainRows(behind);
  }
  b.EndPic();
  return b.bytes();
}

}  // namespace pict_test
