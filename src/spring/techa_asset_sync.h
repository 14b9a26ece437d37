#pragma once
// Where the local mirror of the TechA game's assets lives. The mirror itself is made by the
// asset sync; readers only need its root.

#include <string>

class TechAAssetSync
{
public:
    // $HOME/.local/share/tarvik/TechA when HOME is set and not empty, else <runtime dir>/TechA.
    static std::string DefaultCachePath();
};
