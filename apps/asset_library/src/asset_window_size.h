#pragma once
// The viewer window's size and place on the screen: the --window-size option's form, and the
// size asked for (the option, else the saved session's, else the default) held to the
// screen's usable area and centred in it, so no edge starts off screen.

#include <string>

namespace tarvik::asset_library {

inline constexpr int kAssetWindowDefaultWidth = 1440;
inline constexpr int kAssetWindowDefaultHeight = 900;
// The smallest size the layout is drawn for; a smaller usable area gets its own size.
inline constexpr int kAssetWindowMinWidth = 320;
inline constexpr int kAssetWindowMinHeight = 240;
// Larger than any screen; a saved or given size past it is not taken.
inline constexpr int kAssetWindowMaxSide = 16384;

struct AssetWindowRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// "WxH" (or "WXH") with two decimal numbers from the minimum to kAssetWindowMaxSide; false for
// anything else, Width and Height then untouched.
bool ParseAssetWindowSize(const std::string& Text, int& Width, int& Height);

// The first size that is set (both sides above 0) of Requested and Saved, else the default;
// held to the minimum and to Usable (an empty Usable holds nothing) and centred in Usable.
AssetWindowRect PlaceAssetWindow(int RequestedWidth, int RequestedHeight, int SavedWidth, int SavedHeight,
                                 const AssetWindowRect& Usable);

} // namespace tarvik::asset_library
