#pragma once
// Window, OpenGL context and input-state calls for programs that drive SDL themselves (the
// asset library opens its window either for its own EGL context or for an SDL one). SDL3
// names what SDL2 lacks or calls otherwise: hints at override priority, a window without
// OpenGL, the X11 handles of a window (SDL2's window-manager info), text input per window
// and the size in pixels.

#include <cstdint>
#include <string>

struct SDL_Window;
typedef void* SDL_GLContext;

namespace sdl_compat {

// Hints by their SDL3 names ("SDL_VIDEO_FORCE_EGL" is SDL2's "SDL_VIDEO_X11_FORCE_EGL").
// At override priority; false when SDL refused it.
bool SetHintOverride(const char* Name, const char* Value);
// At default priority: an environment variable of the same name still wins.
bool SetHintDefault(const char* Name, const char* Value);

// Video and events started (SDL_InitSubSystem); false with SDL's own error in LastError().
bool InitVideoAndEvents();
bool VideoInitialized();
// SDL_Quit: every subsystem, and the hints set so far.
void QuitAll();

// Attributes of the next OpenGL context: Major.Minor core, double buffered, 24-bit depth,
// sRGB-capable.
void SetCoreGLAttributes(int Major, int Minor);

// A resizable, high-pixel-density window, centred; with OpenGL it can take an SDL context.
// Null with SDL's error in LastError().
SDL_Window* CreateAppWindow(const char* Title, int Width, int Height, bool OpenGL);
// The same with its top-left corner at X, Y (desktop coordinates).
SDL_Window* CreateAppWindowAt(const char* Title, int X, int Y, int Width, int Height, bool OpenGL);
void DestroyAppWindow(SDL_Window* Window);

// The X11 display (a Display*) and window id behind an SDL window; false when the window is
// not an X11 one.
bool GetX11WindowHandles(SDL_Window* Window, void*& Display, unsigned long& XWindow);

SDL_GLContext CreateGLContext(SDL_Window* Window);
bool MakeGLCurrent(SDL_Window* Window, SDL_GLContext Context);
void DeleteGLContext(SDL_GLContext Context);
void SwapGLWindow(SDL_Window* Window);
bool SetGLSwapInterval(int Interval);

void GetWindowSizeInPixels(SDL_Window* Window, int& Width, int& Height);
void GetWindowSize(SDL_Window* Window, int& Width, int& Height);

// SDL2 has one text-input state for the program; the window is accepted for SDL3's form.
void StartTextInput(SDL_Window* Window);
void StopTextInput(SDL_Window* Window);

// Mouse capture (pointer events keep coming while a button is held outside the window);
// false when SDL refused.
bool CaptureMouse(bool Enabled);

// Milliseconds since SDL started.
std::uint64_t GetTicks();

// The system's pointer shapes.
enum class SystemCursor
{
    Arrow,
    ResizeNWSE, // the top-left and bottom-right corners
    ResizeNESW, // the top-right and bottom-left corners
    ResizeWE,
    ResizeNS,
    Move,
    Hand,
};
// Shows the shape; each is made once and kept for the run. Without a video subsystem nothing
// changes, and the next call tries again.
void ShowSystemCursor(SystemCursor Cursor);

} // namespace sdl_compat
