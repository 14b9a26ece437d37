#include "ripper/audiocdripperwindow_view.h"

#include "ripper/audiocdripperwindow.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"

AudioCDRipperView::AudioCDRipperView(unsigned long ChildWindowID, AudioCDRipperWindow* Owner)
    : GLChildWindow(ChildWindowID), Window(Owner)
{
}

AudioCDRipperView::~AudioCDRipperView() = default;

bool AudioCDRipperView::Init()
{
    return GLChildWindow::Init();
}

void AudioCDRipperView::Destroy()
{
    GLChildWindow::Destroy();
}

void AudioCDRipperView::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    (void)RX1, (void)RY1, (void)RX2, (void)RY2, (void)DeltaX, (void)DeltaY;
    Hits.clear();
}

bool AudioCDRipperView::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    return Window && Window->HandleGlobalKey(KeySym, ShiftMod, ControlMod, AltMod);
}

bool AudioCDRipperView::HandleTextInputChar(char c)
{
    return Window && Window->HandleTextInputChar(c);
}

void AudioCDRipperView::MouseProcessing() {}

void AudioCDRipperView::DrawText(const std::string& Text, double X, double Y, int SizePx, const GLColor& Color) const
{
    (void)Text, (void)X, (void)Y, (void)SizePx, (void)Color;
}

void AudioCDRipperView::DrawLine(double X1, double Y1, double X2, double Y2, const GLColor& Color, double WidthPx) const
{
    (void)X1, (void)Y1, (void)X2, (void)Y2, (void)Color, (void)WidthPx;
}

void AudioCDRipperView::DrawRect(double X1, double YTop, double X2, double YBottom, const GLColor& Color) const
{
    (void)X1, (void)YTop, (void)X2, (void)YBottom, (void)Color;
}

void AudioCDRipperView::DrawProgress(double X1, double YTop, double X2, double YBottom, double Fraction) const
{
    (void)X1, (void)YTop, (void)X2, (void)YBottom, (void)Fraction;
}

void AudioCDRipperView::DrawButton(const std::string& Label, double X1, double YTop, double X2, double YBottom,
                                   Action What, int Value)
{
    (void)Label, (void)X1, (void)YTop, (void)X2, (void)YBottom, (void)What, (void)Value;
}

void AudioCDRipperView::DrawInput(const std::string& Label, const std::string& ValueText, int Field, double X1,
                                  double YTop, double X2)
{
    (void)Label, (void)ValueText, (void)Field, (void)X1, (void)YTop, (void)X2;
}

namespace ripper_view {

int MaxCharsForWidth(double WidthNdc, int FontPx)
{
    (void)WidthNdc, (void)FontPx;
    return 1;
}

std::string CompactTextForWidth(const std::string& Text, double WidthNdc, int FontPx)
{
    (void)WidthNdc, (void)FontPx;
    return Text;
}

std::string TextWindowForWidth(const std::string& Text, int StartChar, double WidthNdc, int FontPx)
{
    (void)StartChar, (void)WidthNdc, (void)FontPx;
    return Text;
}

std::string DeviceBasename(const std::string& Path)
{
    return Path;
}

std::string PhaseLabel(CDRipPhase Phase)
{
    (void)Phase;
    return {};
}

std::string OverwriteLabel(CDRipOverwriteMode Mode)
{
    (void)Mode;
    return {};
}

std::string FormatDuration(double Seconds)
{
    (void)Seconds;
    return {};
}

std::string FormatEta(double Seconds)
{
    (void)Seconds;
    return {};
}

bool PointIn(double X, double Y, double X1, double YTop, double X2, double YBottom)
{
    return X >= X1 && X <= X2 && Y >= YBottom && Y <= YTop;
}

} // namespace ripper_view
