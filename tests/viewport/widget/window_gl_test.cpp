// GLViewportWindow on headless GL with a small application stand-in: the "Open..." path with
// the dialog's choice injected (an OBJ model, a map prepared on a real job, a missing map, a
// file of another kind) and the lifetime token dropping a map result that arrives after the
// window was destroyed.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/job_system.h"
#include "core/tarvik.h"
#include "files/glfiledialogpanel.h"
#include "gl_fixture.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
#include "ui/window_events.h"
#include "viewport/glviewport.h"
#include "viewport/glviewportwindow.h"

namespace {

// Holds windows by id; nothing else.
class VwTarvik : public Tarvik
{
public:
    // Whatever is still registered is owned here: each window gets Destroy() before it is deleted.
    // After the fixture's TearDown the map is already empty.
    ~VwTarvik() override
    {
        for (auto& [Id, W] : Windows) {
            W->Destroy();
            delete W;
        }
    }
    // An unknown id gives null, which is also what a lookup gives once Remove has begun.
    GLWindow* GetWindow(std::uint64_t Id) const override
    {
        const auto It = Windows.find(Id);
        return It == Windows.end() ? nullptr : It->second;
    }
    // No stacking is kept: the order is simply ascending id.
    std::vector<std::uint64_t> GetWindowIdsFrontToBack() const override { return GetWindowIds(); }
    std::vector<std::uint64_t> GetWindowIds() const override
    {
        // Returns a copy of the ids, so a caller can remove windows while looping over them, as
        // TearDown does.
        std::vector<std::uint64_t> Ids;
        for (const auto& Entry : Windows)
            Ids.push_back(Entry.first);
        return Ids;
    }
    void FocusChildWindow(std::uint64_t, GLChildWindow*) override {}
    void ClearWindowFocus() override {}
    GLWindow* GetFocusedWindow() const override { return nullptr; }
    bool ActivateWindow(std::uint64_t, bool, bool, bool) override { return true; }
    bool IsAWindowAboveCoordinate(std::uint64_t) const override { return false; }
    bool IsScreenRectOccludedByWindowsAbove(std::uint64_t, double, double, double, double, bool) const override
    {
        return false;
    }
    void EmitWindowEvent(WindowEvent) override {}
    // Takes ownership of the window. It is registered before Init runs, so a lookup by id from
    // inside Init already finds it.
    void AdoptWindow(std::uint64_t Id, GLWindow* Window) override
    {
        Windows[Id] = Window;
        Window->Init();
    }
    // The id must be registered, since at() throws otherwise. The entry is erased before Destroy,
    // so nothing called during destruction can find the dying window through GetWindow.
    void Remove(std::uint64_t Id)
    {
        GLWindow* W = Windows.at(Id);
        Windows.erase(Id);
        W->Destroy();
        delete W;
    }

    // Owning raw pointers, deleted by Remove or by the destructor.
    std::map<std::uint64_t, GLWindow*> Windows;
};

class window : public tarvik_test::GLTest
{
protected:
    void SetUp() override
    {
        tarvik_test::GLTest::SetUp();
        Screen.Width = Screen.Height = 800;
        // The root object is filled in and the job system started before the window is made, so
        // the window's Init finds all of it in place.
        Root.pCoreSDL = &Screen;
        Root.pTarvik = &App;
        Root.pJobSystem = &Jobs;
        p = &Root;
        ASSERT_TRUE(Jobs.Start());
        // The window is registered under id 40, the id that MapResultAfterTheWindowWentIsDropped
        // removes.
        Window = App.EmplaceWindow<GLViewportWindow>(40, 40);
        ASSERT_NE(Window->Viewport(), nullptr);
    }
    void TearDown() override
    {
        // Order matters: the jobs end and their callbacks run while the windows still exist, then
        // the windows go, and p is cleared last so that their Destroy can still reach Root.
        Jobs.Stop();
        Jobs.RunMainThreadCallbacks();
        for (std::uint64_t Id : App.GetWindowIds())
            App.Remove(Id);
        p = nullptr;
    }
    // The dialog's choice, as the dialog reports it.
    void Choose(const std::string& Path)
    {
        // Opens the real dialog, finds its panel in the host window and emits the signal a user's
        // choice would emit; the path need not exist. A failed ASSERT here leaves only this
        // helper, and the test goes on.
        Window->OpenFileDialog();
        GLWindow* Host = App.GetWindow(Window->DialogWindowId());
        ASSERT_NE(Host, nullptr);
        auto* Dialog = dynamic_cast<GLFileDialogPanel*>(Host->GetChild(GLViewportWindow::kDialogKey));
        ASSERT_NE(Dialog, nullptr);
        Dialog->SignalFileChosen.emit(Path);
    }
    // Lets the queued map job finish and its main-thread half run.
    void FinishJobs()
    {
        // A finished job leaves its result as a main-thread callback, so the callbacks are run
        // after Stop. The restart lets the same test queue another map.
        Jobs.Stop();
        Jobs.RunMainThreadCallbacks();
        ASSERT_TRUE(Jobs.Start());
    }

    CoreSDL Screen;
    VwTarvik App;
    JobSystem Jobs{1};
    Core Root;
    GLViewportWindow* Window = nullptr;
    tarvik_test::TempDir Dir{"tarvik-viewport-window"};
};

} // namespace

TEST_F(window, ViewportFillsTheContentWithUnitsAndAStatusBar)
{
    GLViewport& View = *Window->Viewport();
    EXPECT_EQ(View.SX1, 0.0);
    EXPECT_LT(View.SY1, 0.01);
    EXPECT_EQ(View.SX2, 1.0);
    EXPECT_EQ(View.SY2, 1.0);
    EXPECT_TRUE(View.bEnableSpringMapUnits);
    EXPECT_TRUE(View.bEnableSpringMapAirUnits);
    EXPECT_TRUE(Window->bHasStatusBar);
    EXPECT_EQ(std::string(GLViewportWindow::kRegistryName), "Viewport");
}

TEST_F(window, ChosenFilesLoadByKind)
{
    const std::string Map = spring_test::WriteTestMap(Dir.Path(), "chosen", spring_test::TestMapSpec{});
    struct Case
    {
        std::string Path;
        bool bMap, bObj;
        // An empty StatusStart means the status must equal the viewport's own map load error,
        // whatever its wording.
        std::string StatusStart;
    };
    const std::vector<Case> Cases = {
        {"/usr/share/assimp/models/OBJ/box.obj", false, true, "Loaded box.obj."},
        {Map, true, false, "Loaded chosen.smf."},
        {Dir.Path() + "/missing.sd7", false, false, ""},
        {Dir.Path() + "/notes.txt", false, false, "Not an OBJ model or a Spring map"},
    };
    for (const Case& C : Cases) {
        Window->Viewport()->ClearOBJModel();
        Choose(C.Path);
        // Paths of map kind, including the missing .sd7, go through a job: the status first reads
        // "Loading ..." and the outcome needs FinishJobs. The model and the text file are settled
        // inside Choose. rfind(text, 0) == 0 is a starts-with test.
        if (C.bMap || C.Path.find("missing") != std::string::npos) {
            EXPECT_EQ(Window->StatusText().rfind("Loading ", 0), 0u) << C.Path << ": " << Window->StatusText();
            FinishJobs();
        }
        EXPECT_EQ(Window->Viewport()->HasSpringMap(), C.bMap) << C.Path;
        EXPECT_EQ(Window->Viewport()->HasOBJModel(), C.bObj) << C.Path;
        if (C.StatusStart.empty())
            EXPECT_EQ(Window->StatusText(), Window->Viewport()->GetSpringMapLoadError()) << C.Path;
        else
            EXPECT_EQ(Window->StatusText().rfind(C.StatusStart, 0), 0u) << C.Path << ": " << Window->StatusText();
    }
}

TEST_F(window, ALoadedMapShowsItsRotateToggle)
{
    GLViewport& View = *Window->Viewport();
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    EXPECT_FALSE(View.GetAutoRotateToggleRect(X1, Y1, X2, Y2)) << "nothing to turn before a map";
    Choose(spring_test::WriteTestMap(Dir.Path(), "turning", spring_test::TestMapSpec{}));
    FinishJobs();
    ASSERT_TRUE(View.HasSpringMap());
    ASSERT_TRUE(View.GetAutoRotateToggleRect(X1, Y1, X2, Y2)) << "the map turns by itself: the toggle shows";
    ASSERT_TRUE(View.bAutoRotateSpringMap);
    // The rectangle and the click use the same coordinates, so its midpoint is a hit.
    EXPECT_TRUE(View.ClickAutoRotateToggle((X1 + X2) / 2, (Y1 + Y2) / 2));
    EXPECT_FALSE(View.bAutoRotateSpringMap) << "the toggle stops the turning";
    Choose("/usr/share/assimp/models/OBJ/box.obj");
    EXPECT_FALSE(View.GetAutoRotateToggleRect(X1, Y1, X2, Y2)) << "a model: the map's toggle goes";
}

TEST_F(window, MapResultAfterTheWindowWentIsDropped)
{
    const std::string Map = spring_test::WriteTestMap(Dir.Path(), "late", spring_test::TestMapSpec{});
    // FinishJobs is left out on purpose: the map's result must still be outstanding when the
    // window goes.
    Choose(Map);
    App.Remove(40);
    // Remove has deleted the window, so the pointer is cleared. TearDown works from the ids in App
    // and does not need it.
    Window = nullptr;
    Jobs.Stop();
    // The callback runs and finds its token gone; nothing is touched.
    EXPECT_EQ(Jobs.RunMainThreadCallbacks(), 1u);
}

TEST_F(window, AModelChosenAfterAMapShowsAsInANewWindowAndALateMapIsDropped)
{
    GLViewport& View = *Window->Viewport();
    // A viewport that is never initialised, used only for the default values of its members; the
    // checks below therefore follow the defaults if those change.
    const GLViewport Fresh;
    Choose(spring_test::WriteTestMap(Dir.Path(), "before", spring_test::TestMapSpec{}));
    FinishJobs();
    ASSERT_TRUE(View.HasSpringMap());
    // Makes sure the map really moved the camera beyond the default range; otherwise the
    // comparison with Fresh would prove nothing.
    ASSERT_GT(View.CameraDistance, Fresh.MaxCameraDistance) << "a map's camera";
    // Stands for a selection drag in progress when the new file is chosen.
    View.bUnitSelectionDragging = true;
    Choose("/usr/share/assimp/models/OBJ/box.obj");
    EXPECT_EQ(Window->StatusText(), "Loaded box.obj.");
    EXPECT_TRUE(View.bRenderOBJModel);
    EXPECT_FALSE(View.HasSpringMap() || View.bRenderSpringMap) << "the map and its units go";
    EXPECT_FALSE(View.bUnitSelectionDragging);
    for (const auto& [Now, New] : {std::pair{View.CameraDistance, Fresh.CameraDistance},
                                   std::pair{View.MinCameraDistance, Fresh.MinCameraDistance},
                                   std::pair{View.MaxCameraDistance, Fresh.MaxCameraDistance},
                                   std::pair{View.ZoomStep, Fresh.ZoomStep}, std::pair{View.NearClip, Fresh.NearClip},
                                   std::pair{View.FarClip, Fresh.FarClip}, std::pair{View.OrbitYawDeg, Fresh.OrbitYawDeg},
                                   std::pair{View.OrbitPitchDeg, Fresh.OrbitPitchDeg},
                                   std::pair{View.PanOffsetY, Fresh.PanOffsetY},
                                   std::pair{View.RotationSpeedDegPerSec, Fresh.RotationSpeedDegPerSec}})
        EXPECT_EQ(Now, New);

    // A map still being prepared when a model is chosen does not replace the model.
    Choose(spring_test::WriteTestMap(Dir.Path(), "late", spring_test::TestMapSpec{}));
    // The model loads inside this call while the map's result is still waiting. FinishJobs then
    // delivers that result, which must be ignored because a newer choice has succeeded.
    Choose("/usr/share/assimp/models/OBJ/box.obj");
    FinishJobs();
    EXPECT_FALSE(View.HasSpringMap());
    EXPECT_TRUE(View.bRenderOBJModel);
    EXPECT_EQ(Window->StatusText(), "Loaded box.obj.");
    // A file that does not load leaves the choice before it standing: that map arrives.
    Choose(spring_test::WriteTestMap(Dir.Path(), "kept", spring_test::TestMapSpec{}));
    // This load fails at once. Only a successful load may cancel a pending map, so "kept" still
    // arrives, replaces the box and has the last word in the status bar.
    Choose(Dir.Path() + "/missing.obj");
    FinishJobs();
    EXPECT_TRUE(View.HasSpringMap());
    EXPECT_EQ(Window->StatusText(), "Loaded kept.smf.");
}
