// GLViewportWindow: the viewport's host window with its "Open..." button, the file dialog and
// the map load on a job.
#include "viewport/glviewportwindow.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "core/core.h"
#include "core/job_system.h"
#include "core/tarvik.h"
#include "files/glfiledialogpanel.h"
#include "widgets/gltheme_styles.h"
#include "widgets/glcomposite.h"
#include "ui/glwindow_placement.h"
#include "viewport/glviewport.h"
#include "widgets/glbutton.h"

namespace {

// Builds a window around a GLViewport and feeds it the files the user picks. The button opens a
// file dialog in a second window, whose choice goes to OpenPath; that loads a model at once, or
// has a map prepared on a worker and handed to FinishMapLoad on the main thread. Callbacks that
// may run later carry the window's id and look the window up again instead of holding a pointer.
// LifetimeToken and OpenSerial decide whether a late map result still applies, and outcomes reach
// the user through Report.
std::string VwLowerExtension(const std::string& Path)
{
    const std::size_t Dot = Path.rfind('.'), Slash = Path.rfind('/');
    // A dot before the last slash belongs to a folder: "/maps.v2/readme" has no extension, while
    // "/maps/Delta.SD7" gives ".sd7".
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return {};
    std::string Ext = Path.substr(Dot);
    // Taking unsigned char matters: std::tolower is undefined for the negative values a plain char
    // can hold in non-ASCII names.
    std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return Ext;
}

std::string VwFileName(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

} // namespace

bool GLViewportWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle("Viewport");
    bHasStatusBar = true;
    StatusBarHeightPx = 24.0;
    PlaceWindowCentredPx(*this, 960.0, 640.0);

    pViewport = EmplaceChild<GLViewport>(kViewportKey, kViewportKey);
    // A hair below the title bar: the cleared view would cover the title's descenders.
    GLComposite::Place(pViewport, 0.0, 0.006, 1.0, 1.0);
    pViewport->bEnableSpringMapUnits = true;
    pViewport->bEnableSpringMapAirUnits = true;
    // The window's own frame surrounds the view; a second border would reach into the title.
    pViewport->bHasBorder = false;

    pOpenButton = EmplaceChild<GLButton>(kOpenButtonKey, kOpenButtonKey);
    // Top right: the frame-rate text holds the top left, the navigation panel the lower right.
    GLComposite::Place(pOpenButton, 0.865, 0.02, 0.985, 0.075);
    GLThemeStyles::ApplyEditorButtonStyle(pOpenButton);
    pOpenButton->sText = "Open\u2026";
    pOpenButton->FontPx = 14;
    // The click handler captures the id, not this, so a click handled after the window is gone
    // finds no owner and does nothing.
    const std::uint64_t OwnerId = WindowID;
    pOpenButton->SignalButtonClick.connect([OwnerId] {
        if (auto* Owner = p && p->pTarvik ? p->pTarvik->GetWindowAs<GLViewportWindow>(OwnerId) : nullptr)
            Owner->OpenFileDialog();
    });
    Report("Open an OBJ model or a Spring map.");
    return true;
}

void GLViewportWindow::Destroy()
{
    if (LifetimeToken)
        *LifetimeToken = false;
    GLWindow::Destroy();
    // With the pointer null, OpenPath returns false and FinishMapLoad returns without touching a
    // viewport.
    pViewport = nullptr;
    pOpenButton = nullptr;
}

void GLViewportWindow::Report(const std::string& Text)
{
    // The copy is what StatusText() returns.
    LastStatus = Text;
    SetStatusBarText(Text);
}

// For a map, true means only that the load was started or carried out; a failed map shows up in
// the status text, not in the return value.
bool GLViewportWindow::OpenPath(const std::string& Path)
{
    if (!pViewport)
        return false;
    const std::string Ext = VwLowerExtension(Path);
    if (Ext == ".obj") {
        // The serial advances only on success, so after a failed model a map still being prepared
        // can appear when it is ready.
        if (pViewport->LoadOBJModel(Path)) {
            // A map still being prepared is dropped when it returns: the latest choice shows.
            ++OpenSerial;
            pViewport->ShowOBJModelAsNew();
            // The toggle turns the map only.
            pViewport->bShowSpringMapAutoRotateToggle = false;
            Report("Loaded " + VwFileName(Path) + ".");
            return true;
        }
        // The scene shown before stays (a map, if one was), and so does its toggle.
        Report(pViewport->GetOBJLoadError());
        return false;
    }
    if (Ext != ".smf" && Ext != ".sd7" && Ext != ".sdz") {
        Report("Not an OBJ model or a Spring map: " + VwFileName(Path) + ".");
        return false;
    }
    Report("Loading " + VwFileName(Path) + "\u2026");
    // Each map load takes its own number. If map 4 is still being prepared when map 5 is chosen,
    // OpenSerial is 5 and the result of 4 is dropped, whichever finishes first.
    const std::uint64_t Serial = ++OpenSerial;
    // Read here, before the job starts, so the worker needs no access to the viewport.
    const bool bPreferSMT = pViewport->SpringMap.bPreferSMTTexture;
    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    // Without a running job system the map is prepared on the calling thread, which blocks until
    // it is done.
    if (!Jobs || !Jobs->IsRunning()) {
        FinishMapLoad(Path, SpringMapRenderer::PrepareMap(Path, bPreferSMT));
        return true;
    }
    // Held weakly, so a pending job does not keep the token alive: the lock fails once the window
    // object is gone, and the flag reads false after Destroy.
    const std::weak_ptr<bool> Token = LifetimeToken;
    const std::uint64_t OwnerId = WindowID;
    const bool bQueued = Jobs->Enqueue(
        [Jobs, Token, OwnerId, Path, bPreferSMT, Serial] {
            // The shared pointer carries the prepared map into the second lambda without copying
            // it; FinishMapLoad then takes it by move.
            auto Prepared = std::make_shared<SpringMapRenderer::PreparedMap>(SpringMapRenderer::PrepareMap(Path, bPreferSMT));
            Jobs->EnqueueMainThread([Token, OwnerId, Path, Prepared, Serial] {
                const std::shared_ptr<bool> Alive = Token.lock();
                if (!Alive || !*Alive || !p || !p->pTarvik)
                    return;
                auto* Owner = p->pTarvik->GetWindowAs<GLViewportWindow>(OwnerId);
                // Compared on the main thread, just before use, so a file chosen while the map was
                // being prepared is taken into account.
                if (Owner && Owner->OpenSerial == Serial)
                    Owner->FinishMapLoad(Path, std::move(*Prepared));
            });
        },
        "viewport map prepare");
    // A refused job would leave the status at "Loading" for good, so the map is prepared here
    // instead.
    if (!bQueued)
        FinishMapLoad(Path, SpringMapRenderer::PrepareMap(Path, bPreferSMT));
    return true;
}

// Does not check the serial itself; a caller with a delayed result has to do so first. On failure
// the auto-rotate toggle stays as it was and the error becomes the status.
void GLViewportWindow::FinishMapLoad(const std::string& Path, SpringMapRenderer::PreparedMap&& Prepared)
{
    if (!pViewport)
        return;
    if (pViewport->LoadPreparedSpringMap(std::move(Prepared))) {
        // A shown map turns by itself: its "Rotate" toggle (lower right) is how to stop it.
        pViewport->bShowSpringMapAutoRotateToggle = true;
        Report("Loaded " + VwFileName(Path) + ".");
        if (p)
            Core::Info("Viewport: map '%s' loaded\n", Path.c_str());
        return;
    }
    if (p)
        Core::Info("(WW) Spring map load failed '%s': %s\n", Path.c_str(), pViewport->GetSpringMapLoadError().c_str());
    Report(pViewport->GetSpringMapLoadError());
}

GLFileDialogPanel* GLViewportWindow::FindFileDialog() const
{
    // The dialog window's id is the base plus this window's id (id 5 gives 0x7fe00005), so each
    // viewport window finds its own dialog.
    GLWindow* Host = p && p->pTarvik ? p->pTarvik->GetWindow(DialogWindowId()) : nullptr;
    return Host ? dynamic_cast<GLFileDialogPanel*>(Host->GetChild(kDialogKey)) : nullptr;
}

void GLViewportWindow::OpenFileDialog()
{
    if (!p || !p->pTarvik)
        return;
    Tarvik& App = *p->pTarvik;
    GLFileDialogPanel* Dialog = FindFileDialog();
    // Built on first use and reused while it exists. The signal is connected only here; connecting
    // on every opening would load a chosen file several times.
    if (!Dialog) {
        GLWindow* Host = App.EmplaceWindow<GLWindow>(DialogWindowId(), DialogWindowId());
        PlaceWindowCentredPx(*Host, kDialogWidthPx, kDialogHeightPx);
        Dialog = Host->EmplaceChild<GLFileDialogPanel>(kDialogKey, 8410);
        Dialog->SX1 = 0.0, Dialog->SY1 = 0.0, Dialog->SX2 = 1.0, Dialog->SY2 = 1.0;
        const std::uint64_t OwnerId = WindowID;
        Dialog->SignalFileChosen.connect([OwnerId](const std::string& Path) {
            auto* Owner = p && p->pTarvik ? p->pTarvik->GetWindowAs<GLViewportWindow>(OwnerId) : nullptr;
            if (!Owner)
                return;
            // May return while a map is still being prepared, so the window is presented with its
            // "Loading" status.
            Owner->OpenPath(Path);
            p->pTarvik->PresentForAnswer(OwnerId);
        });
    }
    if (GLWindow* Host = App.GetWindow(DialogWindowId()))
        Host->SetTitle("Open Model or Map");
    Dialog->SetSelectionMode(GLFileDialogPanel::OpenFile);
    const char* Home = std::getenv("HOME");
    // Starts in the root folder when HOME is not set.
    Dialog->OpenAtPath(Home ? Home : "/");
    if (GLWindow* Host = App.GetWindow(DialogWindowId())) {
        Host->SetVisible(true);
        App.PresentForAnswer(Host->WindowID);
    }
}
