#pragma once
// WindowProbe: one application window as the desktop opens it, in this process. Headless GL
// (Mesa's surfaceless EGL) with the shell's renderer, a core with a screen of the asked size
// and the desktop's window owner, the build's fonts, runtime paths and HOME in a temporary
// folder, and the registry filled as tarvik_desktop fills it. While a probe lives, every run
// of text drawn is recorded (TTF's draw observer), so a test can audit a frame's layout and
// read its pixels back.
//
//   tarvik_test::WindowProbe Probe(1440, 900);
//   ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
//   GLWindow* Window = Probe.Open("Commander");
//   Probe.Settle();                        // frames until background work has landed
//   const auto Runs = Probe.Draw();        // one full frame; its text runs
//   Probe.SavePng("layout-Commander");     // build/test-artifacts/layout-Commander.png
//
// The desktop's own surfaces are there as tarvik_desktop wires them: the top panel, the
// window menu (Actions().OpenWindowMenu()), the global status bar and the toasts; Send runs a
// frame on input events made by KeyPress, PointerMove and Wheel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "platform/sdl_compat_desktop_events.h"
#include "text_rules.h"

class GLWindow;
class DesktopActions;
class DesktopSession;
class DesktopTarvik;
class ToastStack;
class TopPanel;

namespace tarvik_test {

// One drawn run of text: pixels of the screen, origin top-left (see TTF::DrawnRun).
struct TextRunBox
{
    std::string Text;
    int PixelHeight = 0;
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    float Baseline = 0;
    bool bClipped = false;
    float ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
    // Place in the frame's drawing order, shared with FillBox.
    int Order = 0;
    // Drawn inside an editable field (a text input, an editable text area): its clip may
    // cut it, since the field scrolls its text under the caret.
    bool bEditable = false;
    // The top-level window that drew it, shared with FillBox: its place in the frame's
    // windows, 1 for the bottom one; 0 for what no window drew (the desktop's surfaces). A
    // covering layer a window begins (Rend::BeginCoveringLayer, a modal box over its page)
    // takes the next place, as a window over it would.
    int Window = 0;
    // Glyphs of the run no font has (drawn as the missing-glyph box).
    int MissingGlyphs = 0;
    // How far its ink lies over the visible part of its window's border (pixels of the
    // border's colour around it in the frame read back); 0 when it does not.
    float OverBorderPx = 0;
};

// An opaque filled rectangle of the frame, cut to its clip: what a later fill hides of text
// drawn before it.
struct FillBox
{
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Order = 0;
    int Window = 0;
};

struct PixelRectF
{
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A widget whose text the audit judges by what the widget is: a caption (a button, toggle or
// tab: shown whole), a field (a text input or drop-down: no "…" of its own), a list (a list,
// table, tree or file list: names elided in the middle) or a paragraph (wrapped or multi-line
// text: every character of Texts[0] shows). Texts are what the widget means to show. A control
// a window draws by hand and tells the renderer of (Rend::NoteControl: a caption, a field, an
// editable field or a list) is judged as the widget of its kind.
struct WidgetBox
{
    enum class Kind
    {
        Caption,
        Field,
        List,
        Paragraph,
        // A table column that cuts its texts at their end (Rend::ControlKind::Column): a run
        // that is a start of one of Texts ends in the column's mark, whatever it cuts.
        Column,
    };
    Kind What = Kind::Caption;
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    // The place of the window that holds it, as TextRunBox::Window.
    int Window = 0;
    std::vector<std::string> Texts;
    // A caption wrapped over lines: each line is a part of it.
    bool bWrapped = false;
    // Lines too long for the box end in a mark (a status bar's): a run that is the start of
    // one of Texts followed by the mark is the box's own cut.
    bool bCutsLinesAtEnd = false;
    // The size the theme gives this box's text where it has one of its own (a status bar's);
    // 0 holds it to the theme's smallest text.
    int TextPx = 0;
};

// A window of the frame: its rectangle and the width of the border drawn centred on its edge.
struct WindowFrame
{
    int Window = 0;
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    float BorderPx = 0;
};

// A frame's text runs and opaque fills, in drawing order, with its windows and the widgets
// that hold captions, fields, lists and paragraphs.
struct FrameText
{
    std::vector<TextRunBox> Runs;
    std::vector<FillBox> Fills;
    std::vector<WidgetBox> Widgets;
    std::vector<WindowFrame> Windows;
    // The smallest size the theme draws ordinary text at (Rend::FontSmallerPx at the theme's
    // text and UI scales), in pixels; 0 judges no caption's size.
    int ThemeTextPx = 0;
};

// What is wrong with a frame's text, one line each; empty when nothing is. A run fails when
// its ink overlaps another run's by more than Slack pixels both ways (a copy of the same text
// within 2 px, a drop shadow, is not an overlap), when it reaches past Bounds by more than
// Slack while part of it shows, or when a later opaque fill wider and taller than 3 px covers
// part of it (cut short, or cut below its baseline). Windows are judged each on its own: a
// later window's fill may cover part of a run of one below it (windows stack), and runs of two
// windows overlap only where no fill of the upper window lies between them; a window's
// covering layer is judged as a window over it. The clip in force (a scissor or a
// stencil rectangle) may cut no run either: a text too long for its place is elided before
// it is drawn, so that it ends in "…" (or the toolkit's "..."), and only an editable field's
// scrolled text may run under its clip. Runs wholly outside their clip or wholly under a
// later fill are not seen and not judged.
//
// What shows must also be readable. A caption of a button, toggle or tab is whole: it carries
// no elision mark its widget's text lacks and is no shorter part of it; a field shows no mark
// of its own. A number (a size, time, count or percentage) is never elided (ElisionCutsNumber;
// in a list a mark between digits is a name's middle). A name in a list
// elides in the middle, so a list's run never ends in a mark. A paragraph's runs, read top to
// bottom, hold every character of its text but white space. A run stays off the part of its
// window's border that shows (TextRunBox::OverBorderPx) and does not reach into the box of a
// caption, field or list it is not inside (or out of the one it is inside; an editable field's
// scrolled text reaches as far as its clip shows it). A glyph no font has is a fault. A caption
// or field is drawn no smaller than the theme's text (FrameText::ThemeTextPx): one too long for
// its box is elided, not shrunk.
std::vector<std::string> AuditTextLayout(const FrameText& Frame, const PixelRectF& Bounds, float Slack = 1.0f);
// The problems one to an indented line, for an assertion's message.
std::string ProblemLines(const std::vector<std::string>& Problems);
// Some run of the frame holds Part.
bool TextDrawn(const FrameText& Frame, const std::string& Part);

// Input events for WindowProbe::Send; positions in pixels from the top-left.
sdl_compat::DesktopEvent KeyPress(std::uint32_t KeyCode, std::uint16_t Mods = 0);
sdl_compat::DesktopEvent KeyRelease(std::uint32_t KeyCode, std::uint16_t Mods = 0);
sdl_compat::DesktopEvent PointerMove(int X, int Y);
// A press (bDown) or release of a mouse button (sdl_compat::kMouseButton*).
sdl_compat::DesktopEvent PointerButton(int X, int Y, int Button, bool bDown);
// StepsY above 0 turns the wheel away from the user (up).
sdl_compat::DesktopEvent Wheel(int X, int Y, int StepsY);

class WindowProbe
{
public:
    WindowProbe(int Width, int Height);
    ~WindowProbe();
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    bool Ok() const;
    std::string ErrorText() const;
    int Width() const;
    int Height() const;

    // The names tarvik_desktop registers, in its order.
    static std::vector<std::string> RegisteredNames();
    // The keys that pick Name in a window menu just opened with nothing highlighted (xdotool's
    // " Down ... Return"); empty for a name tarvik_desktop does not register.
    static std::string WindowMenuKeys(const std::string& Name);
    // The centre, in pixels from the top-left, of the first visible, editable text field of
    // the window as it opens on a Width x Height screen (where the desktop puts it too); false
    // when it shows none.
    static bool FirstTextFieldCentre(const std::string& Name, int Width, int Height, int& X, int& Y);
    // The centre of the window's child Key (hidden or not) as it opens there; false when it
    // has no such child or the child no room.
    static bool ChildCentre(const std::string& Name, int Key, int Width, int Height, int& X, int& Y);

    // Opens a registered window as the desktop's session does (made, Init, placed, focused);
    // null for an unknown name.
    GLWindow* Open(const std::string& Name);
    DesktopTarvik& Desktop();
    DesktopSession& Session();
    TopPanel& Panel();
    DesktopActions& Actions();
    ToastStack& Toasts();
    // The probe's temporary home and runtime folder.
    std::string Home() const;
    std::string Runtime() const;

    // Runs desktop frames (background ticks, job callbacks, drawing) for about Milliseconds,
    // letting listings, samplers and decoders deliver.
    void Settle(int Milliseconds = 600);
    // One desktop frame on these events (drawn or not, as the desktop decides).
    void Send(const std::vector<sdl_compat::DesktopEvent>& Events);
    // One frame drawn in full; the text the windows drew and every fill.
    FrameText Draw();
    // The last frame's text of the desktop's own surfaces (top panel, window menu, global
    // status bar, toasts) and every fill.
    FrameText DesktopText() const;
    // The screen's rectangle in pixels.
    PixelRectF ScreenRect() const;
    // The last frame's pixels, rows bottom to top.
    std::vector<RGBA8> Pixels() const;
    // Saves the last frame as build/test-artifacts/<Name>.png; false on failure.
    bool SavePng(const std::string& Name) const;
    // A window's rectangle in pixels, origin top-left.
    PixelRectF WindowRect(const GLWindow& Window) const;

    struct State;

private:
    std::unique_ptr<State> S;
};

} // namespace tarvik_test
