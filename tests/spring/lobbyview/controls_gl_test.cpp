// The lobby view's controls on the recording renderer with the real text renderer: the input's
// visible window with its marks, masking and caret, the multi-toggle's segments, the toggle's
// indicator, the chat context menu (rows as tall as their text, kept inside the view), the
// modal's kinds and line cap, the frame-rate strip's refresh, and the hits that stay without a
// renderer. Texts are matched glyph for glyph.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/core.h"
#include "lobbyview_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "text_match.h"

namespace {

using namespace lobbyview_test;
using Field = SpringLobbyWindow::LoginField;

class controls : public LobbyViewGLTest
{
protected:
    std::vector<RendCall> Texts() const { return Rend.CallsNamed("drawTexturedQuads"); }
    bool Shows(const RendCall& Call, const std::string& Text, int Px = 20) const
    {
        return video_test::ShowsText(Call, Text, *Font, Px);
    }
    // Whether the text draws from Lines[From] on show Text as the text renderer draws it, in
    // as many draws as it takes (a "…" may come from another atlas).
    bool ShowsFrom(const std::vector<RendCall>& Lines, std::size_t From, const std::string& Text) const
    {
        const std::vector<RendCall> Ref = video_test::ReferenceTextCalls(Text, *Font, 20);
        if (Ref.empty() || Lines.size() != From + Ref.size() || Lines[From].Quads.empty())
            return false;
        const float X0 = Lines[From].Quads[0].X1, R0 = Ref[0].Quads[0].X1;
        for (std::size_t k = 0; k < Ref.size(); ++k) {
            const auto& Q = Lines[From + k].Quads;
            const auto& R = Ref[k].Quads;
            if (Q.size() != R.size())
                return false;
            for (std::size_t i = 0; i < Q.size(); ++i)
                if (Q[i].U1 != R[i].U1 || Q[i].V1 != R[i].V1 || std::fabs((Q[i].X1 - X0) - (R[i].X1 - R0)) > 0.004f)
                    return false;
        }
        return true;
    }
    // The input box of DrawInput(…, -0.9, 0.5, -0.2): how many bytes it shows and their width.
    double CharW() const { return View->MeasureTextAdvance("M", 20); }
    int MaxChars() const { return static_cast<int>(((-0.2 - 0.014) - (-0.9 + 0.13 + 0.008)) / CharW()); }
    // The caret: the input's one hot line 1.5 wide.
    std::vector<RendCall> CaretLines() const
    {
        std::vector<RendCall> Carets;
        for (const RendCall& Line : CallsIn("drawLine", SpringLobbyView::kHot))
            if (Line.Args[4] == 1.5f)
                Carets.push_back(Line);
        return Carets;
    }
    void DrawInputAt(const std::string& Value, bool bPassword, Field F)
    {
        Rend.Clear();
        View->Hits.clear();
        View->DrawInput("Label", Value, bPassword, F, -0.9, 0.5, -0.2);
    }
};

TEST_F(controls, InputShowsItsVisibleWindow)
{
    const std::string Long = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string Mark = "\xE2\x80\xA6";
    const int Max = MaxChars();
    ASSERT_GT(Max, 5);
    ASSERT_LT(2 * Max, static_cast<int>(Long.size()) - 2) << "room for a cursor with text hidden on both sides";
    struct Case
    {
        const char* What;
        std::string Value;
        bool bPassword;
        Field F;
        int Cursor;
        std::string Shown; // empty: nothing but the label
        bool bDim;
    };
    const Case Cases[] = {
        {"a three-byte password", "abc", true, Field::Password, 0, "***", false},
        {"a password counts bytes", "日本", true, Field::Password, 0, "******", false},
        {"a long password at rest shows its first bytes and a mark", Long, true, Field::Password, 0,
         std::string(Max - 1, '*') + Mark, false},
        {"a long value at rest shows its start and a mark", Long, false, Field::Host, 0, Long.substr(0, Max - 1) + Mark,
         false},
        {"the chat field with the cursor far left shows its start", Long, false, Field::Chat, 3,
         Long.substr(0, Max - 1) + Mark, false},
        // The three characters after the cursor show before the right mark.
        {"the chat field with the cursor in the middle marks both sides", Long, false, Field::Chat, Max,
         Mark + Long.substr(5, Max - 2) + Mark, false},
        {"the chat field with the cursor at the end", Long, false, Field::Chat, static_cast<int>(Long.size()),
         Mark + Long.substr(Long.size() - (Max - 1)), false},
        {"a short value shows whole", "host.example", false, Field::Host, 0, "host.example", false},
        {"an empty field invites a click", "", false, Field::Username, 0, "(click to edit)", true},
        {"an empty chat field shows nothing", "", false, Field::Chat, 0, "", false},
    };
    for (const Case& C : Cases) {
        Window->ChatDraft = C.Value;
        Window->ChatDraftCursor = C.Cursor;
        DrawInputAt(C.Value, C.bPassword, C.F);
        const std::vector<RendCall> Lines = Texts();
        ASSERT_GE(Lines.size(), 1u) << C.What;
        EXPECT_TRUE(Shows(Lines[0], "Label")) << C.What;
        EXPECT_TRUE(SameColour(Lines[0].Color, SpringLobbyView::kDim)) << C.What;
        if (C.Shown.empty()) {
            EXPECT_EQ(Lines.size(), 1u) << C.What;
        } else {
            EXPECT_TRUE(ShowsFrom(Lines, 1, C.Shown)) << C.What;
            EXPECT_TRUE(SameColour(Lines[1].Color, C.bDim ? SpringLobbyView::kDim : SpringLobbyView::kText)) << C.What;
        }
        ASSERT_EQ(View->Hits.size(), 1u);
        const Hit& Box = View->Hits[0];
        EXPECT_EQ(Box.What, Action::LoginField);
        EXPECT_EQ(Box.Value, static_cast<int>(C.F));
        EXPECT_DOUBLE_EQ(Box.X1, -0.9 + 0.13);
        EXPECT_DOUBLE_EQ(Box.YBottom, 0.5 - 0.042);
    }
    // At rest, a value too long for its box ends in its mark inside the box, no clip needed.
    DrawInputAt(Long, false, Field::Host);
    EXPECT_TRUE(Rend.CallsNamed("PushScissor").empty());
    for (const RendCall& Line : Texts())
        for (const auto& Quad : Line.Quads)
            EXPECT_LE(Quad.X2, -0.2f - 0.004f);
    // Being edited, a field scrolls to its caret, marking the side it hides: at the end its
    // last characters, at the start its first ones.
    Window->SetActiveLoginField(Field::Host);
    Window->Settings.ServerHost = Long;
    DrawInputAt(Long, false, Field::Host);
    EXPECT_TRUE(ShowsFrom(Texts(), 1, Mark + Long.substr(Long.size() - (Max - 1))));
    Window->HandleLoginFieldKey(int(sdl_compat::SDLK_HOME), false);
    DrawInputAt(Long, false, Field::Host);
    EXPECT_TRUE(ShowsFrom(Texts(), 1, Long.substr(0, Max - 1) + Mark));
}

TEST_F(controls, EveryFieldsCaretBlinksEvery500MsAfterInputThenStaysOn)
{
    Window->ChatDraft = "hello";
    Window->ChatDraftCursor = 2;
    Window->ActiveLoginField = Field::Chat;
    // It blinks for 10 s after the last input.
    gLobbyWinTicks = 100000;
    Window->NoteFieldInput();
    const double CaretX = -0.9 + 0.13 + 0.008 + 2 * CharW();
    struct Phase
    {
        std::uint64_t Ms;
        bool bShown;
    };
    for (const Phase& P : {Phase{100000, true}, Phase{100499, true}, Phase{100500, false}, Phase{101000, true}}) {
        gLobbyWinTicks = P.Ms;
        DrawInputAt("hello", false, Field::Chat);
        const std::vector<RendCall> Carets = CaretLines();
        ASSERT_EQ(Carets.size(), P.bShown ? 1u : 0u) << P.Ms;
        if (P.bShown)
            EXPECT_NEAR(Carets[0].Args[0], float(CaretX), 1e-6f);
    }

    // Then it stays on and asks for no frame.
    for (const std::uint64_t Ms : {110000ull, 110500ull}) {
        gLobbyWinTicks = Ms;
        Rend.ConsumeDamage();
        DrawInputAt("hello", false, Field::Chat);
        EXPECT_EQ(CaretLines().size(), 1u) << Ms;
        EXPECT_EQ(Rend.MsUntilTimedDamage(Rend::Clock::now()), -1) << Ms;
    }

    // Any other field: the same caret, at its end unless moved.
    gLobbyWinTicks = 100000;
    Window->NoteFieldInput();
    Window->SetActiveLoginField(Field::Host);
    Window->Settings.ServerHost = "lobby";
    const double EndX = -0.9 + 0.13 + 0.008 + 5 * CharW();
    for (const Phase& P : {Phase{100000, true}, Phase{100500, false}}) {
        gLobbyWinTicks = P.Ms;
        DrawInputAt("lobby", false, Field::Host);
        const std::vector<RendCall> Carets = CaretLines();
        ASSERT_EQ(Carets.size(), P.bShown ? 1u : 0u) << P.Ms;
        if (P.bShown)
            EXPECT_NEAR(Carets[0].Args[0], float(EndX), 1e-6f);
        EXPECT_TRUE(CallsIn("drawTexturedQuads", SpringLobbyView::kHot).empty()) << "no steady mark besides";
    }
}

TEST_F(controls, CaretAndSelectionStandOnCharactersNotBytes)
{
    const std::string E = "\xC3\xA9"; // é: two bytes, one cell
    struct Case
    {
        const char* What;
        std::string Value;
        int Caret, Anchor; // bytes; an anchor of -1 selects nothing
        int CaretCells, SelFrom, SelTo;
    };
    const Case Cases[] = {
        {"plain text", "hello", 2, -1, 2, 0, 0},
        {"after a two-byte character", "h" + E + "llo", 3, -1, 2, 0, 0},
        {"at the end of text with one", "h" + E + "llo", -1, -1, 5, 0, 0},
        {"a selection over it", "h" + E + "llo", 3, 0, 2, 0, 2},
        {"a selection after it", "h" + E + "llo", 5, 3, 4, 2, 4},
    };
    const double TextX = -0.9 + 0.13 + 0.008;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Window->SetActiveLoginField(Field::None);
        Window->SetActiveLoginField(Field::Host);
        Window->Settings.ServerHost = C.Value;
        Window->FieldCaret = C.Caret;
        Window->FieldAnchor = C.Anchor;
        gLobbyWinTicks = 100000;
        Window->NoteFieldInput();
        DrawInputAt(C.Value, false, Field::Host);
        const std::vector<RendCall> Carets = CaretLines();
        ASSERT_EQ(Carets.size(), 1u);
        EXPECT_NEAR(Carets[0].Args[0], float(TextX + C.CaretCells * CharW()), 1e-5f);
        const std::vector<RendCall> Bands = CallsIn("drawRect", GLTheme::TextSelectionColor());
        ASSERT_EQ(Bands.size(), C.SelTo > C.SelFrom ? 1u : 0u);
        if (!Bands.empty()) {
            EXPECT_NEAR(Bands[0].Args[0], float(TextX + C.SelFrom * CharW()), 1e-5f);
            EXPECT_NEAR(Bands[0].Args[2], float(TextX + C.SelTo * CharW()), 1e-5f);
        }
    }
}

TEST_F(controls, MultiToggleSegmentsEndExactlyAtTheRightEdge)
{
    static const GLColor Selected(0.1f, 0.55f, 0.25f, 1.0f);
    Rend.Clear();
    View->Hits.clear();
    View->DrawMultiToggleButton({"One", "Two", "Three"}, 1, -0.3, 0.5, 0.0, 0.45, Action::SelectLobbySource);
    ASSERT_EQ(View->Hits.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(View->Hits[i].Value, i);
        EXPECT_EQ(View->Hits[i].What, Action::SelectLobbySource);
        EXPECT_NEAR(View->Hits[i].X1, -0.3 + 0.1 * i, 1e-12);
        EXPECT_NEAR(View->Hits[i].X2 - View->Hits[i].X1, 0.1, 1e-12);
    }
    EXPECT_EQ(View->Hits[2].X2, 0.0);
    const std::vector<RendCall> Fill = CallsIn("drawRect", Selected);
    ASSERT_EQ(Fill.size(), 1u);
    EXPECT_NEAR(Fill[0].Args[0], -0.2f + 0.002f, 1e-6f);
    const std::vector<RendCall> Labels = Texts();
    ASSERT_EQ(Labels.size(), 3u);
    EXPECT_TRUE(SameColour(Labels[1].Color, SpringLobbyView::kHot));
    // A label wider than its segment shrinks to it rather than run into the next.
    EXPECT_TRUE(Shows(Labels[2], "Three", View->FitTextSize("Three", 0.1 - 0.012, 20)));
    EXPECT_LT(View->FitTextSize("Three", 0.1 - 0.012, 20), SpringLobbyView::TextPx(20));

    Rend.Clear();
    View->Hits.clear();
    View->DrawMultiToggleButton({}, 0, -0.3, 0.5, 0.0, 0.45, Action::SelectLobbySource);
    EXPECT_TRUE(View->Hits.empty());
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(controls, ToggleIndicatorKeepsItsMinimumOffset)
{
    static const GLColor BoxOn(0.2f, 0.95f, 0.35f, 1.0f), BoxOff(0.85f, 0.3f, 0.3f, 1.0f);
    struct Case
    {
        std::string Label;
        bool bChecked;
        bool bCentre;
        double Offset;
    };
    const double Short = (0.3 - (View->MeasureTextAdvance("Auto", 13) + 0.034 + 0.008)) / 2;
    const Case Cases[] = {
        {"Auto", true, true, Short},
        {"A label far longer than the whole toggle button is wide", true, true, 0.004},
        {"Auto", false, false, 0.006},
    };
    for (const Case& C : Cases) {
        Rend.Clear();
        View->Hits.clear();
        View->DrawToggleButton(C.Label, C.bChecked, -0.5, 0.1, -0.2, 0.05, Action::AutoLaunch, C.bCentre);
        const std::vector<RendCall> Box = CallsIn("drawRect", C.bChecked ? BoxOn : BoxOff);
        ASSERT_EQ(Box.size(), 1u) << C.Label;
        EXPECT_NEAR(Box[0].Args[0], float(-0.5 + C.Offset), 1e-6f) << C.Label;
        EXPECT_NEAR(Box[0].Args[2] - Box[0].Args[0], 0.034f, 1e-6f);
        // A tick is two 1.4-pixel strokes, a cross two 1.2-pixel ones, in black.
        const std::vector<RendCall> Mark = CallsIn("drawLine", GLColor(0, 0, 0, 1));
        ASSERT_EQ(Mark.size(), 2u);
        EXPECT_EQ(Mark[0].Args[4], C.bChecked ? 1.4f : 1.2f);
        ASSERT_EQ(View->Hits.size(), 1u);
        EXPECT_EQ(View->Hits[0].What, Action::AutoLaunch);
    }
}

TEST_F(controls, ChatContextMenuOffersCopyAndTheLink)
{
    View->ChatContextMenuOpen = true;
    View->ChatContextMenuX = 0.1, View->ChatContextMenuY = 0.3;
    View->ChatContextLink = "https://a.example";
    Rend.Clear();
    View->DrawChatContextMenu();
    ASSERT_EQ(View->Hits.size(), 2u);
    EXPECT_EQ(View->Hits[0].What, Action::CopyChatSelection);
    EXPECT_EQ(View->Hits[1].What, Action::CopyChatLink);
    EXPECT_EQ(View->Hits[1].Text, "https://a.example");
    // Rows at least 0.05 and as tall as their text with room to spare, the menu at least 0.17
    // and as wide as its longest caption.
    const double RowH = std::max(0.05, 2.0 * View->HalfCellHeight(13) + 16.0 / 720.0);
    ASSERT_GT(2.0 * View->HalfCellHeight(13), 0.05) << "the font's line is taller than the usual row";
    EXPECT_NEAR(View->Hits[0].YTop, 0.3, 1e-12);
    EXPECT_NEAR(View->Hits[1].YBottom, 0.3 - 2.0 * RowH, 1e-12);
    EXPECT_NEAR(View->Hits[1].X2, 0.1 + std::max(0.17, View->MeasureTextAdvance("Copy Link", 13) + 0.024), 1e-12);
    const std::vector<RendCall> Lines = Texts();
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_TRUE(Shows(Lines[0], "Copy"));
    EXPECT_TRUE(Shows(Lines[1], "Copy Link"));
    EXPECT_TRUE(SameColour(Lines[1].Color, SpringLobbyView::kLinkPurple));

    // Opened at the view's lower right corner it stands left of and above the pointer.
    View->LX1 = -1.0, View->LY1 = 1.0, View->LX2 = 1.0, View->LY2 = -1.0;
    View->ChatContextMenuX = 0.98, View->ChatContextMenuY = -0.97;
    View->Hits.clear();
    View->DrawChatContextMenu();
    ASSERT_EQ(View->Hits.size(), 2u);
    EXPECT_NEAR(View->Hits[0].X2, 0.98, 1e-12);
    EXPECT_NEAR(View->Hits[1].YBottom, -0.97, 1e-12);

    View->Hits.clear();
    View->ChatContextLink.clear();
    View->DrawChatContextMenu();
    ASSERT_EQ(View->Hits.size(), 1u);
    View->ChatContextMenuOpen = false;
    View->Hits.clear();
    View->DrawChatContextMenu();
    EXPECT_TRUE(View->Hits.empty());
}

TEST_F(controls, ModalCapsTheMessageAtTwelveLines)
{
    std::string Message;
    for (int i = 1; i <= 20; ++i)
        Message += "line " + std::to_string(i) + "\n";
    Window->ModalVisible = true;
    Window->ModalProgress = true;
    Window->ModalMessage = Message;
    // The modal's own geometry at full size: 0.78 high, text 0.026 in from 1.12 wide.
    const double TextW = 1.12 - 0.052, MinY = -0.39 + 0.105;
    const std::string Subtitle = "Engine, game/mod, and map downloads are processed in one queue.";
    // 2000 pixels: room for more than 12 rows, the cap stops there; 720: the space ends first.
    for (const int Height : {2000, 720}) {
        SCOPED_TRACE(Height);
        Screen.Height = Height;
        const double P13 = View->WrappedTextLineHeight(13), P18 = View->WrappedTextLineHeight(18);
        // Rows are never closer than a line of their font, or they would overlap.
        EXPECT_GE(P13, Font->GetCellHeight(GLTheme::ScaleTextPx(20, 8, 96)) * 2.0 / Height);
        // The subtitle takes up to two lines, whole where they suffice.
        const std::vector<std::string> Sub = View->WrapTextLines(Subtitle, TextW, 13, 2);
        ASSERT_FALSE(Sub.empty());
        std::size_t Expected = 0;
        for (double Y = 0.39 - 0.045 - std::max(0.041, P18) - double(Sub.size() - 1) * P13 - std::max(0.044, P13);
             Y > MinY && Expected < 12; Y -= P13 + 0.006)
            ++Expected;
        if (Height == 2000)
            EXPECT_EQ(Expected, 12u);
        else
            EXPECT_LT(Expected, 12u);
        Rend.Clear();
        View->Hits.clear();
        View->DrawModal(-1.0, 1.0, 1.0, -1.0);
        const std::vector<RendCall> Lines = Texts();
        // Title, subtitle, the message lines, "OK".
        ASSERT_EQ(Lines.size(), Expected + 2 + Sub.size());
        EXPECT_TRUE(Shows(Lines[0], "Sync failed"));
        for (std::size_t k = 0; k < Sub.size(); ++k)
            EXPECT_TRUE(Shows(Lines[1 + k], Sub[k])) << Sub[k];
        const std::size_t First = 1 + Sub.size();
        EXPECT_TRUE(Shows(Lines[First], "line 1"));
        EXPECT_TRUE(SameColour(Lines[First].Color, SpringLobbyView::kHot));
        EXPECT_TRUE(SameColour(Lines[First + 1].Color, SpringLobbyView::kText));
        EXPECT_TRUE(Shows(Lines[First + Expected - 1], "line " + std::to_string(Expected)));
        EXPECT_TRUE(Shows(Lines.back(), "OK"));
    }
}

TEST_F(controls, ModalKindsTitlesAndButtons)
{
    struct Case
    {
        bool bConfirm, bProgress;
        std::string Title, Message;
        std::vector<std::string> Texts;
        std::vector<Action> Buttons;
    };
    const Case Cases[] = {
        {true, false, "", "Delete it?",
         {"Confirm", "This action modifies local Spring RTS data files.", "Delete it?", "No", "Yes"},
         {Action::CloseModal, Action::ConfirmModalYes}},
        {false, false, "", "\n\n\n",
         {"Sync failed", "The lobby could not sync one or more required content items.",
          "Unable to find a working download source.", "OK"},
         {Action::CloseModal}},
        {false, true, "Map download", "",
         {"Map download", "Engine, game/mod, and map downloads are processed in one queue.",
          "Unable to find a working download source.", "OK"},
         {Action::CloseModal}},
    };
    for (const Case& C : Cases) {
        Window->ModalConfirmation = C.bConfirm;
        Window->ModalProgress = C.bProgress;
        Window->ModalTitle = C.Title;
        Window->ModalMessage = C.Message;
        Rend.Clear();
        View->Hits.clear();
        View->DrawModal(-1.0, 1.0, 1.0, -1.0);
        // A layer over the page, begun before anything of it is drawn.
        ASSERT_FALSE(Rend.Calls().empty());
        EXPECT_EQ(Rend.Calls().front().Name, "BeginCoveringLayer");
        EXPECT_EQ(Rend.Count("BeginCoveringLayer"), 1u);
        const std::vector<RendCall> Lines = Texts();
        // The subtitle wraps to at most two lines of the box.
        std::vector<std::string> Wanted = {C.Texts[0]};
        for (const std::string& Line : View->WrapTextLines(C.Texts[1], 1.12 - 0.052, 13, 2))
            Wanted.push_back(Line);
        Wanted.insert(Wanted.end(), C.Texts.begin() + 2, C.Texts.end());
        ASSERT_EQ(Lines.size(), Wanted.size()) << C.Texts[0];
        for (std::size_t i = 0; i < Lines.size(); ++i)
            EXPECT_TRUE(Shows(Lines[i], Wanted[i])) << Wanted[i];
        std::vector<Action> Buttons;
        for (const Hit& H : View->Hits)
            Buttons.push_back(H.What);
        EXPECT_EQ(Buttons, C.Buttons);
        EXPECT_TRUE(SameColour(Lines[0].Color, SpringLobbyView::kRed));
        const std::vector<RendCall> Top = CallsIn("drawLine", SpringLobbyView::kRed);
        ASSERT_EQ(Top.size(), 1u);
        EXPECT_EQ(Top[0].Args[4], 2.0f);
        EXPECT_NEAR(Top[0].Args[1], 0.39f, 1e-6f) << "the dialog is 0.78 high, centred";
    }
}

TEST_F(controls, RateStripRefreshesItsFigureEvery200Ms)
{
    static const GLColor Figure(0.92f, 0.95f, 0.99f, 1.0f);
    FrameWaitTimer Timer;
    Window->StandaloneShellMode = true;
    Root.Rate = 144.0f;
    struct Step
    {
        std::uint64_t Ms;
        double Measured;
        double Delta; // of the frame timer, used without a measured rate
        double Shown;
    };
    const Step Steps[] = {
        {100000, 50.0, 0.0, 50.0}, {100199, 80.0, 0.0, 50.0}, {100200, 80.0, 0.0, 80.0},
        {100100, 90.0, 0.0, 90.0}, // the clock went back
        {100400, 0.0, 0.02, 50.0}, {100600, 0.0, 0.0, 1000000.0},
    };
    for (const Step& S : Steps) {
        gLobbyWinTicks = S.Ms;
        Root.MeasuredFps = S.Measured;
        Timer.Delta = S.Delta;
        Root.ptWait = &Timer;
        Rend.Clear();
        View->Hits.clear();
        View->DrawStandaloneRateStrip(0.9, -0.9);
        EXPECT_DOUBLE_EQ(View->StandaloneFpsValue, S.Shown) << S.Ms;
    }
    const std::vector<RendCall> Text = CallsIn("drawTexturedQuads", Figure);
    ASSERT_EQ(Text.size(), 1u);
    // Right-aligned text is laid out from its last character back.
    RendCall Reading = Text[0];
    std::reverse(Reading.Quads.begin(), Reading.Quads.end());
    EXPECT_TRUE(Shows(Reading, "FPS 1000000.0 | Rate 144", GLTheme::ScaleTextPx(22, 10, 48)));
    ASSERT_EQ(View->Hits.size(), 2u);
    EXPECT_EQ(View->Hits[0].What, Action::RateUp);
    EXPECT_EQ(View->Hits[1].What, Action::RateDown);
    EXPECT_NEAR(View->Hits[1].X1, 0.9 - 0.016 - 0.088, 1e-12);

    // Without a timer and a measured rate the figure is 0; outside standalone mode no strip.
    Root.ptWait = nullptr;
    Root.MeasuredFps = 0.0;
    gLobbyWinTicks = 101000;
    View->DrawStandaloneRateStrip(0.9, -0.9);
    EXPECT_DOUBLE_EQ(View->StandaloneFpsValue, 0.0);
    Window->StandaloneShellMode = false;
    View->Hits.clear();
    View->DrawStandaloneRateStrip(0.9, -0.9);
    EXPECT_TRUE(View->Hits.empty());
}

TEST_F(controls, HitsStayWithoutARenderer)
{
    Root.pRend = nullptr;
    View->Hits.clear();
    View->DrawButton("Go", 0.0, 0.1, 0.2, 0.0, Action::Join, 0);
    View->DrawButtonText("#main", 0.0, 0.0, 0.2, -0.1, Action::SelectChannel, "#main");
    View->DrawToggleButton("Auto", true, 0.0, -0.1, 0.2, -0.2, Action::AutoLaunch, true);
    View->DrawMultiToggleButton({"a", "b"}, 0, 0.0, -0.2, 0.2, -0.3, Action::SelectRapidRepo);
    View->DrawInput("Host", "h", false, Field::Host, 0.0, -0.3, 0.4);
    std::vector<Action> Seen;
    for (const Hit& H : View->Hits)
        Seen.push_back(H.What);
    EXPECT_EQ(Seen, (std::vector<Action>{Action::Join, Action::SelectChannel, Action::AutoLaunch, Action::SelectRapidRepo,
                                         Action::SelectRapidRepo, Action::LoginField}));
    EXPECT_EQ(View->Hits[1].Text, "#main");
    EXPECT_EQ(View->Hits[1].Value, 0);
    // Without a renderer the strip shows nothing and takes no clicks.
    Window->StandaloneShellMode = true;
    View->Hits.clear();
    View->DrawStandaloneRateStrip(0.9, -0.9);
    EXPECT_TRUE(View->Hits.empty());
    Root.pRend = &Rend;
}

} // namespace
