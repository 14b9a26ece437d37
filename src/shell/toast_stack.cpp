#include "shell/toast_stack.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/glbutton.h"

namespace {

constexpr double kWidthPx = 380.0;
constexpr double kMarginPx = 12.0;
constexpr double kPadPx = 10.0;
constexpr double kGapPx = 8.0;
constexpr int kTitleFontPx = 16;
constexpr int kTextFontPx = 14;
// Lines of a toast's text shown under its title, wrapped; later ones are left out.
constexpr size_t kMaxTextLines = 12;

const GLColor kFillColor(0.11f, 0.12f, 0.16f, 0.96f);
const GLColor kTextColor(0.88f, 0.90f, 0.94f, 1.0f);

GLColor AccentOf(Tarvik::NotificationType Type)
{
    switch (Type) {
    case Tarvik::NotificationSuccess: return GLColor(0.35f, 0.80f, 0.45f, 1.0f);
    case Tarvik::NotificationWarning: return GLColor(0.95f, 0.75f, 0.25f, 1.0f);
    case Tarvik::NotificationError: return GLColor(0.95f, 0.35f, 0.35f, 1.0f);
    case Tarvik::NotificationInfo:
    default: return GLColor(0.45f, 0.65f, 1.0f, 1.0f);
    }
}

// Text cut to at most MaxCells cells with "...". Counts bytes, which is never fewer than the
// cells a text takes; the cut backs up to a character start so no broken glyph shows.
std::string Fit(const std::string& Text, int MaxCells)
{
    if (int(Text.size()) <= MaxCells)
        return Text;
    if (MaxCells <= 3)
        return {};
    size_t Cut = size_t(MaxCells - 3);
    while (Cut > 0 && (static_cast<unsigned char>(Text[Cut]) & 0xC0) == 0x80)
        --Cut;
    return Text.substr(0, Cut) + "...";
}

// The text's lines wrapped to MaxCells, at most kMaxTextLines: a cause or a folder reads whole
// over as many lines as it takes. Lines past the last shown are left out, and it ends in "…".
std::vector<std::string> TextLines(const std::string& Text, int MaxCells)
{
    std::vector<std::string> Lines = WrapLabelLines(Text, std::max(MaxCells, 1));
    if (Lines.size() > kMaxTextLines) {
        Lines.resize(kMaxTextLines);
        std::string& Last = Lines.back();
        Last = GLUtf8::CutAtEnd(Last + " \u2026", std::max(MaxCells, 1));
    }
    return Lines;
}

} // namespace

std::uint64_t ToastStack::DurationOf(const Toast& Item)
{
    return std::uint64_t(Item.Note.DurationMs > 0 ? Item.Note.DurationMs : kDefaultDurationMs);
}

bool ToastStack::Update(Tarvik& App, std::uint64_t NowMs)
{
    bool bChanged = false;
    for (Tarvik::Notification& Note : App.TakeNotifications())
        Queue.push_back(Toast{std::move(Note), 0});

    const size_t Before = Queue.size();
    Queue.erase(std::remove_if(Queue.begin(), Queue.end(),
                               [&](const Toast& Item) {
                                   return Item.ShownAtMs != 0 && NowMs >= Item.ShownAtMs + DurationOf(Item);
                               }),
                Queue.end());
    bChanged = Queue.size() != Before;

    // 0 means "waiting", so a clock at 0 shows at 1.
    const std::uint64_t ShownAt = std::max<std::uint64_t>(NowMs, 1);
    for (size_t Index = 0; Index < Queue.size() && Index < kMaxShown; ++Index) {
        if (Queue[Index].ShownAtMs == 0) {
            Queue[Index].ShownAtMs = ShownAt;
            bChanged = true;
        }
    }
    return bChanged;
}

std::int64_t ToastStack::MsUntilChange(std::uint64_t NowMs) const
{
    std::int64_t Next = -1;
    for (const Toast& Item : Queue) {
        if (Item.ShownAtMs == 0)
            continue;
        const std::uint64_t Due = Item.ShownAtMs + DurationOf(Item);
        const std::int64_t Left = Due > NowMs ? std::int64_t(Due - NowMs) : 0;
        Next = Next < 0 ? Left : std::min(Next, Left);
    }
    return Next;
}

void ToastStack::Render(const Tarvik& App) const
{
    Rend* R = p ? p->pRend : nullptr;
    if (!R || !p->pCoreSDL || Queue.empty())
        return;
    const double W = std::max(p->pCoreSDL->Width, 1), H = std::max(p->pCoreSDL->Height, 1);
    const int TitlePx = GLTheme::ScaleTextPx(kTitleFontPx, 8, 64);
    const int TextPx = GLTheme::ScaleTextPx(kTextFontPx, 8, 64);
    const int TitleCellW = R->pTTF ? R->pTTF->GetCellWidth(TitlePx) : std::max(1, TitlePx * 3 / 5);
    const int TitleCellH = R->pTTF ? R->pTTF->GetCellHeight(TitlePx) : TitlePx;
    const int TextCellW = R->pTTF ? R->pTTF->GetCellWidth(TextPx) : std::max(1, TextPx * 3 / 5);
    const int TextCellH = R->pTTF ? R->pTTF->GetCellHeight(TextPx) : TextPx;

    const double WidthPx = std::min(kWidthPx, W - 2.0 * kMarginPx);
    const double RightPx = W - kMarginPx;
    const double LeftPx = RightPx - WidthPx;
    // Pixels from the top of the drawable; the stack grows upward from above the status bar.
    double BottomPx = H - kMarginPx - (App.bGlobalStatusBarAtTop ? 0.0 : App.GetGlobalStatusBarRenderedHeightPx());
    auto ToX = [W](double Px) { return float(Px * 2.0 / W - 1.0); };
    auto ToY = [H](double Px) { return float(1.0 - Px * 2.0 / H); };
    const int TitleCells = int((WidthPx - 2.0 * kPadPx) / std::max(TitleCellW, 1));
    const int TextCells = int((WidthPx - 2.0 * kPadPx) / std::max(TextCellW, 1));

    if (!R->beginFrame())
        return;
    // Newest shown toast nearest the corner's top: draw the oldest at the bottom. Each is as
    // tall as its lines.
    for (size_t Index = 0; Index < Queue.size() && Index < kMaxShown; ++Index) {
        const Toast& Item = Queue[Index];
        if (Item.ShownAtMs == 0)
            break;
        const std::vector<std::string> Lines = TextLines(Item.Note.Text, TextCells);
        const double HeightPx = kPadPx * 2.0 + TitleCellH + 4.0 + double(TextCellH) * double(Lines.size());
        const double TopPx = BottomPx - HeightPx;
        if (TopPx < 0.0)
            break;
        const GLColor Accent = AccentOf(Item.Note.Type);
        R->drawRect(ToX(LeftPx), ToY(TopPx), ToX(RightPx), ToY(BottomPx), kFillColor);
        R->drawRect(ToX(LeftPx), ToY(TopPx), ToX(LeftPx + 4.0), ToY(BottomPx), Accent);
        if (R->pTTF) {
            const double TitleMid = TopPx + kPadPx + TitleCellH * 0.5;
            R->pTTF->Text3DL(Fit(Item.Note.Title, TitleCells).c_str(), ToX(LeftPx + kPadPx), ToY(TitleMid), 0.0f,
                             TitlePx, Accent);
            for (size_t Line = 0; Line < Lines.size(); ++Line) {
                const double TextMid = TopPx + kPadPx + TitleCellH + 4.0 + TextCellH * (double(Line) + 0.5);
                if (!Lines[Line].empty())
                    R->pTTF->Text3DL(Lines[Line].c_str(), ToX(LeftPx + kPadPx), ToY(TextMid), 0.0f, TextPx,
                                     kTextColor);
            }
        }
        BottomPx = TopPx - kGapPx;
    }
    R->endFrame();
}
