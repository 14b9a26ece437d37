#pragma once
// Rules shared by the Commander panel's source files, open to tests: the filter's wildcard
// grammar, the path comparison behind the mount bar's highlight, the texts and the rename
// step of a transfer conflict, and the focus helpers.

#include <cstdint>
#include <string>
#include <vector>

#include "commander/divazaduvudmounts.h"

class GLChildWindow;
class GLColor;

namespace divazaduvudpanel_internal {

// Whole-text match: "?" one byte, "*" any run of bytes; every other byte literal (no
// classes, no escapes, no ";" lists). Case is the caller's business.
bool WildcardMatch(const std::string& Pattern, const std::string& Text);
// Lexically normalised path without trailing "/" (the root stays "/"); for "scheme://..."
// the scheme and authority stay as written and only the remote path is normalised.
std::string NormalizeMountComparisonPath(const std::string& Path);
// CurrentPath equals MountPath or lies below it, after normalising both.
bool IsPathWithinMount(const std::string& CurrentPath, const std::string& MountPath);

// An sftp:// location typed into a file action's prompt as its URI (DIVazaduvudReadPromptLocation),
// in place; any other text stays. False with the parser's sentence.
bool ReadTypedRemoteTarget(std::string& Target, std::string& ErrorMessage);
// What a pane's path field shows of its directory: a server's location as prompts show one
// (DIVazaduvudRemotePromptLocation), a local path as it is.
std::string PathFieldText(const std::string& Directory);

// The directory part of a local path or URI: trailing "/" ignored, "/c.txt" gives "/", a
// path of only "/" stays as it is, no "/" gives the empty string.
std::string ConflictParentPath(const std::string& Path);
// The typed name of a renamed copy as a destination: a full path or URI unchanged, anything
// else placed beside DestinationPath; read as DIVazaduvudReadTargetText reads it, so a name's
// own spaces stay. Empty for blank text.
std::string ConflictRenameDestination(const std::string& DestinationPath, const std::string& EnteredText);
// "report.txt" gives "report copy.txt", ".profile" gives ".profile copy", an empty name or
// "/" gives "copy"; from the last component of DestinationPath.
std::string ConflictRenameSuggestion(const std::string& DestinationPath);
// The host name, or "Local machine" when it cannot be read or is empty.
std::string LocalMachineName();
// Where Path lives: the host (and user) of an sftp:// path that parses; otherwise this
// machine, with the label and device of the most specific mount shortcut holding the path.
std::string ConflictEndpoint(const std::string& Path, const std::vector<DIVazaduvudMountShortcut>& Shortcuts);
// One side of a conflict question: heading, machine or device, path, date and size lines.
// Location, the side's sftp:// location when it is on a server, names that server and the
// path on it (decoded); an sftp:// Path does the same.
std::string BuildConflictSideText(const std::string& Heading, const std::string& Path, const std::string& Date,
                                  bool bHasSize, std::uint64_t SizeBytes,
                                  const std::vector<DIVazaduvudMountShortcut>& Shortcuts,
                                  const std::string& Location = std::string());

// The status of a transfer that ended well: "Copied items successfully." when nothing was
// skipped, "Nothing copied: 3 items skipped." when nothing was written, else "Copied 2 items,
// 1 skipped." ("Moved" and "moved" for a move).
std::string TransferOutcomeText(bool bMove, std::uint64_t WrittenItems, std::uint64_t SkippedItems);
// The status while a conflict question waits: "Copy paused: file already exists.".
std::string TransferPausedText(bool bMove, bool bDirectory);
// "Restore Copy 40% | <IoText>"; "--" in place of a percent that is not a number.
std::string TransferRestoreText(bool bMove, double OverallProgress01, const std::string& IoText);
// "%02d%%" of the nearest whole percent of the clamped fraction.
std::string TransferGearPercentText(double Progress01);
// A saw-toothed wheel of 2 x Teeth triangles in one draw call; a ring band from StartA over
// SweepA in max(8, ceil(72 |SweepA| / 2 pi)) segments of two triangles, nothing for an empty
// band or sweep. Radii are NDC heights; x offsets are scaled by AspectX (height / width).
void DrawTransferGearShape(double Cx, double Cy, double InnerR, double OuterR, int Teeth, double Angle,
                           const GLColor& Colour, double AspectX);
void DrawTransferGearRing(double Cx, double Cy, double InnerR, double OuterR, double StartA, double SweepA,
                          const GLColor& Colour, double AspectX);

// Focus through the application when there is one, so its record of the focused widget
// moves too: otherwise a later click elsewhere leaves this widget focused beside the new one.
void FocusWidget(GLChildWindow* Widget);
// Unfocuses every descendant of Widget.
void ClearFocusRecursive(GLChildWindow* Widget);

} // namespace divazaduvudpanel_internal
