// The battle room's chat column: cached wrapped lines, clip, scroll bar and input row.
//
// Messages, senders and timestamps are server text of any bytes and length. Only the lines
// that fit are drawn and registered; wrapping runs only when a cache key changes.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/raw_gl_scope.h"
#include "core/rend.h"
#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"
#include "text/glcolor.h"
#include "ui/glutf8.h"

namespace {

// Cut so that a sender of any length keeps the colon in the line's first cells.
constexpr std::size_t kRoomChatSenderBytes = 16;

const springlobby::ChannelState* RoomChatBattleChannel(const springlobby::LobbyState& State)
{
    for (const springlobby::ChannelState& Channel : State.Channels)
        if (Channel.Name == "battle")
            return &Channel;
    return nullptr;
}

// The chat clip around the lines. The caller's scissor state is read before the renderer
// submits its batch (which may apply the renderer's own clip) and put back exactly after the
// clipped lines are submitted; the renderer then sets its state again for what follows.
class RoomChatScissorScope
{
public:
    explicit RoomChatScissorScope(const int* Box)
    {
        if (!Box)
            return;
        bWasEnabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        glGetIntegerv(GL_SCISSOR_BOX, Saved);
        Raw.emplace();
        glEnable(GL_SCISSOR_TEST);
        glScissor(Box[0], Box[1], Box[2], Box[3]);
    }
    ~RoomChatScissorScope()
    {
        if (!Raw)
            return;
        if (p && p->pRend)
            p->pRend->flushFrame();
        if (bWasEnabled)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        glScissor(Saved[0], Saved[1], Saved[2], Saved[3]);
    }
    RoomChatScissorScope(const RoomChatScissorScope&) = delete;
    RoomChatScissorScope& operator=(const RoomChatScissorScope&) = delete;

private:
    bool bWasEnabled = false;
    GLint Saved[4] = {};
    std::optional<RawGLScope> Raw;
};

} // namespace

bool SpringLobbyView::RoomChatClipPixels(double x1, double yTop, double x2, double yBottom, int WidthPx,
                                         int HeightPx, int Box[4])
{
    const double Left = std::clamp(std::min(x1, x2), -1.0, 1.0), Right = std::clamp(std::max(x1, x2), -1.0, 1.0);
    const double Bottom = std::clamp(std::min(yTop, yBottom), -1.0, 1.0),
                 Top = std::clamp(std::max(yTop, yBottom), -1.0, 1.0);
    // Also false for NaN edges, which fail every comparison.
    if (!(Right > Left) || !(Top > Bottom))
        return false;
    const int W = std::max(WidthPx, 1), H = std::max(HeightPx, 1);
    const auto ToPixel = [](double v, int Size, bool bUp) {
        const double Px = (v + 1.0) * 0.5 * Size;
        return std::clamp(static_cast<int>(bUp ? std::ceil(Px) : std::floor(Px)), 0, Size);
    };
    const int L = ToPixel(Left, W, false), R = ToPixel(Right, W, true);
    const int B = ToPixel(Bottom, H, false), T = ToPixel(Top, H, true);
    Box[0] = L;
    Box[1] = B;
    Box[2] = std::max(R - L, 1);
    Box[3] = std::max(T - B, 1);
    return true;
}

void SpringLobbyView::DrawRoomChat(const RoomLayout& L, const springlobby::BattleInfo& Battle)
{
    static const GLColor AreaFill(0.01f, 0.018f, 0.026f, 0.72f), AreaEdge(0.045f, 0.12f, 0.145f, 1.0f),
        Track(0.018f, 0.032f, 0.042f, 1.0f);
    if (!Window)
        return;
    const springlobby::LobbyState& State = Window->State;
    const double x1 = L.X1, xl = L.Xl, yBottom = L.YBottom;
    const double tx = x1 + 0.008, tr = xl - 0.028;
    const double ww = std::max(0.0, tr - tx);
    const double lh = WrappedTextLineHeight(13) + 0.006;
    const double hh = 0.46 * lh, ud = 0.42 * lh;
    const double AreaTop = L.ChatTop, AreaBottom = yBottom + 0.141;
    // Each line's slot lies inside the area, the first one starting at its top.
    const double FirstY = AreaTop - lh / 2.0, LowestY = AreaBottom + std::max(0.028, lh / 2.0);
    const double Slots = (FirstY - LowestY) / lh;
    const int V = std::max(0, static_cast<int>(std::clamp(std::trunc(Slots), -1.0, 1e6)) + 1);

    DrawText("Battle chat", x1, L.Heading, 15, kDim);

    const springlobby::ChannelState* Channel = RoomChatBattleChannel(State);
    const std::size_t MessageCount = Channel ? Channel->Messages.size() : 0;
    const std::uint64_t Revision = Channel ? Channel->MessageRevision : 0;

    DrawRect(x1, AreaTop, xl, AreaBottom, AreaFill);
    DrawLine(x1, AreaTop, xl, AreaTop, AreaEdge, 1.0);
    DrawLine(x1, AreaBottom, xl, AreaBottom, AreaEdge, 1.0);

    const std::size_t BodyLimit = static_cast<std::size_t>(std::llround(ww * 1000.0));
    if (MessageCount != RoomChatCachedMessageCount || Revision != RoomChatCachedMessageRevision
        || BodyLimit != RoomChatCachedBodyLimit || Battle.Host != RoomChatCachedHost) {
        RoomChatLineCache.clear();
        RoomChatLineCache.reserve(MessageCount);
        RoomChatCachedMessageCount = MessageCount;
        RoomChatCachedMessageRevision = Revision;
        RoomChatCachedBodyLimit = BodyLimit;
        RoomChatCachedHost = Battle.Host;
        const std::string Now = MessageCount > 0 ? springlobby::CurrentChatTimestamp() : std::string();
        // Each sender cut once for the whole chat, in its middle; senders that would then
        // read alike while they differ keep the part where they differ instead, so their
        // lines do not read as one speaker's.
        std::map<std::string, std::string> ShownSenders;
        for (std::size_t k = 0; k < MessageCount; ++k)
            ShownSenders.emplace(Channel->Messages[k].Sender, std::string());
        {
            std::vector<std::string> Senders;
            std::map<std::string, int> Readings;
            for (auto& Entry : ShownSenders) {
                Senders.push_back(Entry.first);
                Entry.second = springlobby::Utf8ElideMiddle(Entry.first, kRoomChatSenderBytes);
                ++Readings[Entry.second];
            }
            const std::vector<std::string> Apart =
                GLUtf8::ElideMiddleApart(Senders, static_cast<int>(kRoomChatSenderBytes));
            std::size_t k = 0;
            for (auto& Entry : ShownSenders) {
                if (Readings[Entry.second] > 1)
                    Entry.second = Apart[k];
                ++k;
            }
        }
        for (std::size_t k = 0; k < MessageCount; ++k) {
            const springlobby::ChatMessage& Message = Channel->Messages[k];
            RoomChatDrawLine Line;
            Line.Timestamp = Message.Timestamp.empty() ? Now : Message.Timestamp;
            Line.Sender = ShownSenders[Message.Sender];
            // As the wrap shows it: cut in its middle where the column is too narrow for it.
            Line.Prefix = ChatWrapShownPrefix("[" + Line.Timestamp + "] " + Line.Sender + ": ", ww, 13);
            Line.FromHost = !Battle.Host.empty() && Message.Sender == Battle.Host;
            Line.System = Message.IsServer || Message.Sender == "system";
            for (ChatWrapLine& Wrapped : WrapChatMessageToWidth(Line.Prefix, Message.Text, ww, 13, 0)) {
                Line.Text = std::move(Wrapped.first);
                Line.LinkOverride = std::move(Wrapped.second);
                RoomChatLineCache.push_back(Line);
            }
        }
    }

    const int LineCount = static_cast<int>(std::min<std::size_t>(RoomChatLineCache.size(), 1u << 30));
    RoomChatX1 = x1, RoomChatYTop = AreaTop, RoomChatX2 = xl, RoomChatYBottom = AreaBottom;
    RoomChatMaxScrollLines = std::max(0, LineCount - V);
    RoomChatScrollLines = std::clamp(RoomChatScrollLines, 0, RoomChatMaxScrollLines);
    const int First = std::max(0, LineCount - V - RoomChatScrollLines);
    const int End = std::min(LineCount, First + V);

    const std::string OwnName = springlobby::LowerText(springlobby::LocalUserName(State, Window->Settings));
    RoomChatScrollX1 = xl - 0.018;
    RoomChatScrollX2 = xl - 0.004;

    {
        int Box[4] = {};
        const bool bClip = p && p->pCoreSDL
                           && RoomChatClipPixels(tx, RoomChatYTop, tr, RoomChatYBottom, p->pCoreSDL->Width,
                                                 p->pCoreSDL->Height, Box);
        const RoomChatScissorScope Clip(bClip ? Box : nullptr);
        for (int i = First; i < End; ++i) {
            const RoomChatDrawLine& Line = RoomChatLineCache[static_cast<std::size_t>(i)];
            const double y = FirstY - double(i - First) * lh;
            SelectableChatLine Selectable{NextSelectableChatLineId++, RoomChatX1, y + hh, RoomChatScrollX1 - 0.004,
                                          y - hh, tx, Line.Text};
            DrawChatSelectionHighlight(Selectable);
            SelectableChatLines.push_back(std::move(Selectable));

            const GLColor& Base = Line.FromHost || Line.System ? kHot : kText;
            // The body follows the prefix as the line holds it, whole or cut.
            const std::string Body =
                Line.Text.size() > Line.Prefix.size() ? Line.Text.substr(Line.Prefix.size()) : std::string();
            double x = tx;
            const auto Piece = [&](const std::string& Text, const GLColor& Colour, const std::string& Own) {
                DrawTextWithLinks(x, y, Text, 13, Colour, Own);
                x += MeasureTextAdvance(Text, 13);
            };
            if (Line.Prefix.size() == Line.Timestamp.size() + Line.Sender.size() + 5) {
                Piece("[" + Line.Timestamp + "] ", kBlue, {});
                Piece(Line.Sender, !OwnName.empty() && springlobby::LowerText(Line.Sender) == OwnName ? kRed : kBlue,
                      {});
                Piece(": ", kBlue, {});
            } else {
                Piece(Line.Prefix, kBlue, {});
            }
            if (!Line.LinkOverride.empty()) {
                const double W = MeasureTextAdvance(Body, 13);
                DrawText(Body, x, y, 13, kLinkPurple);
                DrawLine(x, y - ud, x + W, y - ud, kLinkPurple, 1.0);
                Hits.push_back({x, y + hh, x + W, y - hh, Action::OpenUrl, 0, Line.LinkOverride});
            } else {
                // Addresses get their hits, the own name its red with the letters as written;
                // without an own name the body is plain.
                DrawTextWithLinks(x, y, Body, 13, Base, OwnName);
            }
        }
    }

    // Scroll bar: the thumb at the bottom for the newest lines, at the top for the oldest.
    DrawRect(xl - 0.018, RoomChatYTop - 0.006, xl - 0.004, RoomChatYBottom + 0.006, Track);
    RoomChatScrollTrackTop = RoomChatYTop - 0.01;
    RoomChatScrollTrackBottom = RoomChatYBottom + 0.01;
    RoomChatScrollThumbTop = RoomChatScrollTrackTop;
    RoomChatScrollThumbBottom = RoomChatScrollTrackBottom;
    if (RoomChatMaxScrollLines < 1) {
        DrawRect(xl - 0.016, RoomChatScrollTrackTop, xl - 0.006, RoomChatScrollTrackBottom, kDim);
    } else {
        const double M = RoomChatScrollTrackTop - RoomChatScrollTrackBottom;
        const double h = std::max(0.04, double(V) / double(std::max(LineCount, V)) * std::max(M, 0.001));
        const double u = std::max(M - h, 0.001);
        const int s = std::clamp(RoomChatScrollLines, 0, RoomChatMaxScrollLines);
        RoomChatScrollThumbTop = RoomChatScrollTrackBottom + h + u * double(s) / RoomChatMaxScrollLines;
        RoomChatScrollThumbBottom = RoomChatScrollThumbTop - h;
        DrawRect(xl - 0.016, RoomChatScrollThumbTop, xl - 0.006, RoomChatScrollThumbBottom, kHot);
    }

    // The button as wide as its caption, 0.095 at least; the field ends 0.01 before it.
    const double SendW = std::max(0.095, MeasureTextAdvance("Send", 20) + 0.012);
    DrawInput("Message", Window->ChatDraft, false, SpringLobbyWindow::LoginField::Chat, x1, yBottom + 0.074,
              xl - SendW - 0.01);
    DrawButton("Send", xl - SendW, yBottom + 0.074, xl, yBottom + 0.03, Action::Chat, 0);
}
