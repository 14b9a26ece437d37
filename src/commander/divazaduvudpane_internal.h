#pragma once
// Text helpers of the pane module shared by its sort and its row builder; not for callers
// outside src/commander.

#include <string>
#include <utility>

namespace divazaduvudpane_internal {

// Only A-Z fold (the "C" locale); bytes of 128 and above, so UTF-8, stay as they are.
std::string LowercaseCopy(const std::string& Text);
// The shown base name and the extension without its dot: ".." for the parent link, "name/"
// for a directory, a leading or trailing dot gives no extension, "a.tar.gz" gives "a.tar"
// and "gz".
std::pair<std::string, std::string> SplitNameAndExtension(const std::string& Name, bool bDirectory,
                                                          bool bParentLink);

} // namespace divazaduvudpane_internal
