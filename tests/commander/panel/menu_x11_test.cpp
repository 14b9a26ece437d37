// "Copy Full Path" through the desktop clipboard's X11 owner on a private display: another
// client (xclip) reads back exactly the bytes of a name with a tab and a byte that is not
// UTF-8.
#include <gtest/gtest.h>

#include "panel_env.h"
#include "services/desktop_clipboard.h"
#include "services/x11_clipboard.h"
// Last: it brings Xlib's macros.
#include "clipboard_peers.h"

namespace {

using namespace clipboard_test;

class menu : public commander_test::PanelTest
{
protected:
    void TearDown() override
    {
        DesktopClipboard::SetReadTextProvider({});
        DesktopClipboard::SetWriteTextProvider({});
        PanelTest::TearDown();
    }
    const tarvik_test::TestDisplay& Display = PrivateDisplay();
};

TEST_F(menu, CopyFullPathReachesOtherClientsByteForByte)
{
    ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
    const std::string Name = "odd\tname\xff.txt";
    std::ofstream(std::filesystem::path(Dir / "root") / Name) << "x";
    ASSERT_TRUE(DesktopClipboard::InstallX11Providers());
    MakeListed();
    const auto& V = Panel->LeftPane.VisibleEntries;
    int Row = -1;
    for (size_t i = 0; i < V.size(); ++i)
        if (V[i].Name == Name)
            Row = int(i);
    ASSERT_GE(Row, 0);
    Panel->OpenRowContextMenu(DIVazaduvudPanel::PaneLeft, Row, 0, 0.0, 0.0);
    Panel->HandleRowContextMenuItem(4);
    const std::string Expected = Canonical(Dir / "root") + "/" + Name;
    EXPECT_EQ(Statuses.back(), "Copied to clipboard: " + Expected);
    const CommandResult Out = XclipOut();
    EXPECT_TRUE(Out.Out == Expected) << "xclip printed " << Out.Out.size() << " bytes";
    Panel->OpenRowContextMenu(DIVazaduvudPanel::PaneLeft, Row, 0, 0.0, 0.0);
    Panel->HandleRowContextMenuItem(1);
    EXPECT_TRUE(XclipOut().Out == Name);
}

} // namespace
