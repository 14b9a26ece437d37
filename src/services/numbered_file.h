#pragma once
// Numbered output files ("cameraframe00000.png", "cameracapture00001.mkv", ...): one
// process-wide counter per directory and name pattern, under a mutex. A number is taken by
// creating its file with O_CREAT | O_EXCL, so a name that exists (a file, a directory, a
// link) or appears between two calls is never reused or overwritten: the counter moves on.
// The first call for a pattern starts at 0; later calls go on from the last number taken.

#include <string>

struct NumberedFile
{
    std::string Path;     // the directory joined with FileName
    std::string FileName; // Prefix, the index zero-padded to five digits, Suffix
    int Index = -1;
};

// Creates the next free numbered file (empty, mode 0644) in Directory, which must exist.
// False with OutErrno set when a file cannot be created for another reason than a taken
// name; the counter then stays where it was.
bool ReserveNumberedFile(const std::string& Directory, const std::string& Prefix, const std::string& Suffix,
                         NumberedFile& Out, int* OutErrno = nullptr);

// Prefix, Index left-padded with zeros to five digits (more digits stay), Suffix.
std::string NumberedFileName(const std::string& Prefix, int Index, const std::string& Suffix);

// Path relative to Root after both are resolved as far as they exist (it may begin with
// ".."); the file name alone when no relative path can be computed.
std::string NumberedFileDisplayPath(const std::string& Path, const std::string& Root);

// The next free Prefix<number>.mkv-style recording in the runtime recordings folder, made
// when missing (ReserveNumberedFile's rules); OutDisplayPath (when given) relative to the
// project root. False when the folder cannot be made or no file can be created.
bool ReserveRecordingFile(const std::string& Prefix, const std::string& Suffix, NumberedFile& Out,
                          std::string* OutDisplayPath = nullptr);
