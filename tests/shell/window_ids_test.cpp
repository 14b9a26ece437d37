// Window ids of the session: a type registered with a fixed id ("Video" keeps 3, where the
// clip editor looks for the main video window) opens under it whenever it is opened, no other
// window ever gets it, and a saved session brings it back there.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "shell/desktop_session.h"
#include "shell/window_registry.h"

namespace {

using shell_test::NoteWindow;

constexpr std::uint64_t kVideoId = 3;

class window_ids : public shell_test::DesktopFixture
{
protected:
    void SetUp() override
    {
        DesktopFixture::SetUp();
        for (const char* Name : {"A", "B", "C", "D", "E"})
            ASSERT_TRUE(Registry.Register<NoteWindow>(Name));
        ASSERT_TRUE(Registry.Register<NoteWindow>("Video", kVideoId));
    }

    std::uint64_t IdOf(const DesktopSession& Session, const std::string& Name) const
    {
        GLWindow* Window = Session.Find(Name);
        return Window ? Window->WindowID : 0;
    }

    WindowRegistry Registry;
};

} // namespace

TEST_F(window_ids, FixedIdWhetherOpenedFirstOrFifth)
{
    const std::vector<std::vector<std::string>> Orders = {
        {"Video", "A", "B", "C", "D"},
        {"A", "B", "C", "D", "Video"},
        {"A", "B", "Video", "C", "D", "E"},
    };
    for (const std::vector<std::string>& Order : Orders) {
        SCOPED_TRACE(Order.front() + " first, Video at " +
                     std::to_string(std::find(Order.begin(), Order.end(), "Video") - Order.begin() + 1));
        App.DestroyAllWindows();
        DesktopSession Session(App, Registry);
        std::vector<std::uint64_t> Others;
        for (const std::string& Name : Order) {
            GLWindow* Window = Session.Open(Name);
            ASSERT_NE(Window, nullptr);
            if (Name != "Video")
                Others.push_back(Window->WindowID);
        }
        EXPECT_EQ(IdOf(Session, "Video"), kVideoId);
        EXPECT_EQ(Session.NameOf(kVideoId), "Video");
        // The others count from 1 around the reserved id, each window still there.
        std::vector<std::uint64_t> Want = {1, 2, 4, 5, 6};
        Want.resize(Others.size());
        EXPECT_EQ(Others, Want);
        for (const std::string& Name : Order)
            EXPECT_NE(Session.Find(Name), nullptr) << Name;
    }
}

TEST_F(window_ids, OthersNeverTakeTheReservedIdAcrossReopening)
{
    DesktopSession Session(App, Registry);
    // Closing and reopening walks the ids on; 3 is skipped every time.
    for (int Round = 0; Round < 4; ++Round) {
        for (const char* Name : {"A", "B"}) {
            GLWindow* Window = Session.Open(Name);
            ASSERT_NE(Window, nullptr);
            EXPECT_NE(Window->WindowID, kVideoId);
            App.DestroyWindow(Window->WindowID);
        }
    }
    EXPECT_EQ(App.GetWindow(kVideoId), nullptr);

    // The reserved type, closed and opened again, comes back under its id; opening it while
    // it is open raises the same window.
    GLWindow* Video = Session.Open("video");
    ASSERT_NE(Video, nullptr);
    EXPECT_EQ(Video->WindowID, kVideoId);
    EXPECT_EQ(Session.Open("Video"), Video);
    App.DestroyWindow(kVideoId);
    ASSERT_NE(Session.Open("Video"), nullptr);
    EXPECT_EQ(IdOf(Session, "Video"), kVideoId);

    // A window that others placed keeps its id: the session numbers around it too.
    App.EmplaceWindow<NoteWindow>(20);
    DesktopSession Later(App, Registry);
    for (int Index = 0; Index < 25; ++Index) {
        App.DestroyAllWindows();
        App.EmplaceWindow<NoteWindow>(20);
        GLWindow* Window = Later.Open("C");
        ASSERT_NE(Window, nullptr);
        EXPECT_NE(Window->WindowID, 20u);
        EXPECT_NE(Window->WindowID, kVideoId);
        EXPECT_NE(App.GetWindow(20), nullptr);
    }
}

TEST_F(window_ids, RegistryRefusesASecondOwnerOfAnId)
{
    EXPECT_FALSE(Registry.Register<NoteWindow>("Other Video", kVideoId));
    EXPECT_TRUE(Registry.Find("Other Video").empty());
    EXPECT_TRUE(Registry.Register<NoteWindow>("Seven", 7));
    EXPECT_EQ(Registry.FixedWindowId("VIDEO"), kVideoId);
    EXPECT_EQ(Registry.FixedWindowId("A"), 0u);
    EXPECT_EQ(Registry.FixedWindowId("Nope"), 0u);
    EXPECT_TRUE(Registry.IsReservedWindowId(7));
    EXPECT_FALSE(Registry.IsReservedWindowId(0));
}

TEST_F(window_ids, SavedSessionRestoresTheFixedId)
{
    std::vector<SavedWindow> Saved;
    {
        DesktopSession First(App, Registry);
        for (const char* Name : {"A", "B", "C", "D", "Video"})
            ASSERT_NE(First.Open(Name), nullptr);
        Saved = First.Capture();
    }
    ASSERT_EQ(Saved.size(), 5u);
    EXPECT_EQ(Saved.back().Name, "Video");
    App.DestroyAllWindows();

    // Restored from the file (bottom to top, Video last) and from a --windows list (first).
    for (const std::string& Spec : {std::string(), std::string("Video, A, B")}) {
        SCOPED_TRACE("spec '" + Spec + "'");
        App.DestroyAllWindows();
        DesktopSession Session(App, Registry);
        Session.Start(Spec, Saved, "A");
        EXPECT_EQ(IdOf(Session, "Video"), kVideoId);
        for (const char* Name : {"A", "B"}) {
            EXPECT_NE(IdOf(Session, Name), 0u) << Name;
            EXPECT_NE(IdOf(Session, Name), kVideoId) << Name;
        }
        const std::vector<SavedWindow> Again = Session.Capture();
        ASSERT_FALSE(Again.empty());
        EXPECT_EQ(std::count_if(Again.begin(), Again.end(), [](const SavedWindow& W) { return W.Name == "Video"; }),
                  1);
    }
}
