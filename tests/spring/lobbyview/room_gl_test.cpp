// The battle room's chat column with a headless GL context and the build's fonts.
// lobbyview.room_chat.<Case> on the recording renderer with the real text renderer: the
// colours of the timestamp, sender, colon and body (host, server and "system" lines, the own
// name in any case, mentions with their letters as written, link lines).
// lobbyview.room_chat_gl.<Case> through the desktop's GL renderer, pixels read back: the
// scissor state put back exactly, and the lines clipped to the chat's text column.
#include <GL/gl.h>

#include <string>
#include <vector>

#include "lobbyview_rend_fixture.h"
#include "room_fixture.h"
#include "spring/lobbystate.h"
#include "text_match.h"

namespace {

using namespace lobbyview_test;
using Layout = SpringLobbyView::RoomLayout;

// The room page's chat step on whichever renderer the fixture put in place.
template <typename Base>
class RoomChatGLBase : public RoomPageFixture<Base>
{
protected:
    void SetUp() override
    {
        RoomPageFixture<Base>::SetUp();
        if (this->HasFatalFailure())
            return;
        this->JoinRoom({{"me"}, {"Host"}, {"bob"}});
    }
    Layout RoomChatGLLayout(double X1, double YTop, double X2, double YBottom) const
    {
        const SpringLobbyView& V = *this->View;
        return SpringLobbyView::ComputeRoomLayout(X1, YTop, X2, YBottom, V.LayoutScaleX, V.LayoutScaleY,
                                                  V.RoomChatSplitRatio, this->Screen.Width,
                                                  2.0 * V.HalfCellHeight(13));
    }
    void RoomChatGLDrawChat(const Layout& L)
    {
        SpringLobbyView& V = *this->View;
        V.Hits.clear();
        V.SelectableChatLines.clear();
        V.NextSelectableChatLineId = 0;
        V.DrawRoomChat(L, this->Window->State.Battles.back());
    }
    void RoomChatGLSay(const std::string& Sender, const std::string& Text, bool bServer = false)
    {
        springlobby::ChatMessage M;
        M.Channel = "battle";
        M.Sender = Sender;
        M.Text = Text;
        M.IsServer = bServer;
        M.Timestamp = "09:15:00";
        springlobby::AddChannelMessage(this->Window->State, M);
    }
};

class room_chat : public RoomChatGLBase<LobbyViewGLTest>
{
protected:
    void RoomChatGLDraw(const Layout& L)
    {
        Rend.Clear();
        Rend.beginFrame();
        RoomChatGLDrawChat(L);
        Rend.endFrame();
    }
    // The colours of the drawn texts that show exactly Text.
    std::vector<GLColor> ColoursOf(const std::string& Text) const
    {
        std::vector<GLColor> Found;
        for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
            if (video_test::ShowsText(Call, Text, *Font, 20))
                Found.push_back(Call.Color);
        return Found;
    }
    bool DrewIn(const std::string& Text, const GLColor& Colour) const
    {
        const std::vector<GLColor> Found = ColoursOf(Text);
        return Found.size() == 1 && SameColour(Found[0], Colour);
    }
};

TEST_F(room_chat, LineColoursMarkHostServerSystemAndTheOwnName)
{
    struct Case
    {
        const char* Sender;
        bool bServer;
        const char* Body;
        GLColor SenderColour, BodyColour;
    };
    const GLColor Hot = SpringLobbyView::kHot, Text = SpringLobbyView::kText, Blue = SpringLobbyView::kBlue,
                  Red = SpringLobbyView::kRed;
    const Case Cases[] = {
        {"Host", false, "host speaks", Blue, Hot},
        {"ChanServ", true, "server notice", Blue, Hot},
        {"system", false, "lobby notice", Blue, Hot},
        {"bob", false, "plain words", Blue, Text},
        {"ME", false, "own words", Red, Text},
        {"mE", false, "own words again", Red, Text},
        {"mee", false, "not quite", Blue, Text},
    };
    for (const Case& C : Cases)
        RoomChatGLSay(C.Sender, C.Body, C.bServer);
    RoomChatGLDraw(RoomChatGLLayout(-1.0, 0.9, 1.0, -1.0));
    for (const Case& C : Cases) {
        EXPECT_TRUE(DrewIn(C.Sender, C.SenderColour)) << C.Sender;
        EXPECT_TRUE(DrewIn(C.Body, C.BodyColour)) << C.Body;
    }
    // The bracketed time and the colon of every line in blue.
    EXPECT_EQ(ColoursOf("[09:15:00] ").size(), std::size(Cases));
    for (const GLColor& Colour : ColoursOf("[09:15:00] "))
        EXPECT_TRUE(SameColour(Colour, Blue));
    EXPECT_EQ(ColoursOf(": ").size(), std::size(Cases));

    // The configured name stands in while the server has given none.
    Window->State.Username.clear();
    Window->Settings.Username = "Bob";
    RoomChatGLDraw(RoomChatGLLayout(-1.0, 0.9, 1.0, -1.0));
    EXPECT_TRUE(DrewIn("bob", Red));
    EXPECT_TRUE(DrewIn("ME", Blue));
}

TEST_F(room_chat, MentionsKeepTheirLettersAndNoNameMarksNothing)
{
    RoomChatGLSay("Host", "hi ME and Me, meet");
    const Layout L = RoomChatGLLayout(-1.0, 0.9, 1.0, -1.0);
    RoomChatGLDraw(L);
    std::vector<std::string> Red, Hot;
    const char* const Pieces[] = {"ME", "Me", "me", "hi ", " and ", ", ", "et"};
    for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
        for (const char* Piece : Pieces)
            if (video_test::ShowsText(Call, Piece, *Font, 20)) {
                if (SameColour(Call.Color, SpringLobbyView::kRed))
                    Red.push_back(Piece);
                else if (SameColour(Call.Color, SpringLobbyView::kHot))
                    Hot.push_back(Piece);
            }
    EXPECT_EQ(Red, (std::vector<std::string>{"ME", "Me", "me"}));
    EXPECT_EQ(Hot, (std::vector<std::string>{"hi ", " and ", ", ", "et"}));

    // Without a local name in either place the body is one plain text.
    Window->State.Username.clear();
    Window->Settings.Username.clear();
    RoomChatGLDraw(L);
    EXPECT_TRUE(DrewIn("hi ME and Me, meet", SpringLobbyView::kHot));
    for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
        EXPECT_FALSE(SameColour(Call.Color, SpringLobbyView::kRed));
}

TEST_F(room_chat, LinkLinesArePurpleAndUnderlined)
{
    const std::string Address = "https://example.com/" + std::string(150, 'z');
    RoomChatGLSay("bob", Address);
    const Layout L = RoomChatGLLayout(-1.0, 0.9, 1.0, -1.0);
    RoomChatGLDraw(L);
    const double lh = View->WrappedTextLineHeight(13) + 0.006;
    std::size_t Pieces = 0;
    for (const SpringLobbyView::SelectableChatLine& Line : View->SelectableChatLines) {
        const std::string Body = Line.Text.substr(std::string("[09:15:00] bob: ").size());
        const std::vector<GLColor> Colours = ColoursOf(Body); // middle pieces may repeat
        ASSERT_FALSE(Colours.empty()) << Body;
        for (const GLColor& Colour : Colours)
            EXPECT_TRUE(SameColour(Colour, SpringLobbyView::kLinkPurple)) << Body;
        const double y = (Line.YTop + Line.YBottom) / 2;
        const double x = L.X1 + 0.008 + View->MeasureTextAdvance("[09:15:00] bob: ", 13);
        bool bUnderlined = false;
        for (const RendCall& Call : CallsIn("drawLine", SpringLobbyView::kLinkPurple))
            bUnderlined |= Call.Args[0] == float(x) && Call.Args[1] == float(y - 0.42 * lh)
                           && Call.Args[2] == float(x + View->MeasureTextAdvance(Body, 13));
        EXPECT_TRUE(bUnderlined) << Body;
        ++Pieces;
    }
    EXPECT_GE(Pieces, 2u);
}

class room_chat_gl : public RoomChatGLBase<LobbyViewRendTest>
{
protected:
    // One screen frame in which Draw runs inside a draw group; the frame read back.
    template <typename Fn>
    std::vector<tarvik_test::RGBA8> RoomChatGLFrame(Fn&& Draw)
    {
        GL->Bind();
        glDisable(GL_SCISSOR_TEST);
        Renderer.invalidateGLStateCache();
        EXPECT_TRUE(Renderer.BeginScreenFrame(GL->Width(), GL->Height()));
        Renderer.beginFrame();
        Draw();
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        glFinish();
        glDisable(GL_SCISSOR_TEST);
        return GL->ReadAll();
    }
    // The pixels of the band from x1 to x2 within Half of y that are not Ref.
    int CountNot(const std::vector<tarvik_test::RGBA8>& Pixels, double X1, double X2, double Y, double Half,
                 const tarvik_test::RGBA8& Ref) const
    {
        int Count = 0;
        for (double x = X1; x <= X2; x += 1.0 / GL->Width())
            for (double y = Y - Half; y <= Y + Half; y += 1.0 / GL->Height())
                Count += !(At(Pixels, x, y) == Ref);
        return Count;
    }
};

TEST_F(room_chat_gl, ScissorStateIsPutBackExactly)
{
    for (int i = 0; i < 30; ++i)
        RoomChatGLSay("bob", "line " + std::to_string(i) + " with a few words to wrap");
    struct Case
    {
        const char* What;
        bool bEnabled;
        GLint Box[4];
        double X1, YTop, X2, YBottom;
    };
    const Case Cases[] = {
        {"enabled with a box", true, {13, 17, 400, 300}, -1.0, 1.0, 1.0, -1.0},
        {"disabled with a box", false, {5, 6, 7, 8}, -1.0, 1.0, 1.0, -1.0},
        {"disabled, the whole drawable", false, {0, 0, 960, 540}, -0.8, 0.7, 0.6, -0.9},
        {"enabled, the chat off the screen", true, {1, 2, 3, 4}, 2.0, 1.0, 4.0, -1.0},
    };
    const auto Read = [](bool& bEnabled, std::vector<GLint>& Box) {
        bEnabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        Box.assign(4, -1);
        glGetIntegerv(GL_SCISSOR_BOX, Box.data());
    };

    // On the recording renderer nothing but the chat touches the GL state: whatever state the
    // caller left, the chat puts back.
    Root.pRend = &Rend;
    GL->Bind();
    for (const Case& C : Cases) {
        C.bEnabled ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        glScissor(C.Box[0], C.Box[1], C.Box[2], C.Box[3]);
        Rend.Clear();
        Rend.beginFrame();
        RoomChatGLDrawChat(RoomChatGLLayout(C.X1, C.YTop, C.X2, C.YBottom));
        Rend.endFrame();
        bool bAfter = false;
        std::vector<GLint> After;
        Read(bAfter, After);
        EXPECT_GT(View->SelectableChatLines.size(), 3u) << C.What;
        EXPECT_EQ(bAfter, C.bEnabled) << C.What;
        EXPECT_EQ(After, std::vector<GLint>(C.Box, C.Box + 4)) << C.What;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << C.What;
    }
    glDisable(GL_SCISSOR_TEST);

    // Through the desktop's renderer, inside a clip of its own and outside any: the renderer
    // finds its state as it left it after the chat.
    Root.pRend = &Renderer;
    for (const bool bOwnClip : {true, false}) {
        bool bBefore = false, bAfter = false;
        std::vector<GLint> Before, After;
        RoomChatGLFrame([&] {
            if (bOwnClip) {
                ASSERT_TRUE(Renderer.PushScissor(-0.9, 0.8, 0.7, -0.6));
            }
            Renderer.flushFrame();
            Read(bBefore, Before);
            RoomChatGLDrawChat(RoomChatGLLayout(-1.0, 1.0, 1.0, -1.0));
            Renderer.flushFrame();
            Read(bAfter, After);
            if (bOwnClip)
                Renderer.PopScissor();
        });
        EXPECT_EQ(bBefore, bOwnClip);
        EXPECT_EQ(bAfter, bBefore) << bOwnClip;
        EXPECT_EQ(After, Before) << bOwnClip;
    }
}

TEST_F(room_chat_gl, LinesAreClippedToTheTextColumn)
{
    // A narrow page: the prefix alone is wider than the wrap width. It is cut in its middle to
    // half the line, so every line keeps room for the message and ends inside the column.
    RoomChatGLSay("a_long_sender_nm", "abcdefghi");
    const Layout L = RoomChatGLLayout(-0.9, 0.9, -0.2, -0.9);
    const double tx = L.X1 + 0.008, tr = L.Xl - 0.028;
    ASSERT_GT(tr, tx);
    const std::string Prefix = "[09:15:00] a_long_sender_nm: ";
    ASSERT_GT(tx + View->MeasureTextAdvance(Prefix, 13), L.Xl + 0.1);

    // A line away from the title above the first one.
    double LineY = 0.0;
    std::string LineText;
    const std::vector<tarvik_test::RGBA8> Clipped = RoomChatGLFrame([&] {
        RoomChatGLDrawChat(L);
        ASSERT_GE(View->SelectableChatLines.size(), 3u);
        const SpringLobbyView::SelectableChatLine& Line = View->SelectableChatLines[2];
        LineY = (Line.YTop + Line.YBottom) / 2;
        LineText = Line.Text;
    });
    EXPECT_NE(LineText.find("..."), std::string::npos) << LineText;
    EXPECT_LE(View->MeasureTextAdvance(LineText, 13), tr - tx + 1e-9) << LineText;
    // The same line drawn without a clip, for comparison.
    const std::vector<tarvik_test::RGBA8> Unclipped = RoomChatGLFrame(
        [&] { View->DrawTextWithLinks(tx, LineY, LineText, 13, SpringLobbyView::kText, {}); });
    Save(Clipped, "room-chat-clipped.png");

    const tarvik_test::RGBA8 Black{0, 0, 0, 255};
    const double Half = 0.012;
    EXPECT_EQ(CountNot(Unclipped, L.Xl + 0.01, L.X2, LineY, Half, Black), 0) << "the line fits the column";
    EXPECT_EQ(CountNot(Clipped, L.Xl + 0.01, L.X2, LineY, Half, Black), 0) << "nothing of it right of the chat";
    // Right of the text column, before the scroll track, only the area's fill; left of it the text.
    const tarvik_test::RGBA8 Fill = At(Clipped, tr + 0.006, View->RoomChatYBottom + 0.012);
    EXPECT_EQ(CountNot(Clipped, tr + 0.005, L.Xl - 0.021, LineY, Half, Fill), 0);
    EXPECT_GT(CountNot(Clipped, tx, tr, LineY, Half, Fill), 0) << "the line's start is drawn";
}

} // namespace
