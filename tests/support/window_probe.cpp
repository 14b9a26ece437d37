#include "window_probe.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "build_paths.h"
#include "test_home.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/mouse.h"
#include "desktop_windows.h"
#include "png_file.h"
#include "services/app_paths.h"
#include "services/input_actions.h"
#include "shell/desktop_actions.h"
#include "shell/desktop_session.h"
#include "shell/desktop_surfaces.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "shell/toast_stack.h"
#include "shell/top_panel.h"
#include "shell/window_registry.h"
#include "temp_dir.h"
#include "text/ttf.h"
#include "ui/glpanel.h"
#include "ui/glwindow.h"
#include "widgets/gltext.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"

namespace tarvik_test {

namespace fs = std::filesystem;

namespace {

const char* const kFonts[] = {
    "JetBrainsMono-Medium.ttf", "NotoSansMono-Regular.ttf", "NotoSansSymbols-Regular.ttf",
    "NotoSansCJK-Regular.ttc", "NotoColorEmoji.ttf",
};

float Overlap(float A1, float A2, float B1, float B2)
{
    return std::min(A2, B2) - std::max(A1, B1);
}

std::string Describe(const TextRunBox& Run)
{
    std::ostringstream Out;
    Out << '"' << Run.Text << "\" [" << Run.Left << ", " << Run.Top << " .. " << Run.Right << ", " << Run.Bottom
        << "]";
    return Out.str();
}

// How far Run reaches past the rectangle on its worst side; negative when inside.
float Reach(const TextRunBox& Run, float L, float T, float R, float B)
{
    return std::max({L - Run.Left, T - Run.Top, Run.Right - R, Run.Bottom - B});
}

// Runs of two windows where the upper window's own fill, drawn after the lower run and before
// the upper one, lies over both: the lower run is hidden there.
bool BehindLaterWindow(const FrameText& Frame, const TextRunBox& A, const TextRunBox& B)
{
    if (A.Window == B.Window)
        return false;
    const TextRunBox& Lower = A.Order < B.Order ? A : B;
    const TextRunBox& Upper = A.Order < B.Order ? B : A;
    const float L = std::max(A.Left, B.Left), T = std::max(A.Top, B.Top);
    const float R = std::min(A.Right, B.Right), Bt = std::min(A.Bottom, B.Bottom);
    return std::any_of(Frame.Fills.begin(), Frame.Fills.end(), [&](const FillBox& Fill) {
        return Fill.Window == Upper.Window && Fill.Order > Lower.Order && Fill.Order < Upper.Order &&
               Fill.Left <= L && Fill.Right >= R && Fill.Top <= T && Fill.Bottom >= Bt;
    });
}

} // namespace

bool EndsInElisionMark(const std::string& Text)
{
    const auto EndsWith = [&Text](const char* Mark) {
        const size_t N = std::char_traits<char>::length(Mark);
        return Text.size() >= N && Text.compare(Text.size() - N, N, Mark) == 0;
    };
    return EndsWith("\xE2\x80\xA6") || EndsWith("...");
}

std::vector<std::string> AuditTextLayout(const FrameText& Frame, const PixelRectF& Bounds, float Slack)
{
    std::vector<std::string> Problems;
    std::vector<const TextRunBox*> Seen;
    for (const TextRunBox& Run : Frame.Runs) {
        bool bHiddenByFill = false;
        const FillBox* Cut = nullptr;
        for (const FillBox& Fill : Frame.Fills) {
            if (Fill.Order < Run.Order || Fill.Right - Fill.Left <= 3.0f || Fill.Bottom - Fill.Top <= 3.0f)
                continue;
            const float Across = Overlap(Run.Left, Run.Right, Fill.Left, Fill.Right);
            const float Down = Overlap(Run.Top, Run.Bottom, Fill.Top, Fill.Bottom);
            if (Across <= Slack || Down <= Slack)
                continue;
            if (Fill.Left <= Run.Left + Slack && Fill.Right >= Run.Right - Slack && Fill.Top <= Run.Top + Slack &&
                Fill.Bottom >= Run.Bottom - Slack) {
                bHiddenByFill = true;
                break;
            }
            // Another window's fill over part of the run is that window lying in front.
            if (!Cut && Fill.Window == Run.Window)
                Cut = &Fill;
        }
        if (bHiddenByFill)
            continue;
        if (Cut) {
            std::ostringstream Out;
            Out << Describe(Run) << " is partly covered by a later fill [" << Cut->Left << ", " << Cut->Top << " .. "
                << Cut->Right << ", " << Cut->Bottom << "]";
            if (Cut->Top > Run.Top && Cut->Top < Run.Bottom - Slack && Run.Baseline <= Cut->Top + Slack)
                Out << " (below its baseline)";
            Problems.push_back(Out.str());
        }
        if (Run.bClipped) {
            const bool bHidden = Overlap(Run.Left, Run.Right, Run.ClipLeft, Run.ClipRight) <= 0.0f ||
                                 Overlap(Run.Top, Run.Bottom, Run.ClipTop, Run.ClipBottom) <= 0.0f;
            if (bHidden)
                continue;
            const float Across = std::max(Run.ClipLeft - Run.Left, Run.Right - Run.ClipRight);
            const float Down = std::max(Run.ClipTop - Run.Top, Run.Bottom - Run.ClipBottom);
            // An editable field scrolls its text sideways under its clip.
            const float Past = Run.bEditable ? Down : std::max(Across, Down);
            if (Past > Slack) {
                std::ostringstream Out;
                Out << Describe(Run) << " is cut by its clip [" << Run.ClipLeft << ", " << Run.ClipTop << " .. "
                    << Run.ClipRight << ", " << Run.ClipBottom << "] by " << Past << " px";
                if (Run.Bottom - Run.ClipBottom > Slack && Run.Baseline <= Run.ClipBottom + Slack)
                    Out << " (below its baseline)";
                if (Across > Slack && !Run.bEditable)
                    Out << (EndsInElisionMark(Run.Text) ? " (its \"\xE2\x80\xA6\" is cut off)"
                                                        : " with no \"\xE2\x80\xA6\"");
                Problems.push_back(Out.str());
            }
        }
        const float Outside = Reach(Run, Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
        if (Outside > Slack) {
            std::ostringstream Out;
            Out << Describe(Run) << " reaches " << Outside << " px past its window [" << Bounds.Left << ", "
                << Bounds.Top << " .. " << Bounds.Right << ", " << Bounds.Bottom << "]";
            Problems.push_back(Out.str());
        }
        Seen.push_back(&Run);
    }
    // Top to bottom, so each run is compared only with those that start above its bottom.
    std::stable_sort(Seen.begin(), Seen.end(), [](const TextRunBox* A, const TextRunBox* B) { return A->Top < B->Top; });
    for (size_t A = 0; A < Seen.size(); ++A) {
        for (size_t B = A + 1; B < Seen.size() && Seen[B]->Top < Seen[A]->Bottom; ++B) {
            const TextRunBox& One = *Seen[A];
            const TextRunBox& Two = *Seen[B];
            const float Across = Overlap(One.Left, One.Right, Two.Left, Two.Right);
            const float Down = Overlap(One.Top, One.Bottom, Two.Top, Two.Bottom);
            if (Across <= Slack || Down <= Slack)
                continue;
            const bool bShadow = One.Text == Two.Text && std::abs(One.Left - Two.Left) <= 2.0f &&
                                 std::abs(One.Top - Two.Top) <= 2.0f;
            if (bShadow || BehindLaterWindow(Frame, One, Two))
                continue;
            Problems.push_back(Describe(Two) + " overlaps " + Describe(One));
        }
    }
    return Problems;
}

namespace {

// The shell's renderer, telling the probe of every opaque fill.
class ProbeRend : public GLRend
{
public:
    bool drawRect(float X1, float YTop, float X2, float YBottom, const GLColor& Color) override
    {
        if (Frame && Color.Alpha >= 0.99f)
            Note(X1, YTop, X2, YBottom);
        return GLRend::drawRect(X1, YTop, X2, YBottom, Color);
    }
    // Thick straight lines are bars too (borders, separators).
    bool drawLine(float X1, float Y1, float X2, float Y2, const GLColor& Color, float Width) override
    {
        if (Frame && Color.Alpha >= 0.99f && Width > 3.0f)
            NoteBar(X1, Y1, X2, Y2, Width);
        return GLRend::drawLine(X1, Y1, X2, Y2, Color, Width);
    }

    // The stencil rectangle is a clip too (the toolkit's StencilClip): text sees the
    // scissor and the stencil together. Its own rectangle is drawn unseen, no fill.
    void DefineStencil(float X1, float Y1, float X2, float Y2) override
    {
        FrameText* Watching = Frame;
        Frame = nullptr;
        GLRend::DefineStencil(X1, Y1, X2, Y2);
        Frame = Watching;
        Stencil[0] = std::min(X1, X2), Stencil[1] = std::max(Y1, Y2);
        Stencil[2] = std::max(X1, X2), Stencil[3] = std::min(Y1, Y2);
        bStencil = true;
    }
    bool CurrentScissor(float& X1, float& YTop, float& X2, float& YBottom) const override
    {
        const bool bScissor = GLRend::CurrentScissor(X1, YTop, X2, YBottom);
        if (!Frame || !bStencil || glIsEnabled(GL_STENCIL_TEST) != GL_TRUE)
            return bScissor;
        if (!bScissor) {
            X1 = Stencil[0], YTop = Stencil[1], X2 = Stencil[2], YBottom = Stencil[3];
            return true;
        }
        X1 = std::max(X1, Stencil[0]), YTop = std::min(YTop, Stencil[1]);
        X2 = std::min(X2, Stencil[2]), YBottom = std::max(YBottom, Stencil[3]);
        return true;
    }

    // A covering layer counts as a window of its own; outside the windows there is none.
    void BeginCoveringLayer() override
    {
        if (Frame && Window && *Window > 0)
            ++*Window;
    }

    FrameText* Frame = nullptr;
    int* Order = nullptr;
    int* Window = nullptr;

private:
    float Stencil[4] = {};
    bool bStencil = false;

    void NoteBar(float X1, float Y1, float X2, float Y2, float Width)
    {
        if (!p || !p->pCoreSDL || !(X1 == X2 || Y1 == Y2))
            return;
        const float HalfX = Width / float(p->pCoreSDL->Width), HalfY = Width / float(p->pCoreSDL->Height);
        Note(std::min(X1, X2) - HalfX, std::max(Y1, Y2) + HalfY, std::max(X1, X2) + HalfX, std::min(Y1, Y2) - HalfY);
    }

    void Note(float X1, float YTop, float X2, float YBottom)
    {
        if (!p || !p->pCoreSDL)
            return;
        float CX1 = -1, CTop = 1, CX2 = 1, CBottom = -1;
        CurrentScissor(CX1, CTop, CX2, CBottom);
        const float L = std::max(std::min(X1, X2), CX1), R = std::min(std::max(X1, X2), CX2);
        const float T = std::min(std::max(YTop, YBottom), CTop), B = std::max(std::min(YTop, YBottom), CBottom);
        const float W = float(p->pCoreSDL->Width), H = float(p->pCoreSDL->Height);
        if (R > L && T > B)
            Frame->Fills.push_back(
                FillBox{(L + 1) * 0.5f * W, (1 - T) * 0.5f * H, (R + 1) * 0.5f * W, (1 - B) * 0.5f * H, (*Order)++,
                        Window ? *Window : 0});
    }
};

} // namespace

std::string ProblemLines(const std::vector<std::string>& Problems)
{
    std::string Out;
    for (const std::string& Problem : Problems)
        Out += "\n  " + Problem;
    return Out;
}

struct WindowProbe::State
{
    State(int W, int H) : GL(3, 3, W, H) {}

    HeadlessGL GL;
    TempDir Folder{"tarvik-probe"};
    std::unique_ptr<ScopedEnv> HomeEnv;
    std::unique_ptr<ScopedEnv> ConfigEnv;
    std::unique_ptr<ScopedEnv> DataEnv;
    CoreSDL Screen;
    Mouse Pointer;
    ProbeRend Renderer;
    DesktopTarvik App;
    JobSystem Jobs;
    Core Root;
    Core* Previous = nullptr;
    WindowRegistry Registry;
    std::unique_ptr<DesktopSession> Session;
    std::unique_ptr<TopPanel> Panel;
    ToastStack Toasts;
    std::unique_ptr<DesktopActions> Actions;
    FrameText Frame;
    // Runs drawn by the desktop's surfaces after the windows.
    FrameText Desktop;
    bool bDrawingDesktop = false;
    int Order = 0;
    // The window being drawn: 1 for the bottom one, 0 outside the windows.
    int Window = 0;
    std::vector<RGBA8> LastFrame;
    std::string Error;
    bool bReady = false;
};

namespace {

void RecordRun(void* User, const TTF::DrawnRun& Run)
{
    auto* S = static_cast<WindowProbe::State*>(User);
    if (!S->Renderer.Frame)
        return;
    TextRunBox Box;
    Box.Text = Run.Text ? Run.Text : "";
    Box.PixelHeight = Run.PixelHeight;
    Box.Left = Run.Left, Box.Top = Run.Top, Box.Right = Run.Right, Box.Bottom = Run.Bottom;
    Box.Baseline = Run.Baseline;
    Box.bClipped = Run.bClipped;
    Box.ClipLeft = Run.ClipLeft, Box.ClipTop = Run.ClipTop, Box.ClipRight = Run.ClipRight,
    Box.ClipBottom = Run.ClipBottom;
    Box.Order = S->Order++;
    Box.Window = S->Window;
    (S->bDrawingDesktop ? S->Desktop : S->Frame).Runs.push_back(std::move(Box));
}

} // namespace

WindowProbe::WindowProbe(int Width, int Height) : S(std::make_unique<State>(Width, Height))
{
    if (!S->GL.Ok()) {
        S->Error = S->GL.ErrorText();
        return;
    }
    const fs::path Root = S->Folder.Path();
    fs::create_directories(Root / "assets");
    fs::create_directories(Root / "home");
    for (const char* Font : kFonts)
        fs::create_symlink(fs::path(BuildPath("assets")) / Font, Root / "assets" / Font);
    PrepareTestHome(Root / "home");
    S->HomeEnv = std::make_unique<ScopedEnv>("HOME", (Root / "home").string());
    S->ConfigEnv = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (Root / "home/.config").string());
    S->DataEnv = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (Root / "home/.local/share").string());
    AppPaths::SetDefaultRoots(Root.string(), (Root / "assets").string(), (Root / "runtime").string());

    S->Screen.Width = Width;
    S->Screen.Height = Height;
    // The pointer rests off the screen: nothing shows its hover look or tooltip.
    S->Pointer.X = S->Pointer.PrevX = unsigned(Width + 50);
    S->Pointer.Y = S->Pointer.PrevY = unsigned(Height + 50);
    S->Pointer.X3D = 1.1, S->Pointer.Y3D = -1.1;
    S->Root.pCoreSDL = &S->Screen;
    S->Root.pMouse = &S->Pointer;
    S->Root.pRend = &S->Renderer;
    S->Root.pTarvik = &S->App;
    S->Root.pJobSystem = &S->Jobs;
    S->Previous = p;
    p = &S->Root;
    S->GL.Bind();
    if (!S->Renderer.Init(&S->Error))
        return;
    S->Jobs.Start();
    Input::Init(AppPaths::KeybindingsFile());
    S->App.SetViewScreens({Tarvik::ViewScreenRect{0, 0, Width, Height}}, 0);
    RegisterDesktopWindows(S->Registry, [this](std::uint64_t Id) { S->App.DestroyWindow(Id); });
    S->Session = std::make_unique<DesktopSession>(S->App, S->Registry);
    S->Panel = std::make_unique<TopPanel>(*S->Session, S->Registry);
    S->Actions = std::make_unique<DesktopActions>(S->App, *S->Session, S->Registry);
    S->App.OnInputBeginFrame = [this] { S->Actions->BeginFrame(); };
    InstallDesktopSurfaces(S->App, *S->Panel, S->Toasts, *S->Actions);
    S->App.OnRenderWindow = [this](std::uint64_t) { ++S->Window; };
    S->App.OnRenderAfterWindows = [this, Surfaces = S->App.OnRenderAfterWindows] {
        S->Window = 0;
        S->bDrawingDesktop = true;
        Surfaces();
        S->bDrawingDesktop = false;
    };
    TTF::SetDrawObserver(&RecordRun, S.get());
    S->bReady = true;
}

WindowProbe::~WindowProbe()
{
    TTF::SetDrawObserver(nullptr, nullptr);
    if (S->bReady) {
        S->Jobs.Stop();
        S->Jobs.RunMainThreadCallbacks();
    }
    S->App.DestroyAllWindows();
    S->App.OnRenderAfterWindows = nullptr;
    S->App.OnRenderWindow = nullptr;
    S->App.OnPointerBeforeWindows = nullptr;
    S->App.OnInputBeginFrame = nullptr;
    S->Actions.reset();
    S->Panel.reset();
    S->Session.reset();
    S->Renderer.Destroy();
    if (S->bReady)
        Input::Shutdown();
    p = S->Previous;
    AppPaths::SetDefaultRoots("", "", "");
}

bool WindowProbe::Ok() const
{
    return S->bReady;
}

std::string WindowProbe::ErrorText() const
{
    return S->Error;
}

int WindowProbe::Width() const
{
    return S->Screen.Width;
}

int WindowProbe::Height() const
{
    return S->Screen.Height;
}

bool WindowProbe::FirstTextFieldCentre(const std::string& Name, int Width, int Height, int& X, int& Y)
{
    WindowProbe Probe(Width, Height);
    GLWindow* Window = Probe.Ok() ? Probe.Open(Name) : nullptr;
    if (!Window)
        return false;
    Probe.Settle(300);
    Probe.Draw();
    const GLChildWindow* Field = nullptr;
    std::function<void(GLChildWindow*)> Visit = [&](GLChildWindow* Child) {
        if (Field || !Child || !Child->bVisible || !Child->bActive)
            return;
        const auto* Input = dynamic_cast<const GLTextInput*>(Child);
        const auto* Area = dynamic_cast<const GLTextArea*>(Child);
        if ((Input && !Input->bReadOnly) || (Area && !Area->bReadOnly)) {
            if (Child->LX2 > Child->LX1 && Child->LY1 > Child->LY2)
                Field = Child;
            return;
        }
        if (auto* Panel = dynamic_cast<GLPanel*>(Child))
            Panel->ForEachChild([&](int, GLChildWindow* Inner) { Visit(Inner); });
    };
    for (auto& [Key, Child] : Window->GLChildWindowMap)
        Visit(Child.get());
    if (!Field)
        return false;
    X = int(std::lround(((Field->LX1 + Field->LX2) * 0.5 + 1.0) * 0.5 * Width));
    Y = int(std::lround((1.0 - (Field->LY1 + Field->LY2) * 0.5) * 0.5 * Height));
    return true;
}

bool WindowProbe::ChildCentre(const std::string& Name, int Key, int Width, int Height, int& X, int& Y)
{
    WindowProbe Probe(Width, Height);
    GLWindow* Window = Probe.Ok() ? Probe.Open(Name) : nullptr;
    const GLChildWindow* Child = Window ? Window->GetChild(Key) : nullptr;
    if (!Child)
        return false;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    Window->GetChildRectScaling(Child, X1, Y1, X2, Y2);
    if (!(X2 > X1 && Y1 > Y2))
        return false;
    X = int(std::lround(((X1 + X2) * 0.5 + 1.0) * 0.5 * Width));
    Y = int(std::lround((1.0 - (Y1 + Y2) * 0.5) * 0.5 * Height));
    return true;
}

std::vector<std::string> WindowProbe::RegisteredNames()
{
    WindowRegistry Registry;
    RegisterDesktopWindows(Registry, {});
    return Registry.Names();
}

GLWindow* WindowProbe::Open(const std::string& Name)
{
    return S->Session->Open(Name);
}

DesktopTarvik& WindowProbe::Desktop()
{
    return S->App;
}

DesktopSession& WindowProbe::Session()
{
    return *S->Session;
}

TopPanel& WindowProbe::Panel()
{
    return *S->Panel;
}

DesktopActions& WindowProbe::Actions()
{
    return *S->Actions;
}

ToastStack& WindowProbe::Toasts()
{
    return S->Toasts;
}

std::string WindowProbe::Home() const
{
    return (fs::path(S->Folder.Path()) / "home").string();
}

std::string WindowProbe::Runtime() const
{
    return (fs::path(S->Folder.Path()) / "runtime").string();
}

void WindowProbe::Settle(int Milliseconds)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    while (std::chrono::steady_clock::now() < End) {
        S->Renderer.invalidateFullFrame(RenderDamageReason::FullInvalidate);
        S->App.Frame({});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void WindowProbe::Send(const std::vector<sdl_compat::DesktopEvent>& Events)
{
    S->GL.Bind();
    S->App.Frame(Events);
}

namespace {

// Editable fields of every window, pixel rectangles.
void CollectEditable(const GLChildWindow* Child, float W, float H, std::vector<PixelRectF>& Out)
{
    if (!Child || !Child->bVisible)
        return;
    bool bEditable = false;
    if (const auto* Input = dynamic_cast<const GLTextInput*>(Child))
        bEditable = !Input->bReadOnly;
    else if (const auto* Area = dynamic_cast<const GLTextArea*>(Child))
        bEditable = !Area->bReadOnly;
    else if (const auto* Text = dynamic_cast<const GLText*>(Child))
        bEditable = Text->bEditable;
    if (bEditable)
        Out.push_back(PixelRectF{float((std::min(Child->LX1, Child->LX2) + 1.0) * 0.5 * W),
                                 float((1.0 - std::max(Child->LY1, Child->LY2)) * 0.5 * H),
                                 float((std::max(Child->LX1, Child->LX2) + 1.0) * 0.5 * W),
                                 float((1.0 - std::min(Child->LY1, Child->LY2)) * 0.5 * H)});
    Child->ForEachDirectChild([&](const GLChildWindow* Inner) { CollectEditable(Inner, W, H, Out); });
}

} // namespace

FrameText WindowProbe::Draw()
{
    S->Frame = {};
    S->Desktop = {};
    S->Order = 0;
    S->Window = 0;
    S->Renderer.Frame = &S->Frame;
    S->Renderer.Order = &S->Order;
    S->Renderer.Window = &S->Window;
    S->GL.Bind();
    S->Renderer.invalidateFullFrame(RenderDamageReason::FullInvalidate);
    S->App.Frame({});
    glFinish();
    S->LastFrame = S->GL.ReadAll();
    S->Renderer.Frame = nullptr;
    std::vector<PixelRectF> Fields;
    const float W = float(S->Screen.Width), H = float(S->Screen.Height);
    for (std::uint64_t Id : S->App.GetWindowIds())
        if (const GLWindow* Window = S->App.GetWindow(Id))
            for (const auto& [Key, Child] : Window->GLChildWindowMap)
                CollectEditable(Child.get(), W, H, Fields);
    for (TextRunBox& Run : S->Frame.Runs)
        for (const PixelRectF& Field : Fields)
            Run.bEditable = Run.bEditable ||
                            (Run.bClipped && Run.ClipLeft >= Field.Left - 2 && Run.ClipRight <= Field.Right + 2 &&
                             Run.ClipTop >= Field.Top - 2 && Run.ClipBottom <= Field.Bottom + 2);
    S->Desktop.Fills = S->Frame.Fills;
    return S->Frame;
}

FrameText WindowProbe::DesktopText() const
{
    return S->Desktop;
}

std::vector<RGBA8> WindowProbe::Pixels() const
{
    return S->LastFrame;
}

bool WindowProbe::SavePng(const std::string& Name) const
{
    std::error_code Ignored;
    fs::create_directories(BuildPath("artifacts"), Ignored);
    return WritePng(std::string(BuildPath("artifacts")) + "/" + Name + ".png", S->LastFrame, S->GL.Width(), S->GL.Height());
}

PixelRectF WindowProbe::ScreenRect() const
{
    return PixelRectF{0, 0, float(S->Screen.Width), float(S->Screen.Height)};
}

sdl_compat::DesktopEvent KeyPress(std::uint32_t KeyCode, std::uint16_t Mods)
{
    sdl_compat::DesktopEvent Event;
    Event.Kind = sdl_compat::DesktopEventKind::KeyDown;
    Event.Key.Code = KeyCode;
    Event.Key.Mods = Mods;
    return Event;
}

sdl_compat::DesktopEvent KeyRelease(std::uint32_t KeyCode, std::uint16_t Mods)
{
    sdl_compat::DesktopEvent Event = KeyPress(KeyCode, Mods);
    Event.Kind = sdl_compat::DesktopEventKind::KeyUp;
    return Event;
}

sdl_compat::DesktopEvent PointerMove(int X, int Y)
{
    sdl_compat::DesktopEvent Event;
    Event.Kind = sdl_compat::DesktopEventKind::MouseMotion;
    Event.Pointer.X = X;
    Event.Pointer.Y = Y;
    return Event;
}

sdl_compat::DesktopEvent PointerButton(int X, int Y, int Button, bool bDown)
{
    sdl_compat::DesktopEvent Event = PointerMove(X, Y);
    Event.Kind = bDown ? sdl_compat::DesktopEventKind::MouseButtonDown : sdl_compat::DesktopEventKind::MouseButtonUp;
    Event.Pointer.Button = Button;
    Event.Pointer.Clicks = 1;
    return Event;
}

sdl_compat::DesktopEvent Wheel(int X, int Y, int StepsY)
{
    sdl_compat::DesktopEvent Event;
    Event.Kind = sdl_compat::DesktopEventKind::MouseWheel;
    Event.Pointer.X = X;
    Event.Pointer.Y = Y;
    Event.Wheel.StepsY = StepsY;
    Event.Wheel.PreciseY = float(StepsY);
    return Event;
}

PixelRectF WindowProbe::WindowRect(const GLWindow& Window) const
{
    const float W = float(S->Screen.Width), H = float(S->Screen.Height);
    return PixelRectF{float((Window.X1 + 1.0) * 0.5 * W), float((1.0 - Window.Y1) * 0.5 * H),
                      float((Window.X2 + 1.0) * 0.5 * W), float((1.0 - Window.Y2) * 0.5 * H)};
}

} // namespace tarvik_test
