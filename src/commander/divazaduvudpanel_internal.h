#pragma once
// File-local rules of the Commander panel, open to tests: the filter's wildcard grammar and
// the path comparison behind the mount bar's highlight.

#include <string>

namespace divazaduvudpanel_internal {

// Whole-text match: "?" one byte, "*" any run of bytes; every other byte literal (no
// classes, no escapes, no ";" lists). Case is the caller's business.
bool WildcardMatch(const std::string& Pattern, const std::string& Text);
// Lexically normalised path without trailing "/" (the root stays "/"); for "scheme://..."
// the scheme and authority stay as written and only the remote path is normalised.
std::string NormalizeMountComparisonPath(const std::string& Path);
// CurrentPath equals MountPath or lies below it, after normalising both.
bool IsPathWithinMount(const std::string& CurrentPath, const std::string& MountPath);

} // namespace divazaduvudpanel_internal
