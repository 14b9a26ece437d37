#pragma once
// The SDL boundary. The programs are written against SDL3's behaviour and values; Debian 12
// ships SDL2, so this layer is the one place that knows which SDL is underneath. Keycodes,
// key names and event numbers that reach stored files or tests are defined here in their
// SDL3 form, so files stay valid when the layer moves to SDL3.

#include <string>

struct SDL_Window;
typedef void* SDL_GLContext;

namespace sdl_compat {

// Starts SDL's video subsystem (and events). False with a reason when no video driver
// can start, e.g. without a display.
bool InitVideo(std::string* Error = nullptr);
void ShutdownVideo();

// The message of SDL's last error, empty when none.
std::string LastError();

// Hands the address to the desktop's URL handler; false (LastError says why) when it cannot.
bool SDL_OpenURL(const std::string& Url);

struct GLWindowSpec
{
    const char* Title = "Tarvik";
    int Width = 1280;
    int Height = 720;
    int GLMajor = 3;
    int GLMinor = 3;
    bool Resizable = true;
    bool Hidden = false;
};

// A window with a current core-profile OpenGL context of the asked version.
struct GLWindow
{
    SDL_Window* Window = nullptr;
    SDL_GLContext Context = nullptr;

    explicit operator bool() const { return Window != nullptr && Context != nullptr; }
};

// Creates the window and makes its context current. On failure nothing is left open and
// Error says why.
GLWindow CreateGLWindow(const GLWindowSpec& Spec, std::string* Error = nullptr);
void DestroyGLWindow(GLWindow& Window);

// Size of the drawable in pixels (differs from the window size on scaled displays).
void GetDrawableSize(const GLWindow& Window, int& Width, int& Height);
void SwapWindow(const GLWindow& Window);

// The name of the video driver in use ("x11", "wayland", ...), empty before InitVideo.
std::string VideoDriverName();

// SDL's lookup of an OpenGL entry point by name; null when unknown or before InitVideo.
void* GLGetProcAddress(const char* Name);

} // namespace sdl_compat
