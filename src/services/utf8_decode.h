#pragma once
// UTF-8 decoding that never fails and always moves forward: text comes from file names,
// titles, terminals and the network, so every byte sequence decodes to something.

#include <cstdint>

namespace tarvik_io {

// Decodes one code point at Cursor and moves Cursor past the bytes it used. False at the
// terminating zero. Bad sequences give '?': a stray or invalid lead byte uses one byte; a bad
// continuation byte is swallowed with its sequence; a sequence cut off by the end gives one
// '?' and leaves Cursor on the zero; surrogates and values above U+10FFFF give '?'.
bool DecodeUtf8(const char*& Cursor, std::uint32_t& Codepoint);

} // namespace tarvik_io
