#pragma once
// File-local rules of the Commander panel, open to tests: the filter's wildcard grammar, the
// path comparison behind the mount bar's highlight, and the rename step of a conflict.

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

// The directory part of a local path or URI: trailing "/" ignored, "/c.txt" gives "/", a
// path of only "/" stays as it is, no "/" gives the empty string.
std::string ConflictParentPath(const std::string& Path);
// The typed name of a renamed copy as a destination: a full path or URI unchanged, anything
// else placed beside DestinationPath. Empty for blank text.
std::string ConflictRenameDestination(const std::string& DestinationPath, const std::string& EnteredText);

} // namespace divazaduvudpanel_internal
