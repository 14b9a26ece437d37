#pragma once
// The device node the in-memory camera of the camera tests answers on.
#include <string>

namespace camera_test {

inline const std::string Path = "/dev/video0";

} // namespace camera_test
