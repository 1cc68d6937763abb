// What the drawing opcodes' small data means where both the drawing reader
// and the vector writer need it: the kinds of the picture comments that
// change what is drawn, the sizes of their data, and TxFace's style bits.
#ifndef PICT_FORMAT_PICTURE_COMMENTS_H
#define PICT_FORMAT_PICTURE_COMMENTS_H

#include <cstddef>
#include <cstdint>

namespace pict {

// Picture comment kinds (ShortComment, LongComment).
inline constexpr uint16_t kCommentTextBegin = 150;
inline constexpr uint16_t kCommentTextEnd = 151;
inline constexpr uint16_t kCommentTextCenter = 154;
inline constexpr uint16_t kCommentPolyBegin = 160;
inline constexpr uint16_t kCommentPolyEnd = 161;
inline constexpr uint16_t kCommentPolyIgnore = 163;
inline constexpr uint16_t kCommentPolySmooth = 164;
inline constexpr uint16_t kCommentPolyClose = 165;
inline constexpr uint16_t kCommentSetLineWidth = 182;
inline constexpr uint16_t kCommentPostScriptEnd = 191;
inline constexpr uint16_t kCommentTextIsPostScript = 194;

// Their data.
inline constexpr size_t kTextBeginBytes = 6;   // justification, flip, angle (16 bits), two reserved bytes
inline constexpr size_t kTextCenterBytes = 8;  // dv, dh as 16.16 fixed-point values
inline constexpr size_t kLineWidthBytes = 4;   // a point: v, h

// TxFace's style bits.
inline constexpr uint8_t kFaceBold = 0x01;
inline constexpr uint8_t kFaceItalic = 0x02;
inline constexpr uint8_t kFaceUnderline = 0x04;
inline constexpr uint8_t kFaceOutline = 0x08;
inline constexpr uint8_t kFaceShadow = 0x10;

}  // namespace pict

#endif
