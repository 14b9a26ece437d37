#pragma once
// PNG artefacts of GL tests, for a look at what a test drew.

#include <string>
#include <vector>

#include "gl_fixture.h"

namespace tarvik_test {

// Writes RGBA rows as HeadlessGL::ReadAll gives them (bottom row first) as a PNG with the
// top row first. False when the file cannot be written.
bool WritePng(const std::string& Path, const std::vector<RGBA8>& Pixels, int W, int H);

} // namespace tarvik_test
