#pragma once
// The capture date of a JPEG photo from its EXIF data, parsed directly (no image library).

#include <string>

// "YYYY-MM-DD" as the file stores it (the capture moment, else the file's date), or "" when
// the file is not a JPEG, has no usable date, or is not a regular file. Reads at most the
// first 256 KiB: photo paths come from imported backups and may name anything.
std::string ReadPhotoCaptureDate(const std::string& Path);
