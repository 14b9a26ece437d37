/*
 * Loads the drawing's file on demand and remembers failures. Load passes the file's text to
 * GLSVGInternal::LoadDocument, which fills in the shapes, view box and bLoaded. SetSVGPath and
 * ClearGeometry return the widget to the unloaded state.
 */
#include "widgets/glsvg.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "widgets/glsvg_internal.h"

namespace {

std::atomic<std::size_t> gFileReads{0};

// The whole file as raw bytes; empty when it cannot be opened. Only regular files are read:
// a FIFO or device named as the drawing would stall the frame that loads it.
std::string ReadTextFile(const std::string& Path)
{
    // Counted before the checks, so refused files count too; relaxed order is enough for a counter
    // that guards no other data.
    gFileReads.fetch_add(1, std::memory_order_relaxed);
    struct stat Info;
    if (Path.empty() || ::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return {};
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return {};
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

} // namespace

std::size_t GLSVGInternal::FileReads()
{
    return gFileReads.load(std::memory_order_relaxed);
}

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
    // Lets the next Load try again even if the file has not changed.
    bHaveFailedStamp = false;
    ViewX = ViewY = 0.0;
    ViewW = ViewH = 1.0;
}

bool GLSVG::Load()
{
    if (bLoaded)
        return true;
    // Taken before the read: if the file is rewritten meanwhile, the stored stamp is the older one
    // and the next call tries again.
    const FileStamp Now = StampOf(SVGPath);
    if (bHaveFailedStamp && Now == FailedStamp)
        return false;
    const std::string Text = ReadTextFile(SVGPath);
    if (!Text.empty() && GLSVGInternal::LoadDocument(*this, Text))
        return true;
    FailedStamp = Now;
    bHaveFailedStamp = true;
    return false;
}

GLSVG::FileStamp GLSVG::StampOf(const std::string& Path)
{
    FileStamp Stamp;
    struct stat Info;
    // Missing files all give the same default stamp, so an absent file is not tried again until it
    // appears.
    if (Path.empty() || ::stat(Path.c_str(), &Info) != 0)
        return Stamp;
    Stamp.bExists = true;
    Stamp.Size = static_cast<long long>(Info.st_size);
    Stamp.ModifiedNs = static_cast<long long>(Info.st_mtim.tv_sec) * 1000000000LL + Info.st_mtim.tv_nsec;
    Stamp.Inode = static_cast<unsigned long long>(Info.st_ino);
    return Stamp;
}
