#include "widgets/glsvg.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "widgets/glsvg_internal.h"

namespace {

// The whole file as raw bytes; empty when it cannot be opened. Only regular files are read:
// a FIFO or device named as the drawing would stall the frame that loads it.
std::string ReadTextFile(const std::string& Path)
{
    struct stat Info;
    if (Path.empty() || ::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return {};
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return {};
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

} // namespace

GLSVG::GLSVG() = default;

GLSVG::GLSVG(unsigned long InChildWindowID) : GLChildWindow(InChildWindowID) {}

bool GLSVG::Init()
{
    if (!GLChildWindow::Init())
        return false;
    bResizable = false;
    bDraggable = false;
    bActive = true;
    bVisible = true;
    MinWidthPx = 180.0;
    MinHeightPx = 180.0;
    return true;
}

bool GLSVG::SetSVGPath(const std::string& Path)
{
    if (&Path != &SVGPath)
        SVGPath = Path;
    ClearGeometry();
    return true;
}

void GLSVG::ClearGeometry()
{
    Shapes.clear();
    bLoaded = false;
    ViewX = ViewY = 0.0;
    ViewW = ViewH = 1.0;
}

bool GLSVG::Load()
{
    if (bLoaded)
        return true;
    const std::string Text = ReadTextFile(SVGPath);
    if (Text.empty())
        return false;
    return GLSVGInternal::LoadDocument(*this, Text);
}
