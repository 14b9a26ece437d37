#pragma once
// Reading the files of a downloaded map. Only regular files are opened (after links): a FIFO
// would hang the worker and a link to a device would fill memory. A FIFO is never opened for a
// blocking read.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik_spring {

// Reads the regular file at Path into Out. A file larger than MaxSize is refused when
// bRefuseLarger, else only its first MaxSize bytes are read. False (Out empty) when Path is not
// a regular file, cannot be read or the memory cannot be had.
bool ReadMapFileBytes(const std::string& Path, std::uint64_t MaxSize, bool bRefuseLarger,
                      std::vector<std::uint8_t>& Out);

} // namespace tarvik_spring
