#pragma once
// The image decoder's own walk over GIMP's XCF files, private to image_decode.cpp.
//
// SDL_image's XCF loader trusts every offset and count it reads: a layer or tile offset past
// the end of the file, or pointing at garbage, makes it allocate whatever the bytes there
// say (a single 4 GB malloc from a few hundred bytes). The walk follows the file exactly as
// far as SDL_image will and judges it first.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace image_decode_detail {

// Reads Count bytes at Offset into Out; false when the source ends first.
using ReadAtFn = std::function<bool(std::uint64_t Offset, std::uint8_t* Out, std::size_t Count)>;

enum class XcfVerdict
{
    NotXcf,   // no "gimp xcf " magic: another reader's business
    Fine,     // SDL_image may decode it
    TooLarge, // a canvas, layer, hierarchy, level or channel side above MaxSide
    Damaged,  // an offset or size outside the file, a list without its end, or overlapping
              // structures that would make SDL_image read the same bytes again and again
};

// FileSize is the size of the whole source (memory buffer or file).
XcfVerdict JudgeXcf(const ReadAtFn& Read, std::uint64_t FileSize, std::uint64_t MaxSide);

} // namespace image_decode_detail
