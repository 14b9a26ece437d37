#pragma once
// File operations of the file manager: the item an operation acts on, and the one set of
// rules for paths that users type and that the program compares. Paths are byte strings
// without character-set conversion; "/" is the separator. No function here keeps state or
// throws for a file-system error (only std::bad_alloc leaves them).

#include <filesystem>
#include <string>

// One item an operation acts on, built from a pane's marked or selected entries.
struct DIVazaduvudOperationEntry
{
    std::string Name;  // as shown in the pane
    std::string Path;  // absolute local path, or a cdda:// track path
    bool bDirectory = false;
};

// --- Typed text ---------------------------------------------------------------------------

// Without leading and trailing "C"-locale white space (" \t\n\v\f\r"); a no-break space or
// any other byte of 128 and above stays.
std::string DIVazaduvudTrimText(const std::string& Text);
// Last byte "/" or "\"; false for the empty string.
bool DIVazaduvudEndsWithPathSeparator(const std::string& Text);

// --- Canonical paths and comparison ---------------------------------------------------------

// Absolute (against the working directory), links followed as far as the path exists, the
// rest lexically normal; a missing path keeps its trailing "/". Empty stays empty; "~" is
// not special here.
std::string DIVazaduvudCanonicalizePath(const std::string& Path);
// Canonical HOME, else the canonical home of the user's passwd entry; empty without either.
std::string DIVazaduvudHomeDirectoryPath();
// Same device and inode, else the same canonical text (two empty paths are the same).
bool DIVazaduvudPathsEquivalentOrSame(const std::filesystem::path& A, const std::filesystem::path& B);
// Child strictly below Parent by canonical text: never inside itself, /a does not hold /ab.
bool DIVazaduvudPathIsInside(const std::filesystem::path& Parent, const std::filesystem::path& Child);

// --- Typed paths --------------------------------------------------------------------------

// Text as typed (trim it first): "~", "~/..." and "~\..." start at the home directory,
// "~alice" is a plain name; a relative text joins BaseDirectory (stays relative when that
// is empty); then canonical as far as it exists. Empty text gives the empty path.
std::filesystem::path DIVazaduvudResolveUserPath(const std::string& Text,
                                                 const std::filesystem::path& BaseDirectory);
