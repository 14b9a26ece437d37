#pragma once
// Where the build tree keeps what tests and benchmarks use: the build's assets and
// test-artifacts folders, the built programs they start, and data folders of the source tree.
// Read at run time from "tarvik-test-paths.txt" at the build root (found upward from the
// running program, or named by TARVIK_TEST_PATHS for a copy of one elsewhere), so that no compile command names an absolute path and a compiler cache
// serves every clone of the tree alike.

namespace tarvik_test {

// The path recorded under Key: "source", "build", "assets", "artifacts", "desktop",
// "asset_library", or a helper program's name. A missing file or key ends the program with a
// message, since no test can run without it.
const char* BuildPath(const char* Key);

// Relative (for example "tests/gfx/data") below the source tree.
const char* SourcePath(const char* Relative);

// Reads the paths now, while TARVIK_TEST_PATHS may still name them (the test programs' main
// clears TARVIK_* variables); a missing file is reported only when a path is asked for.
void PreloadBuildPaths();

} // namespace tarvik_test
