// cdda:// pseudo-paths: recognising them and taking drive and track apart.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudcdda_path.h"
#include "commander/divazaduvudpane.h"

TEST(cdda_paths, PathsAreRecognisedAndTakenApart)
{
    struct Case
    {
        std::string Path;
        bool bCdda;
        std::string Device;
        int Track;
    };
    // The track is read as strtol would: leading blanks and a sign are accepted and reading stops
    // at the first other character, so "5.wav" is 5 while "x" and "-" are 0. In
    // "/mnt/tracks/dev/track4" the first "/track" is inside "/tracks", which cuts the device to
    // "/mnt" and leaves "s/dev/track4", no number.
    const std::vector<Case> Cases = {
        {"cdda:///dev/sr0", true, "/dev/sr0", 0},
        {"cdda:///dev/sr0/track3", true, "/dev/sr0", 3},
        {"cdda:///dev/sr0/track03", true, "/dev/sr0", 3},
        {"cdda:///dev/sr0/track12", true, "/dev/sr0", 12},
        {"cdda:///dev/sr0/", true, "/dev/sr0/", 0},
        {"cdda://", true, "", 0},
        {"cdda:///dev/sr0/track", true, "/dev/sr0", 0},
        {"cdda:///dev/sr0/trackx", true, "/dev/sr0", 0},
        {"cdda:///dev/sr0/track5.wav", true, "/dev/sr0", 5},
        {"cdda:///dev/sr0/track-2", true, "/dev/sr0", -2},
        {"cdda:///dev/sr0/track+7", true, "/dev/sr0", 7},
        {"cdda:///dev/sr0/track \t9", true, "/dev/sr0", 9},
        {"cdda:///dev/sr0/track-", true, "/dev/sr0", 0},
        {"cdda:///dev/sr0/track2147483647", true, "/dev/sr0", 2147483647},
        {"cdda:///dev/sr0/track-2147483648", true, "/dev/sr0", -2147483647 - 1},
        // Beyond the int range: no track, and no exception.
        {"cdda:///dev/sr0/track2147483648", true, "/dev/sr0", 0},
        {"cdda:///dev/sr0/track-2147483649", true, "/dev/sr0", 0},
        {"cdda:///dev/sr0/track99999999999999999999999999", true, "/dev/sr0", 0},
        // The first "/track" ends the device and starts the track.
        {"cdda:///dev/sr0/track1/track2", true, "/dev/sr0", 1},
        {"cdda:///mnt/tracks/dev/track4", true, "/mnt", 0},
        {"CDDA:///dev/sr0", false, "", 0},
        {"cdda:/dev/sr0", false, "", 0},
        {"cdda:/", false, "", 0},
        {"", false, "", 0},
        {"/home/user", false, "", 0},
        {"/dev/sr0/track3", false, "", 0},
        {"sftp://host/track3", false, "", 0},
    };
    for (const Case& Test : Cases) {
        EXPECT_EQ(DIVazaduvudIsCddaPath(Test.Path), Test.bCdda) << Test.Path;
        EXPECT_EQ(DIVazaduvudCddaDeviceFromPath(Test.Path), Test.Device) << Test.Path;
        EXPECT_EQ(DIVazaduvudCddaTrackFromPath(Test.Path), Test.Track) << Test.Path;
    }
}

TEST(cdda_paths, DrivePathsRoundTrip)
{
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"/dev/sr0", "cdda:///dev/sr0"},
        {"/dev/disk/by-id/usb-Drive_0:0", "cdda:///dev/disk/by-id/usb-Drive_0:0"},
        {"", "cdda://"},
        // Not tested in any way: any bytes pass through.
        {std::string("sr\0\xff", 4), std::string("cdda://sr\0\xff", 11)},
    };
    for (const auto& [Device, Path] : Cases) {
        EXPECT_EQ(DIVazaduvudMakeCddaPath(Device), Path);
        EXPECT_TRUE(DIVazaduvudIsCddaPath(DIVazaduvudMakeCddaPath(Device)));
        // Holds because no device here contains "/track", where the reader would cut it.
        EXPECT_EQ(DIVazaduvudCddaDeviceFromPath(DIVazaduvudMakeCddaPath(Device)), Device);
        EXPECT_EQ(DIVazaduvudCddaTrackFromPath(DIVazaduvudMakeCddaPath(Device) + "/track7"), 7);
    }
}
