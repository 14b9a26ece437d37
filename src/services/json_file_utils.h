#pragma once
// Atomic file replacement: a reader, or the next start after a crash or power loss, sees
// either the old content or the complete new content, never a partly written file.
// Safe to call from any thread. Never throws for input or file-system errors, logs nothing.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvik_io {

// Writes Size bytes of Data to Path, replacing it. Missing parent directories are created.
// True only once the new content is flushed to disk and renamed over Path.
// A null Data with Size 0 writes an empty file.
bool WriteFileAtomically(const std::string& Path, const void* Data, std::size_t Size);

// Writes Root as JSON text (two-space indent, UTF-8 kept, invalid UTF-8 replaced by U+FFFD)
// followed by one newline, through WriteFileAtomically.
bool WriteJsonAtomically(const std::string& Path, const nlohmann::json& Root);

} // namespace tarvik_io
