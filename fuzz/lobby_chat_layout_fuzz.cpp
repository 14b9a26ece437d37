// Chat messages, channel and user names are server text. The input's first three bytes choose
// the line width (in cells of 1/64; some below zero), the text size and the line limit; the
// bytes up to the first line feed are the prefix, the rest the message. The chat wrap puts
// the prefix (cut to two thirds of the line when wider) before every line, grows linearly with the
// message, keeps to the limit, and gives link overrides only as whole
// addresses of the message; the link pieces of each line rebuild it, links starting
// "http://" or "https://" with an OpenUrl hit each; the general wrap keeps its limit too.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "recording_rend.h"
#include "spring/springlobbywindow.h"

namespace {

struct ChatLayoutFuzzWorld
{
    ChatLayoutFuzzWorld()
    {
        Screen.Width = 1280;
        Screen.Height = 720;
        Root_.pCoreSDL = &Screen;
        Root_.pRend = &Rend;
        p = &Root_;
    }
    tarvik_test::RecordingRend Rend;
    CoreSDL Screen;
    Core Root_;
    SpringLobbyView View{nullptr};
};

ChatLayoutFuzzWorld& ChatLayoutFuzzTheWorld()
{
    static ChatLayoutFuzzWorld* World = new ChatLayoutFuzzWorld();
    return *World;
}

bool ChatLayoutFuzzIsAddress(std::string_view Text)
{
    return Text.starts_with("http://") || Text.starts_with("https://");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 3)
        return 0;
    ChatLayoutFuzzWorld& World = ChatLayoutFuzzTheWorld();
    SpringLobbyView& View = World.View;
    const double Width = (int(Data[0] % 72) - 6) / 64.0;
    const int Px = 8 + Data[1] % 40;
    const std::size_t MaxLines = Data[2] % 8;
    const std::string Rest(reinterpret_cast<const char*>(Data + 3), Size - 3);
    const std::size_t Feed = Rest.find('\n');
    const std::string Prefix = Feed == std::string::npos ? std::string() : Rest.substr(0, Feed);
    const std::string Message = Feed == std::string::npos ? Rest : Rest.substr(Feed + 1);

    // Whole addresses the message holds, as words.
    std::vector<std::string> Words;
    {
        std::string Word;
        for (const char c : Message + " ") {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                if (!Word.empty())
                    Words.push_back(Word);
                Word.clear();
            } else {
                Word += c;
            }
        }
    }

    const std::vector<SpringLobbyView::ChatWrapLine> Lines =
        View.WrapChatMessageToWidth(Prefix, Message, Width, Px, MaxLines);
    if (Lines.empty() || (MaxLines != 0 && Lines.size() > MaxLines))
        std::abort();
    // The prefix stands before every line, cut to two thirds of the line when wider, so the
    // lines grow with the message, never with message times prefix.
    const double Cell = View.MeasureTextAdvance("M", Px);
    const std::string Shown = View.ChatWrapShownPrefix(Prefix, Width, Px);
    if (Shown != Prefix && double(Shown.size()) * Cell > Width * 2.0 / 3.0 + 1e-9)
        std::abort();
    std::size_t Bytes = 0;
    for (const SpringLobbyView::ChatWrapLine& Line : Lines)
        Bytes += Line.first.size();
    if (Bytes > 17 * Message.size() + Prefix.size() + 16)
        std::abort();
    for (const SpringLobbyView::ChatWrapLine& Line : Lines) {
        if (!Line.first.starts_with(Shown))
            std::abort();
        if (!Line.second.empty()) {
            if (!ChatLayoutFuzzIsAddress(Line.second.str()))
                std::abort();
            bool bWhole = false;
            for (const std::string& Word : Words)
                bWhole = bWhole || Word == Line.second;
            if (!bWhole)
                std::abort();
        }

        std::string Rebuilt;
        std::size_t LinkCount = 0;
        for (const SpringLobbyView::ChatTextPiece& Piece : SpringLobbyView::SplitChatLinkPieces(Line.first)) {
            Rebuilt += Piece.Text;
            if (Piece.Link) {
                ++LinkCount;
                if (!ChatLayoutFuzzIsAddress(Piece.Text))
                    std::abort();
            }
        }
        if (Rebuilt != Line.first)
            std::abort();
        View.Hits.clear();
        World.Rend.Clear();
        World.Rend.beginFrame();
        View.DrawTextWithLinks(-1.0, 0.0, Line.first, Px, SpringLobbyView::kText, Prefix.substr(0, 4));
        World.Rend.endFrame();
        if (View.Hits.size() != LinkCount)
            std::abort();
        for (const SpringLobbyView::Hit& H : View.Hits)
            if (H.What != SpringLobbyView::Action::OpenUrl || !ChatLayoutFuzzIsAddress(H.Text))
                std::abort();
    }

    const int Limit = int(Data[2] % 8) - 1;
    const std::vector<std::string> Wrapped = View.WrapTextLines(Message, Width, Px, Limit);
    if (Limit < 1 ? !Wrapped.empty() : Wrapped.size() > std::size_t(Limit))
        std::abort();
    World.Rend.Clear();
    World.Rend.beginFrame();
    View.DrawWrappedText(Message, -1.0, 0.9, Width, Px, SpringLobbyView::kText, Limit);
    World.Rend.endFrame();
    return 0;
}
