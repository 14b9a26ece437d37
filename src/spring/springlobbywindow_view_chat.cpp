// SpringLobbyView: the Chat page (the roster of private conversations, users and channels, the
// conversation viewport with its scroll bar, the input row) and the Log page, with the chat
// text layout the battle room shares: WrapChatMessageToWidth and DrawTextWithLinks.
//
// Index
//   Text layout    WrapChatMessageToWidth, SplitChatLinkPieces, DrawTextWithLinks
//   Chat page      DrawChat (roster, conversation)
//   Log page       DrawLog
//
// Messages, channel and user names are server text of any length and any bytes. Widths are
// byte counts times one cell; cuts of words and names fall on UTF-8 character boundaries.
// Only the rows that fit are drawn, however many channels, users or lines there are.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "spring/springlobbywindow.h"
#include "spring/springlobbywindow_text.h"
#include "ui/glutf8.h"
#include "text/glcolor.h"
#include "ui/glutf8.h"

namespace {

// The channel name in a message's line prefix, which repeats on every wrapped line.
constexpr std::size_t kChatTagChannelBytes = 24;

bool LobbyChatIsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool LobbyChatIsAddress(std::string_view Word)
{
    return Word.starts_with("http://") || Word.starts_with("https://");
}

// Trailing punctuation that closes a sentence rather than the address.
bool LobbyChatIsTrailingMark(char c)
{
    switch (c) {
    case '!': case ')': case ',': case '.': case ':': case ';': case '?': case ']': case '}':
        return true;
    default:
        return false;
    }
}

bool LobbyChatEndsAddress(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '<' || c == '>';
}

} // namespace

// [SECTION] Text layout

const std::string& SpringLobbyView::ChatLinkText::str() const
{
    static const std::string None;
    return Shared ? *Shared : None;
}

std::ostream& operator<<(std::ostream& Out, const SpringLobbyView::ChatLinkText& Link)
{
    return Out << '"' << Link.str() << '"';
}

std::string SpringLobbyView::ChatWrapShownPrefix(const std::string& prefix, double maxWidth, int px) const
{
    if (maxWidth <= 0.0)
        return prefix;
    const double Cell = std::max(MeasureTextAdvance("M", px), 1e-9);
    const double Room = std::floor(maxWidth * 2.0 / 3.0 / Cell + 1e-9);
    return double(prefix.size()) <= Room ? prefix : springlobby::Utf8ElideMiddle(prefix, std::size_t(Room));
}

std::vector<SpringLobbyView::ChatWrapLine> SpringLobbyView::WrapChatMessageToWidth(const std::string& prefix,
                                                                                   const std::string& message,
                                                                                   double maxWidth, int px,
                                                                                   std::size_t maxLines) const
{
    std::vector<ChatWrapLine> Lines;
    if (maxWidth <= 0.0) {
        Lines.push_back({prefix + message, {}});
        return Lines;
    }
    const double Cell = std::max(MeasureTextAdvance("M", px), 1e-9);
    const std::string Shown = ChatWrapShownPrefix(prefix, maxWidth, px);
    const auto Fits = [&](std::size_t Bytes) { return double(Shown.size() + Bytes) * Cell <= maxWidth; };
    const auto Full = [&] { return maxLines != 0 && Lines.size() >= maxLines; };

    std::string Current;
    const std::size_t N = message.size();
    std::size_t i = 0;
    while (i < N) {
        while (i < N && LobbyChatIsBlank(message[i]))
            ++i;
        if (i >= N)
            break;
        std::size_t End = i;
        while (End < N && !LobbyChatIsBlank(message[End]))
            ++End;
        const std::string_view Word(message.data() + i, End - i);
        i = End;

        if (Fits(Current.empty() ? Word.size() : Current.size() + 1 + Word.size())) {
            if (!Current.empty())
                Current += ' ';
            Current += Word;
            continue;
        }
        if (!Current.empty()) {
            Lines.push_back({Shown + Current, {}});
            Current.clear();
            if (Full())
                return Lines;
        }
        if (Fits(Word.size())) {
            Current.assign(Word);
            continue;
        }
        // Too wide even alone: cut into the longest leading parts that fit, each a whole number
        // of characters and at least one. Every piece of an address opens the whole address,
        // its last one too; any other word's fitting rest carries on as the line.
        const bool bAddress = LobbyChatIsAddress(Word);
        const std::string WordText(Word);
        const ChatLinkText Link = bAddress ? ChatLinkText(WordText) : ChatLinkText();
        std::size_t From = 0;
        while (From < WordText.size()) {
            const std::size_t Left = WordText.size() - From;
            if (!bAddress && Fits(Left)) {
                Current.assign(WordText, From, Left);
                break;
            }
            std::size_t Lo = 1, Hi = Left;
            while (Lo < Hi) {
                const std::size_t Mid = (Lo + Hi + 1) / 2;
                if (Fits(Mid))
                    Lo = Mid;
                else
                    Hi = Mid - 1;
            }
            std::size_t Cut = static_cast<std::size_t>(GLUtf8::CharStart(WordText, static_cast<int>(From + Lo)));
            if (Cut <= From)
                Cut = static_cast<std::size_t>(GLUtf8::NextCharIndex(WordText, static_cast<int>(From)));
            Lines.push_back({Shown + WordText.substr(From, Cut - From), Link});
            From = Cut;
            if (Full())
                return Lines;
        }
    }
    if (!Current.empty())
        Lines.push_back({Shown + Current, {}});
    if (Lines.empty())
        Lines.push_back({Shown, {}});
    return Lines;
}

std::vector<SpringLobbyView::ChatTextPiece> SpringLobbyView::SplitChatLinkPieces(const std::string& text)
{
    std::vector<ChatTextPiece> Pieces;
    std::size_t Pos = 0;
    while (Pos < text.size()) {
        const std::size_t Http = text.find("http://", Pos), Https = text.find("https://", Pos);
        const std::size_t Start = std::min(Http, Https);
        if (Start == std::string::npos)
            break;
        std::size_t End = Start;
        while (End < text.size() && !LobbyChatEndsAddress(text[End]))
            ++End;
        // "http://" and "https://" end in '/', which is no trailing mark, so the link keeps them.
        while (End > Start && LobbyChatIsTrailingMark(text[End - 1]))
            --End;
        if (Start > Pos)
            Pieces.push_back({text.substr(Pos, Start - Pos), false});
        Pieces.push_back({text.substr(Start, End - Start), true});
        Pos = End;
    }
    if (Pos < text.size())
        Pieces.push_back({text.substr(Pos), false});
    return Pieces;
}

void SpringLobbyView::DrawTextWithLinks(double x, double y, const std::string& text, int px, const GLColor& baseColor,
                                        const std::string& ownName)
{
    const double RowH = WrappedTextLineHeight(px) + 0.006;
    const double Cell = MeasureTextAdvance("M", px);
    double X = x;
    for (const ChatTextPiece& Piece : SplitChatLinkPieces(text)) {
        const double W = MeasureTextAdvance(Piece.Text, px);
        if (Piece.Link) {
            DrawText(Piece.Text, X, y, px, kLinkPurple);
            DrawLine(X, y - 0.42 * RowH, X + W, y - 0.42 * RowH, kLinkPurple, 1.0);
            Hits.push_back({X, y + 0.46 * RowH, X + W, y - 0.46 * RowH, Action::OpenUrl, 0, Piece.Text});
        } else if (ownName.empty()) {
            DrawText(Piece.Text, X, y, px, baseColor);
        } else {
            // The name's letters as they stand in the text, in red; the rest in the base colour.
            const std::string Lower = springlobby::LowerText(Piece.Text);
            std::size_t From = 0;
            while (From < Piece.Text.size()) {
                const std::size_t Found = Lower.find(ownName, From);
                const std::size_t PlainEnd = Found == std::string::npos ? Piece.Text.size() : Found;
                if (PlainEnd > From)
                    DrawText(Piece.Text.substr(From, PlainEnd - From), X + Cell * double(From), y, px, baseColor);
                if (Found == std::string::npos)
                    break;
                DrawText(Piece.Text.substr(Found, ownName.size()), X + Cell * double(Found), y, px, kRed);
                From = Found + ownName.size();
            }
        }
        X += W;
    }
}

// [SECTION] Chat page

void SpringLobbyView::DrawChat(double x1, double yTop, double x2, double yBottom)
{
    static const GLColor SelectedBand(0.08f, 0.15f, 0.08f, 1.0f), Track(0.018f, 0.032f, 0.042f, 1.0f),
        ViewportFill(0.01f, 0.018f, 0.026f, 0.54f), ViewportEdge(0.045f, 0.12f, 0.145f, 1.0f);
    SelectableChatLines.clear();
    NextSelectableChatLineId = 0;
    if (!Window)
        return;
    const springlobby::LobbyState& State = Window->State;
    const double RowH = WrappedTextLineHeight(13) + 0.006;
    const double Half = 0.46 * RowH;
    const double rosterX2 = x1 + std::clamp((x2 - x1) * 0.26, 0.22, 0.34);
    const double BandX1 = x1 - 0.004;

    // Roster: private conversations, users, channels.
    std::vector<const springlobby::ChannelState*> Private, Public;
    for (const springlobby::ChannelState& Channel : State.Channels)
        (springlobby::IsPrivateChannelName(Channel.Name) ? Private : Public).push_back(&Channel);

    // The private and user rows stop short of the bottom so that the channel section keeps
    // room for its header and a first row: 0.22 (0.28 for private rows) at a small line
    // pitch, more where the font's own lines are taller.
    const double HeadingStep = WrappedTextLineHeight(15) + 0.008;
    const double UserStop = std::max(0.22, 2.0 * RowH + 0.018 + HeadingStep + 0.02);
    const double PrivateStop = UserStop + 0.06;

    double y = yTop - 0.012;
    DrawText("Private", x1, y, 15, kHot);
    y -= HeadingStep;
    // Below its heading and above the hint at the page's foot the roster is a list: its
    // names are judged as a list's.
    const double HintY = std::min(yBottom + 0.02, yBottom + 0.036 - HalfCellHeight(13));
    const double RosterTop = y + Half;
    std::vector<std::string> RosterTexts;
    // Its names are cut to the roster, so a long name stops short of the messages, one section
    // at a time, judged over the section's rows in sight: names alike but for their ends lose
    // their middle, names alike but for their middle keep it.
    // A user's marks (" game", " away") are left out when the names are compared, so a user
    // in a game is cut together with the others.
    struct RosterEntry
    {
        std::string Text, Target;
        const GLColor* Colour;
        bool bSelected;
        std::string Mark = {};
    };
    std::vector<RosterEntry> Section;
    const auto DrawSection = [&](int Px, double BandX2) {
        std::vector<std::string> Texts, Marks;
        for (const RosterEntry& Entry : Section) {
            Texts.push_back(Entry.Text);
            Marks.push_back(Entry.Mark);
            RosterTexts.push_back(Entry.Text + Entry.Mark);
        }
        const std::vector<std::string> Shown =
            GLUtf8::ElideMiddleApart(Texts, Marks, FitColumns(BandX2 - x1 - 0.012, Px));
        for (std::size_t k = 0; k < Section.size(); ++k) {
            const RosterEntry& Entry = Section[k];
            if (Entry.bSelected)
                DrawRect(BandX1, y + Half, BandX2, y - Half, SelectedBand);
            DrawText(Shown[k], x1 + 0.006, y, Px, Entry.bSelected ? kHot : *Entry.Colour);
            Hits.push_back({BandX1, y + Half, BandX2, y - Half, Action::SelectChannel, 0, Entry.Target});
            y -= RowH;
        }
        Section.clear();
    };
    for (double Below = y; Section.size() < Private.size() && Section.size() < 6 && Below - yBottom >= PrivateStop;
         Below -= RowH) {
        const springlobby::ChannelState& Channel = *Private[Section.size()];
        Section.push_back({"@" + springlobby::PrivatePeerName(Channel.Name), Channel.Name, &kText,
                           Channel.Name == State.SelectedChannel});
    }
    DrawSection(20, rosterX2 - 0.012);
    if (Private.size() > 6) {
        DrawText("+" + std::to_string(Private.size() - 6) + " private", x1, y, 12, kDim);
        y -= RowH;
    }

    y -= 0.018;
    DrawText("Online " + std::to_string(State.Users.size()), x1, y, 13, kDim);
    y -= RowH;
    std::size_t Shown = 0;
    for (double Below = y; Shown < State.Users.size() && Shown < 10 && Below - yBottom >= UserStop;
         ++Shown, Below -= RowH) {
        const springlobby::UserInfo& User = State.Users[Shown];
        std::string Mark;
        if (User.InGame)
            Mark += " game";
        if (User.Away)
            Mark += " away";
        Section.push_back({User.Name, "pm:" + User.Name, User.Away ? &kDim : &kText, false, Mark});
    }
    DrawSection(13, rosterX2 - 0.012);
    if (Shown < State.Users.size()) {
        DrawText("+" + std::to_string(State.Users.size() - Shown) + " online", x1, y, 12, kDim);
        y -= RowH;
    }

    y -= 0.018;
    DrawRect(x1, y + Half, x1 + 0.026, y - Half, ChatChannelsCollapsed ? kButton : kButtonHover);
    DrawLine(x1, y + Half, x1 + 0.026, y + Half, kBorder, 1.0);
    DrawLine(x1, y - Half, x1 + 0.026, y - Half, kBorder, 1.0);
    DrawText(ChatChannelsCollapsed ? "+" : "-", x1 + 0.008, y - 0.003, 14, kHot);
    DrawText("Channels " + std::to_string(Public.size()), x1 + 0.034, y, 15, kHot);
    Hits.push_back({BandX1, y + Half, rosterX2 - 0.012, y - Half, Action::ToggleChatChannels, 0, {}});

    const double First = y - HeadingStep;
    ChatChannelListX1 = BandX1;
    ChatChannelListX2 = rosterX2 - 0.012;
    ChatChannelListYTop = First + Half;
    ChatChannelListYBottom = yBottom + 0.02;
    ChatChannelScrollX1 = rosterX2 - 0.026;
    ChatChannelScrollX2 = rosterX2 - 0.014;
    ChatChannelScrollTrackTop = ChatChannelListYTop;
    ChatChannelScrollTrackBottom = ChatChannelListYBottom;
    ChatChannelScrollThumbTop = ChatChannelScrollThumbBottom = 0.0;
    if (ChatChannelsCollapsed) {
        ChatChannelScrollRows = ChatChannelMaxScrollRows = 0;
    } else {
        const int Visible = std::max(static_cast<int>(std::floor((First - (yBottom + 0.02)) / RowH)) + 1, 0);
        const int Count = static_cast<int>(std::min<std::size_t>(Public.size(), 1u << 30));
        ChatChannelMaxScrollRows = std::max(Count - Visible, 0);
        ChatChannelScrollRows = std::clamp(ChatChannelScrollRows, 0, ChatChannelMaxScrollRows);
        const double RowX2 = ChatChannelMaxScrollRows > 0 ? rosterX2 - 0.032 : rosterX2 - 0.012;
        y = First;
        for (int k = ChatChannelScrollRows; k < Count && k < ChatChannelScrollRows + Visible; ++k) {
            const springlobby::ChannelState& Channel = *Public[static_cast<std::size_t>(k)];
            Section.push_back({"#" + Channel.Name + " (" + std::to_string(Channel.Users.size()) + ")", Channel.Name,
                               &kText, Channel.Name == State.SelectedChannel});
        }
        DrawSection(13, RowX2);
        if (ChatChannelMaxScrollRows > 0) {
            const double TrackH = std::max(ChatChannelScrollTrackTop - ChatChannelScrollTrackBottom, 0.001);
            DrawRect(ChatChannelScrollX1, ChatChannelScrollTrackTop, ChatChannelScrollX2, ChatChannelScrollTrackBottom,
                     Track);
            const double ThumbH = std::max(double(Visible) / double(std::max(Visible, Count)) * TrackH, 0.04);
            ChatChannelScrollThumbTop = ChatChannelScrollTrackTop
                                        - (TrackH - ThumbH) * double(ChatChannelScrollRows) / ChatChannelMaxScrollRows;
            ChatChannelScrollThumbBottom = ChatChannelScrollThumbTop - ThumbH;
            DrawRect(ChatChannelScrollX1 + 0.002, ChatChannelScrollThumbTop, ChatChannelScrollX2 - 0.002,
                     ChatChannelScrollThumbBottom, kHot);
        }
    }

    NoteList(BandX1, RosterTop, rosterX2 - 0.012, HintY + HalfCellHeight(13), RosterTexts);

    // Conversation.
    const double chatX = rosterX2 + 0.026;
    const std::string& Selected = State.SelectedChannel;
    const bool bPrivate = springlobby::IsPrivateChannelName(Selected);
    const std::string Peer = bPrivate ? springlobby::PrivatePeerName(Selected) : std::string();
    // Cut to the page, a name of any length; the viewport starts below the heading's text.
    DrawText(FitTextMiddle(bPrivate ? "Private @" + Peer : "Channel #" + Selected, x2 - chatX, 16), chatX, yTop - 0.01,
             16, kHot);
    const double HeadingFoot = yTop - 0.01 - HalfCellHeight(16) - 0.004;

    const springlobby::ChannelState* Shown2 = nullptr;
    for (const springlobby::ChannelState& Channel : State.Channels)
        if (Channel.Name == Selected) {
            Shown2 = &Channel;
            break;
        }
    const auto& ChatModelMessages = Window->Chat.Messages;
    const std::size_t MessageCount = Shown2 ? Shown2->Messages.size() : ChatModelMessages.size();
    const auto MessageAt = [&](std::size_t k) -> const springlobby::ChatMessage& {
        return Shown2 ? Shown2->Messages[k] : ChatModelMessages[k];
    };

    MainChatX1 = chatX - 0.006;
    MainChatYTop = std::min(yTop - 0.024, HeadingFoot);
    MainChatX2 = x2;
    MainChatYBottom = yBottom + 0.1;
    MainChatScrollX1 = x2 - 0.014;
    MainChatScrollX2 = x2 - 0.004;
    // The lowest line's text ends above the viewport's foot, clear of the input below it.
    const double BottomBaseline = std::max(yBottom + 0.112, MainChatYBottom + HalfCellHeight(13) + 0.004),
                 TopBaseline = std::min(yTop - 0.042, MainChatYTop - Half - 0.002);
    const int Visible = std::max(static_cast<int>(std::floor((TopBaseline - BottomBaseline) / RowH)) + 1, 0);

    // Wrapping costs a pass over every message; the lines stay while nothing they depend on
    // changed (the channel's revision moves with every change to its messages).
    // A cell short of the scroll bar: the last glyph's ink may reach past its cell.
    const double Cell = MeasureTextAdvance("M", 13);
    const double WrapW = std::max(x2 - 0.022 - chatX - Cell, 0.0);
    const bool bCacheable = MainChatWrapCacheEnabled && Shown2 != nullptr;
    std::string Newest;
    if (MessageCount > 0) {
        const springlobby::ChatMessage& Last = MessageAt(MessageCount - 1);
        Newest = Last.Timestamp + '\n' + Last.Sender + '\n' + Last.Text;
    }
    if (!(bCacheable && MainChatWrapValid && MainChatWrapChannel == Selected
          && MainChatWrapRevision == Shown2->MessageRevision && MainChatWrapCount == MessageCount
          && MainChatWrapWidth == WrapW && MainChatWrapCell == Cell && MainChatWrapNewest == Newest)) {
        MainChatWrapCache.clear();
        const auto TagOf = [&](const springlobby::ChatMessage& Message) {
            return bPrivate ? std::string("[PM] ")
                            : "[" + springlobby::Utf8ElideMiddle(Message.Channel, kChatTagChannelBytes) + "] ";
        };
        // The prefix repeats on every line: a long name is cut so that it leaves at least half
        // of the line to the message. Each sender is cut once for the whole conversation (per
        // tag, which takes its share of the line), in its middle; senders that would then read
        // alike keep the part where they differ, so their lines do not read as one speaker's.
        std::map<std::string, std::map<std::string, std::string>> ShownSenders;
        for (std::size_t k = 0; k < MessageCount; ++k)
            ShownSenders[TagOf(MessageAt(k))].emplace(MessageAt(k).Sender, std::string());
        for (auto& [Tag, Senders] : ShownSenders) {
            std::vector<std::string> Names;
            for (const auto& Entry : Senders)
                Names.push_back(Entry.first);
            const double Room = std::max(WrapW / 2.0 - double(Tag.size() + 2) * Cell, 3.0 * Cell);
            const std::vector<std::string> Apart = FitTextsMiddleApart(Names, Room, 13);
            std::size_t i = 0;
            for (auto& Entry : Senders)
                Entry.second = Apart[i++];
        }
        for (std::size_t k = 0; k < MessageCount; ++k) {
            const springlobby::ChatMessage& Message = MessageAt(k);
            const std::string Tag = TagOf(Message);
            const std::string Prefix = Tag + ShownSenders[Tag][Message.Sender] + ": ";
            for (ChatWrapLine& Line : WrapChatMessageToWidth(Prefix, Message.Text, WrapW, 13, 0))
                MainChatWrapCache.push_back(std::move(Line));
        }
        MainChatWrapValid = bCacheable;
        MainChatWrapChannel = Selected;
        MainChatWrapRevision = Shown2 ? Shown2->MessageRevision : 0;
        MainChatWrapCount = MessageCount;
        MainChatWrapWidth = WrapW;
        MainChatWrapCell = Cell;
        MainChatWrapNewest = std::move(Newest);
    }
    const std::vector<ChatWrapLine>& Lines = MainChatWrapCache;
    const int LineCount = static_cast<int>(std::min<std::size_t>(Lines.size(), 1u << 30));
    MainChatMaxScrollLines = std::max(LineCount - Visible, 0);
    MainChatScrollLines = std::clamp(MainChatScrollLines, 0, MainChatMaxScrollLines);

    DrawRect(MainChatX1, MainChatYTop, MainChatX2, MainChatYBottom, ViewportFill);
    DrawLine(MainChatX1, MainChatYTop, MainChatX2, MainChatYTop, ViewportEdge, 1.0);
    DrawLine(MainChatX1, MainChatYBottom, MainChatX2, MainChatYBottom, ViewportEdge, 1.0);

    const std::string OwnName = springlobby::LowerText(springlobby::LocalUserName(State, Window->Settings));
    const int EndLine = LineCount - MainChatScrollLines;
    const int BeginLine = std::max(EndLine - Visible, 0);
    for (int k = BeginLine; k < EndLine; ++k) {
        const ChatWrapLine& Line = Lines[static_cast<std::size_t>(k)];
        const double LineY = BottomBaseline + double(EndLine - 1 - k) * RowH;
        SelectableChatLine Selectable{NextSelectableChatLineId++, MainChatX1,  LineY + Half, MainChatScrollX1 - 0.004,
                                      LineY - Half,               chatX,       Line.first};
        DrawChatSelectionHighlight(Selectable);
        SelectableChatLines.push_back(std::move(Selectable));
        if (!Line.second.empty()) {
            const double W = MeasureTextAdvance(Line.first, 13);
            DrawText(Line.first, chatX, LineY, 13, kLinkPurple);
            // Under the baseline, clear of the letters (0.013 without a font to say where).
            const double Under = LinkUnderlineDepth(13);
            DrawLine(chatX, LineY - Under, chatX + W, LineY - Under, kLinkPurple, 1.0);
            Hits.push_back({chatX, LineY + Half, chatX + W, LineY - Half, Action::OpenUrl, 0, Line.second});
        } else if (Line.first.find("http://") != std::string::npos || Line.first.find("https://") != std::string::npos) {
            DrawTextWithLinks(chatX, LineY, Line.first, 13, kText, OwnName);
        } else {
            DrawText(Line.first, chatX, LineY, 13, kText);
        }
    }

    MainChatScrollTrackTop = MainChatYTop - 0.006;
    MainChatScrollTrackBottom = MainChatYBottom + 0.006;
    DrawRect(MainChatScrollX1, MainChatScrollTrackTop, MainChatScrollX2, MainChatScrollTrackBottom, Track);
    MainChatScrollThumbTop = MainChatScrollThumbBottom = 0.0;
    if (MainChatMaxScrollLines > 0) {
        const double TrackH = std::max(MainChatScrollTrackTop - MainChatScrollTrackBottom, 0.001);
        const double ThumbH = std::max(double(Visible) / double(std::max<std::size_t>(Visible, MessageCount)) * TrackH, 0.04);
        MainChatScrollThumbTop = MainChatScrollTrackBottom + ThumbH
                                 + std::max(TrackH - ThumbH, 0.001) * double(MainChatScrollLines) / MainChatMaxScrollLines;
        MainChatScrollThumbBottom = MainChatScrollThumbTop - ThumbH;
        DrawRect(MainChatScrollX1 + 0.002, MainChatScrollThumbTop, MainChatScrollX2 - 0.002, MainChatScrollThumbBottom,
                 kHot);
    }

    // The button as wide as its caption, 0.1 at least; the field ends 0.01 before it.
    const double SendW = std::max(0.1, MeasureTextAdvance("Send", 20) + 0.012);
    DrawInput("Message", Window->ChatDraft, false, SpringLobbyWindow::LoginField::Chat, chatX, yBottom + 0.08,
              x2 - SendW - 0.01);
    DrawButton("Send", x2 - SendW, yBottom + 0.08, x2, yBottom + 0.036, Action::Chat, 0);
    // Below the field and its label, however tall the text.
    DrawText(bPrivate ? "Enter sends private message to @" + Peer + "." : "Enter sends to #" + Selected + ".", x1,
             HintY, 13, kDim);
}

// [SECTION] Log page

void SpringLobbyView::DrawLog(double x1, double yTop, double x2, double yBottom)
{
    if (!Window)
        return;
    const auto& Log = Window->State.ServerLog;
    const double RowH = WrappedTextLineHeight(13) + 0.006;
    const double Rows = std::max(std::floor((yTop - (yBottom + 0.02)) / RowH) + 1.0, 0.0);
    const std::size_t Count = std::min(Log.size(), static_cast<std::size_t>(Rows));
    const double W = std::max(x2 - x1 - 0.02, 0.08);
    double y = yTop;
    for (std::size_t k = Log.size() - Count; k < Log.size(); ++k) {
        DrawWrappedText(Log[k].Text, x1, y, W, 13, Log[k].IsServer ? kText : kHot, 1);
        y -= RowH;
    }
}
