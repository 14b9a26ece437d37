#pragma once
// Big-endian fields of the image files the decoder tests write byte by byte.
#include <cstdint>
#include <string>

#include "image_bytes.h"

namespace gfx_test {

inline std::string Big32(std::uint32_t Value)
{
    std::string Out;
    tarvik_test::PutBig32(Out, Value);
    return Out;
}

} // namespace gfx_test
