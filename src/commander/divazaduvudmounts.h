#pragma once
// Drive shortcuts beside each pane of the file manager: home, mounted file systems, drives
// that can be mounted, optical drives and SFTP connections.

#include <string>

// One shortcut button. The SFTP remote builds its own entries of this record.
struct DIVazaduvudMountShortcut
{
    std::string Label;      // caption; unique among the local shortcuts of one list
    std::string TargetPath; // canonical directory, device node, cdda:// path or sftp:// location
    std::string DevicePath; // canonical device node behind the shortcut, or empty
    bool bMountableDevice = false; // not mounted yet: activating it mounts it first
    bool bCddaDevice = false;      // an optical drive; TargetPath is its cdda:// path
};
