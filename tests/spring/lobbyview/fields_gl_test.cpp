// The lobby's one-line fields through the desktop's GL renderer, pixels read back: every
// field, entered by a click on its box or by Tab, shows Control+A's selection in the theme's
// selection colour, and text typed then replaces the selection. The frames are saved as
// test-artifacts/lobby-field-selected.png and lobby-field-replaced.png.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "lobbyview_rend_fixture.h"

namespace {

using namespace lobbyview_test;
using tarvik_test::RGBA8;
using Field = SpringLobbyWindow::LoginField;

class fields_gl : public LobbyViewRendTest
{
protected:
    // The one field box of Which among the last frame's hits.
    bool FieldBox(Field Which, Hit& Box) const
    {
        for (const Hit& H : View->Hits)
            if (H.What == Action::LoginField && H.Value == static_cast<int>(Which)) {
                Box = H;
                return true;
            }
        return false;
    }
    // Pixels of the box in a field's selection colour.
    int SelectionPixels(const std::vector<RGBA8>& Frame, const Hit& Box) const
    {
        const SelectionRgb Sel = FieldSelectionRgb();
        const int W = GL->Width(), H = GL->Height();
        const auto Px = [&](double X, int Size) { return static_cast<int>((X + 1.0) / 2.0 * Size); };
        int Count = 0;
        for (int y = Px(Box.YBottom, H); y < Px(Box.YTop, H); ++y)
            for (int x = Px(Box.X1, W); x < Px(Box.X2, W); ++x) {
                const RGBA8& P = Frame[static_cast<std::size_t>(y) * W + x];
                Count += std::abs(P.R - Sel.R) <= 4 && std::abs(P.G - Sel.G) <= 4 && std::abs(P.B - Sel.B) <= 4;
            }
        return Count;
    }
};

TEST_F(fields_gl, SelectAllShowsAndTypingReplacesItHoweverTheFieldWasEntered)
{
    SpringLobbyWindow& W = *Window;
    enum class Entry { Click, Tab, ShiftTab };
    struct Case
    {
        const char* What;
        Field Which;
        int Page;
        Entry How;
        Field From; // the field Tab leaves
        std::function<std::string&()> Text;
        std::string Typed;
    };
    std::string PortDigits;
    const Case Cases[] = {
        {"host, clicked", Field::Host, 0, Entry::Click, Field::None, [&]() -> std::string& { return W.Settings.ServerHost; }, "127.0.0.1"},
        {"host, by Tab from the code", Field::Host, 0, Entry::Tab, Field::ConfirmationCode,
         [&]() -> std::string& { return W.Settings.ServerHost; }, "10.0.0.2"},
        {"user, by Tab from the port", Field::Username, 0, Entry::Tab, Field::Port,
         [&]() -> std::string& { return W.Settings.Username; }, "bob"},
        {"password, clicked", Field::Password, 0, Entry::Click, Field::None,
         [&]() -> std::string& { return W.Settings.Password; }, "pw"},
        {"email, by Tab from the password", Field::Email, 0, Entry::Tab, Field::Password,
         [&]() -> std::string& { return W.Settings.RegistrationEmail; }, "a@b.c"},
        {"code, by Shift+Tab from the lobby source", Field::ConfirmationCode, 0, Entry::ShiftTab, Field::ServerSource,
         [&]() -> std::string& { return W.RegistrationCode; }, "42"},
        {"lobby source, by Shift+Tab from the host", Field::ServerSource, 0, Entry::ShiftTab, Field::Host,
         [&]() -> std::string& { return W.ServerSourceDraft; }, "127.0.0.1:8300"},
        {"lobby source, clicked", Field::ServerSource, 0, Entry::Click, Field::None,
         [&]() -> std::string& { return W.ServerSourceDraft; }, "127.0.0.1:8301"},
        {"port, by Tab from the host", Field::Port, 0, Entry::Tab, Field::Host,
         [&]() -> std::string& { return PortDigits = std::to_string(W.Settings.ServerPort); }, "8300"},
        {"chat message, clicked", Field::Chat, 2, Entry::Click, Field::None,
         [&]() -> std::string& { return W.ChatDraft; }, "hi all"},
        {"downloads search, clicked", Field::DownloadSearch, 6, Entry::Click, Field::None,
         [&]() -> std::string& { return W.DownloadSearch; }, "dune"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        W.SetActiveLoginField(Field::None);
        W.SetActiveTab(C.Page);
        // Text to select: the port holds digits only, and the lobby source's draft is the
        // source as it stands when the field is entered.
        if (C.Which == Field::Port)
            W.Settings.ServerPort = W.State.ServerPort = 8200;
        else if (C.Which != Field::ServerSource)
            C.Text() = "old.value";
        DrawFrame();
        Hit Box;
        ASSERT_TRUE(FieldBox(C.Which, Box));
        if (C.How == Entry::Click) {
            Click((Box.X1 + Box.X2) / 2.0, (Box.YTop + Box.YBottom) / 2.0);
        } else {
            W.SetActiveLoginField(C.From);
            ASSERT_TRUE(W.HandleGlobalKey(int(sdl_compat::SDLK_TAB), C.How == Entry::ShiftTab, false, false));
        }
        ASSERT_EQ(W.ActiveLoginField, C.Which);
        const std::string Before = C.Text();
        ASSERT_FALSE(Before.empty());
        EXPECT_EQ(SelectionPixels(DrawFrame(), Box), 0) << "nothing is selected on entry";

        ASSERT_TRUE(W.HandleGlobalKey('a', false, true, false));
        const std::vector<RGBA8> Selected = DrawFrame();
        ASSERT_TRUE(FieldBox(C.Which, Box));
        // The band spans the text: at least a glyph cell wide, most of the box high.
        const double CellPx = View->MeasureTextAdvance("M", 20) * GL->Width() / 2.0;
        EXPECT_GT(SelectionPixels(Selected, Box), int(CellPx * (Box.YTop - Box.YBottom) * GL->Height() / 4.0));

        W.HandleLoginTextInput(C.Typed);
        EXPECT_EQ(C.Text(), C.Typed) << "the selection is replaced, not appended to";
        const std::vector<RGBA8> Replaced = DrawFrame();
        ASSERT_TRUE(FieldBox(C.Which, Box));
        EXPECT_EQ(SelectionPixels(Replaced, Box), 0) << "no selection is left";
        if (C.Which == Field::Host && C.How == Entry::Click) {
            Save(Selected, "lobby-field-selected.png");
            Save(Replaced, "lobby-field-replaced.png");
        }
    }
}

} // namespace
