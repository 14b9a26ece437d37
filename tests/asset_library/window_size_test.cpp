// The viewer window's size and place: the --window-size form and the size held to the
// screen's usable area, centred in it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset_window_size.h"

namespace {

using namespace tarvik::asset_library;

// Runs two table tests over the functions that decide the viewer window's size.
// ParseAssetWindowSize turns text into a width and a height, taking 320x240 up to 16384x16384 and
// refusing signs, spaces and trailing characters. PlaceAssetWindow picks the requested size, else
// the saved one, else 1440 x 900, then fits and centres it in the usable area.
TEST(window_size, OptionForm)
{
    const struct
    {
        const char* Text;
        bool bOk;
        int W, H;
    } Cases[] = {
        {"1280x800", true, 1280, 800},  {"320X240", true, 320, 240},      {"16384x16384", true, 16384, 16384},
        {"319x240", false, 0, 0},       {"320x239", false, 0, 0},         {"16385x800", false, 0, 0},
        {"1280", false, 0, 0},          {"x800", false, 0, 0},            {"1280x", false, 0, 0},
        {"+1280x800", false, 0, 0},     {"1280x-800", false, 0, 0},       {" 1280x800", false, 0, 0},
        {"1280x800 ", false, 0, 0},     {"1280x800x2", false, 0, 0},      {"0001280x800", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& C : Cases) {
        // No accepted size is -1, so a refused text that still wrote an output would show: "1280x"
        // must leave W at -1, not 1280.
        int W = -1, H = -1;
        EXPECT_EQ(ParseAssetWindowSize(C.Text, W, H), C.bOk) << C.Text;
        EXPECT_EQ(W, C.bOk ? C.W : -1) << C.Text;
        EXPECT_EQ(H, C.bOk ? C.H : -1) << C.Text;
    }
}

TEST(window_size, HeldToTheUsableAreaAndCentred)
{
    // Panel and Offset do not start at the origin, so their rows catch a placement that forgets
    // it: y is 28 + (1024 - 900) / 2 = 90 under the panel.
    const AssetWindowRect Laptop{0, 0, 1280, 800}, Panel{0, 28, 1920, 1024}, Offset{1920, 0, 1280, 1024};
    const struct
    {
        const char* What;
        // Zero means not given. A saved 1000 x 0 is dropped as a pair, and the default is then
        // held to 1280 x 800.
        int RequestedW, RequestedH, SavedW, SavedH;
        AssetWindowRect Usable, Expected;
    } Cases[] = {
        {"default on a small screen", 0, 0, 0, 0, Laptop, {0, 0, 1280, 800}},
        {"default below a panel", 0, 0, 0, 0, Panel, {240, 90, 1440, 900}},
        {"saved size", 0, 0, 1000, 700, Laptop, {140, 50, 1000, 700}},
        {"saved size too large", 0, 0, 3000, 2000, Laptop, {0, 0, 1280, 800}},
        {"option before the saved size", 800, 600, 1000, 700, Laptop, {240, 100, 800, 600}},
        {"half a saved size is none", 0, 0, 1000, 0, Laptop, {0, 0, 1280, 800}},
        {"saved size below the minimum", 0, 0, 100, 50, Laptop, {480, 280, 320, 240}},
        {"second display", 0, 0, 0, 0, Offset, {1920, 62, 1280, 900}},
        {"no usable area known", 0, 0, 0, 0, {}, {0, 0, 1440, 900}},
    };
    for (const auto& C : Cases) {
        const AssetWindowRect R = PlaceAssetWindow(C.RequestedW, C.RequestedH, C.SavedW, C.SavedH, C.Usable);
        EXPECT_EQ(R.x, C.Expected.x) << C.What;
        EXPECT_EQ(R.y, C.Expected.y) << C.What;
        EXPECT_EQ(R.width, C.Expected.width) << C.What;
        EXPECT_EQ(R.height, C.Expected.height) << C.What;
    }
}

} // namespace
