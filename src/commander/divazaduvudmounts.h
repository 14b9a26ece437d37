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

#include <vector>

// Home, then the mounted file systems a user cares about, the block devices with a file
// system that are not mounted, the optical drives and the SFTP connections; sorted by label
// as bytes. Built afresh on every call; never fails.
std::vector<DIVazaduvudMountShortcut> DIVazaduvudBuildMountShortcuts();

// Canonical mount point of the first mount of the device (a node or a link to one), or empty.
std::string DIVazaduvudFindMountedPath(const std::string& DevicePath);
// Finds the device's mount point, mounting it through udisksctl first when it has none.
// True with a non-empty MountedPath; false with one sentence in ErrorText. Blocks until the
// program exits.
bool DIVazaduvudMountDevice(const std::string& DevicePath, std::string& MountedPath, std::string& ErrorText);
// The udisksctl program to run; empty restores the lookup of /usr/bin, /usr/sbin, then PATH.
void DIVazaduvudSetUdisksctlProgram(const std::string& Program);
