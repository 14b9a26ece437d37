// Reads back a 6-byte property with XGetWindowProperty, as the clipboard reader does, and frees
// the reply with XFree ("free") or drops it ("drop"). Under the leak checker with the tree's
// suppressions the dropped reply must be reported: a rule naming all of libX11 would hide it.
#include <cstdio>
#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The reply's only pointer lives in this frame, which the caller's next call writes over.
__attribute__((noinline)) bool ReadProperty(Display* Connection, Window Target, Atom Property, bool bFree)
{
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(Connection, Target, Property, 0, 64, False, AnyPropertyType, &Type, &Format, &Count,
                           &After, &Data) != Success ||
        !Data)
        return false;
    std::printf("read %lu bytes: %.*s\n", Count, static_cast<int>(Count), reinterpret_cast<const char*>(Data));
    // The leak checker ends the program without flushing what is buffered.
    std::fflush(stdout);
    if (bFree)
        XFree(Data);
    Data = nullptr;
    return Count == 6;
}

__attribute__((noinline)) void ScrubStack()
{
    volatile unsigned char Scratch[16384];
    for (unsigned char& Byte : const_cast<unsigned char(&)[16384]>(Scratch))
        Byte = 0;
}

} // namespace

int main(int Count, char** Arguments)
{
    const bool bFree = Count > 1 && std::string(Arguments[1]) == "free";
    Display* Connection = XOpenDisplay(nullptr);
    if (!Connection) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const Window Target = XCreateSimpleWindow(Connection, DefaultRootWindow(Connection), 0, 0, 1, 1, 0, 0, 0);
    const Atom Property = XInternAtom(Connection, "TARVIK_LEAK_PROBE", False);
    const unsigned char Text[] = "tarvik";
    XChangeProperty(Connection, Target, Property, XA_STRING, 8, PropModeReplace, Text, 6);
    XSync(Connection, False);
    const bool bRead = ReadProperty(Connection, Target, Property, bFree);
    ScrubStack();
    XDestroyWindow(Connection, Target);
    XCloseDisplay(Connection);
    return bRead ? 0 : 3;
}
