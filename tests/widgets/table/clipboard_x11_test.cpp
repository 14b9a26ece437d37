// GLTable against the real desktop clipboard on a private Xvfb, with xclip as the other
// client: a paste from xclip lands over frames, and a copy is read back by xclip.
#include <string>

#include "table_input_env.h"

// After the table and gtest headers: Xlib's macros (None, Status) would hide their names.
#include "clipboard_peers.h"
#include "services/x11_clipboard.h"

namespace {

using namespace clipboard_test;
using namespace table_test;

class clipboard : public TableInputTest
{
protected:
    void SetUp() override
    {
        TableInputTest::SetUp();
        ASSERT_TRUE(PrivateDisplay().Ok()) << PrivateDisplay().ErrorText();
        ASSERT_TRUE(DesktopClipboard::InstallX11Providers());
    }
};

TEST_F(clipboard, PasteFromXclipLandsOverFrames)
{
    GLTable* T = MakeLaidOut(6, 4);
    T->SetSelectionSingle(1, 1);
    Peer Xclip(XclipIn(), "a\tb\nc\td\n");
    ASSERT_TRUE(Xclip.Started());
    RawClient Client;
    ASSERT_TRUE(WaitUntil([&] { return Client.ClipboardOwner() != None; }));

    ASSERT_TRUE(Key(*T, keys::SDLK_V, false, true));
    // Frames until the read has arrived; each one also runs the per-turn pointer pass.
    ASSERT_TRUE(WaitUntil(
        [&] {
            Step(*T, -0.99, 0.99, false);
            DrawFourteen(*T);
            return *T->GetCell(1, 1) != "r1c1";
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(T->GetRows()[1], (std::vector<std::string>{"r1c0", "a", "b", "r1c3"}));
    EXPECT_EQ(T->GetRows()[2], (std::vector<std::string>{"r2c0", "c", "d", "r2c3"}));
    EXPECT_EQ(T->GetRows()[3], (std::vector<std::string>{"r3c0", "r3c1", "r3c2", "r3c3"}));
    EXPECT_EQ(T->RowCount(), 6);
    EXPECT_EQ(Selection(*T), (std::vector<int>{1, 1, 2, 2, 2, 2}));
}

TEST_F(clipboard, CopyIsReadByXclip)
{
    GLTable* T = MakeLaidOut(6, 4);
    T->GetModel()->SetCell(3, 2, "caf\xC3\xA9 \"x\"");
    T->SetSelectionRange(2, 1, 3, 2);
    ASSERT_TRUE(Key(*T, keys::SDLK_C, false, true));
    const CommandResult Out = XclipOut();
    EXPECT_EQ(Out.ExitCode, 0);
    EXPECT_EQ(Out.Out, "r2c1\tr2c2\nr3c1\tcaf\xC3\xA9 \"x\"");
}

} // namespace
