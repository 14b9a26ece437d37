// The ripper view on the recording renderer with the real text renderer, at a 1600 x 1000
// drawable, driven by scripted pointer frames: the regions each page records, the tab strip,
// the track list and log scrolling by wheel, click and thumb drag, the texts the progress
// panel, the log and the candidate list show, and cuts of long UTF-8 labels. Where the
// layout's NDC numbers leave text too little room, boxes, rows and columns take the size of
// their text (cells of the text renderer); on a 3840 x 2400 drawable the numbers hold as they
// are. Texts are matched glyph for glyph against the text renderer drawing the expected
// string at the expected place.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mouse.h"
#include "ripper/audiocdripperwindow.h"
#include "ripper/audiocdripperwindow_view.h"
#include "text/ttf.h"
#include "widget_fixture.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"

namespace {

using A = AudioCDRipperView::Action;
using Hit = AudioCDRipperView::Hit;
using tarvik_test::RecordingRend;
using tarvik_test::RendCall;
using widgets_test::SameColour;

// The page frame of the whole drawable: inner edges, top and bottom.
constexpr double L = -1.0 + 0.018, R = 1.0 - 0.018, T = 1.0, B = -1.0;

const GLColor kTabHover(0.08f, 0.78f, 0.08f, 1.0f);
const GLColor kTabSelected(0.8f, 0.1f, 0.1f, 1.0f);
const GLColor kTabIdle(0.5f, 0.02f, 0.02f, 1.0f);
const GLColor kTabText(1.0f, 1.0f, 0.0f, 1.0f);

struct Expected
{
    A What;
    int Value;
    double X1, YTop, X2, YBottom;
};

class view : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        Screen.Width = 1600;
        Screen.Height = 1000;
        Ripper = std::make_unique<AudioCDRipperWindow>(9);
        Ripper->Settings.MetadataLookupEnabled = true;
        View = Ripper->EmplaceChild<AudioCDRipperView>(1, 43001, Ripper.get());
        Ripper->View = View;
    }
    void TearDown() override
    {
        if (Ripper)
            Ripper->Destroy();
        Ripper.reset();
        WidgetFixture::TearDown();
    }

    CDRipDriveState& AddDrive(const std::string& Device, const std::string& Name)
    {
        auto State = std::make_unique<CDRipDriveState>();
        State->Drive.DevicePath = Device;
        State->Drive.DisplayName = Name;
        State->Drive.Status = "Audio CD ready";
        Ripper->Drives.push_back(std::move(State));
        return *Ripper->Drives.back();
    }
    static void AddTracks(CDRipDriveState& Drive, int Count)
    {
        for (int N = 1; N <= Count; ++N) {
            CDTrackInfo Track;
            Track.Number = N;
            Track.DurationSeconds = 100 + N;
            Track.Selected = true;
            Track.Title = "Track " + std::to_string(N);
            Drive.Tracks.push_back(Track);
        }
    }
    static void AddCandidates(CDRipDriveState& Drive, int Count)
    {
        for (int N = 1; N <= Count; ++N) {
            CDRipCddbEntry Entry;
            Entry.Category = "rock";
            Entry.DiscId = "0d00090" + std::to_string(N % 10);
            Entry.AlbumArtist = "Band " + std::to_string(N);
            Entry.AlbumTitle = "Album " + std::to_string(N);
            Entry.Year = "2001";
            Drive.CddbEntries.push_back(Entry);
        }
        Drive.SelectedCddbEntry = 0;
    }

    // One frame of the view over an NDC rectangle.
    void DrawView(double X1 = -1.0, double Top = 1.0, double X2 = 1.0, double Bottom = -1.0)
    {
        Rend.Clear();
        ASSERT_TRUE(Rend.beginFrame());
        View->Render(X1, Top, X2, Bottom, 0.0, 0.0);
        Rend.endFrame();
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }
    // One pointer frame at an NDC point, then the view's pointer processing.
    void Move(double X, double Y, bool bDown, int Wheel = -1)
    {
        const int PX = int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5));
        const int PY = int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5));
        PointerFrame(PX, PY, bDown);
        if (Wheel >= 0)
            WindowTest::Pointer.SetButton(Wheel, true);
        View->MouseProcessing();
    }
    void ClickAt(double X, double Y)
    {
        Move(X, Y, false);
        Move(X, Y, true);
        Move(X, Y, false);
    }
    // One wheel step: a frame with the wheel's button pressed after one without.
    void Wheel(double X, double Y, int Button)
    {
        Move(X, Y, false);
        Move(X, Y, false, Button);
    }

    // Whether the last frame drew Text at (X, Y) in Colour, glyph for glyph as the text
    // renderer draws it at Px there.
    bool Drew(const std::string& Text, double X, double Y, int Px, const GLColor& Colour) const
    {
        RecordingRend Reference;
        Reference.pTTF = WidgetFixture::Text;
        ::Rend* Previous = p->pRend;
        p->pRend = &Reference;
        Reference.beginFrame();
        WidgetFixture::Text->Text3DL(Text.c_str(), float(X), float(Y), 0.0f, Px, Colour);
        Reference.endFrame();
        p->pRend = Previous;
        const std::vector<RendCall> Want = Reference.CallsNamed("drawTexturedQuads");
        const std::vector<RendCall> Got = Rend.CallsNamed("drawTexturedQuads");
        if (Want.empty())
            return false;
        for (std::size_t First = 0; First + Want.size() <= Got.size(); ++First) {
            bool bSame = true;
            for (std::size_t I = 0; I < Want.size() && bSame; ++I) {
                const RendCall& G = Got[First + I];
                const RendCall& W = Want[I];
                bSame = G.Texture == W.Texture && SameColour(G.Color, W.Color) && G.Quads.size() == W.Quads.size();
                for (std::size_t Q = 0; Q < W.Quads.size() && bSame; ++Q) {
                    const RendTexturedQuad &GQ = G.Quads[Q], &WQ = W.Quads[Q];
                    bSame = std::fabs(GQ.X1 - WQ.X1) < 1e-5f && std::fabs(GQ.Y1 - WQ.Y1) < 1e-5f &&
                            std::fabs(GQ.X2 - WQ.X2) < 1e-5f && GQ.U1 == WQ.U1 && GQ.V1 == WQ.V1 &&
                            GQ.U2 == WQ.U2 && GQ.V2 == WQ.V2;
                }
            }
            if (bSame)
                return true;
        }
        return false;
    }
    // Rectangles filled in Colour.
    std::vector<RendCall> Fills(const GLColor& Colour) const { return CallsIn("drawRect", Colour); }

    void ExpectHits(const std::vector<Expected>& Want) const
    {
        ASSERT_EQ(View->Hits.size(), Want.size());
        for (std::size_t I = 0; I < Want.size(); ++I) {
            SCOPED_TRACE("region " + std::to_string(I));
            const Hit& Got = View->Hits[I];
            EXPECT_EQ(Got.What, Want[I].What);
            EXPECT_EQ(Got.Value, Want[I].Value);
            EXPECT_NEAR(Got.X1, Want[I].X1, 1e-9);
            EXPECT_NEAR(Got.YTop, Want[I].YTop, 1e-9);
            EXPECT_NEAR(Got.X2, Want[I].X2, 1e-9);
            EXPECT_NEAR(Got.YBottom, Want[I].YBottom, 1e-9);
        }
    }
    std::vector<Hit> HitsOf(A What) const
    {
        std::vector<Hit> Out;
        for (const Hit& Region : View->Hits)
            if (Region.What == What)
                Out.push_back(Region);
        return Out;
    }

    std::unique_ptr<AudioCDRipperWindow> Ripper;
    AudioCDRipperView* View = nullptr;
};

// The layout's measures for the current screen: the cell of 18 px text, and the heights
// rows and boxes take, the fixed number or the ink of their text (four fifths of the cell)
// with a margin, whichever is larger.
double Cw(int Px = 18)
{
    return ripper_view::CellWidth(Px);
}
double Ch(int Px = 18)
{
    return ripper_view::CellHeight(Px);
}
double Row(double Fixed, int Px = 18)
{
    return std::max(Fixed, 0.82 * Ch(Px) + 2.0 * ripper_view::PixelY());
}
double Box(double Fixed)
{
    return std::max(Fixed, 0.82 * Ch() + 6.0 * ripper_view::PixelY());
}
// The y that centres the ink of Px text between Top and Bottom.
double Mid(double Top, double Bottom, int Px = 18)
{
    return 0.5 * (Top + Bottom) + 0.08 * Ch(Px);
}
double Pad()
{
    return std::max(0.006, 0.4 * Cw());
}
double ButtonW(const std::string& Label, double Fixed)
{
    return std::max(Fixed, ripper_view::TextWidth(Label, 18) + 2.0 * Pad());
}
double LabelW(const std::string& Label)
{
    return std::max(0.19, ripper_view::TextWidth(Label, 18) + Cw());
}
// The tab row's top, below the title line, and its height.
double TabsTop()
{
    return T - std::max(0.048, 0.82 * Ch(24) + 4.0 * ripper_view::PixelY());
}
double TabH()
{
    return Box(0.07);
}

// The drive page's lines below the tab strip (one row of tabs, or two).
struct DriveGeometry
{
    double TabsBottom, PanelTop, RowTop[4], RowBottom[4], ValueX, ButtonsTop, ButtonsBottom, PanelBottom;
    double Q, Q2, PaneTop, SectionTop, ProgressBottom, PathTop, PathBottom, LogTop, PageBottom, M, X0;
    explicit DriveGeometry(int TabRows = 1, double Bottom = B)
    {
        TabsBottom = TabsTop() - TabH() - (TabRows - 1) * (TabH() + 0.01);
        PanelTop = TabsBottom - 0.008;
        ValueX = L + std::max(0.11, 0.012 + std::max(ripper_view::TextWidth("Disc", 19), 10 * Cw()) + Cw());
        const double Buttons = ButtonW("Scan Disc", 0.12) + ButtonW("Rip Selected", 0.14) +
                               ButtonW("Cancel", 0.082) + ButtonW("Eject", 0.074) + 0.034;
        const bool bBeside = ValueX + 24 * Cw() + 0.012 <= R - Buttons;
        const double Heights[4] = {Row(0.034, 19), Row(0.034), Row(0.034), Box(0.04)};
        double At = PanelTop - 0.008;
        for (int I = 0; I < 4; ++I) {
            if (I == 3 && !bBeside) {
                ButtonsTop = At - 0.004;
                ButtonsBottom = ButtonsTop - Box(0.044);
                At = ButtonsBottom - 0.006;
            }
            RowTop[I] = At;
            RowBottom[I] = At -= Heights[I];
        }
        if (bBeside) {
            ButtonsTop = std::min(0.5 * (RowTop[1] + RowBottom[1]) + 0.5 * Box(0.044), RowTop[0]);
            ButtonsBottom = ButtonsTop - Box(0.044);
        }
        PanelBottom = RowBottom[3] - 0.006;
        Q = PanelBottom - 0.03;
        Q2 = Q - Box(0.043) - 0.011;
        SectionTop = Q2 - Box(0.044) - 0.004;
        PaneTop = SectionTop - Row(0.045, 20);
        ProgressBottom = PaneTop - 0.004 - 5 * Row(0.041) - 0.008;
        PathTop = ProgressBottom - 0.006;
        PathBottom = PathTop - Row(0.034);
        LogTop = PathBottom - Row(0.045, 20);
        const double LogLines = 0.008 + 2 * Row(0.03) + 0.048;
        PageBottom = LogTop - LogLines >= Bottom + 0.085 ? Bottom + 0.085 : Bottom + 0.018;
        M = L + (R - L - 0.018) / 2.0;
        X0 = M + 0.018;
    }
    double RowMid(int I, int Px = 18) const { return Mid(RowTop[I], RowBottom[I], Px); }
    // The progress panel's value column and row r's text y.
    double ProgressX() const { return X0 + std::max(0.17, 0.012 + 15 * Cw()); }
    double ProgressY(int Row_) const
    {
        const double Top = PaneTop - 0.004 - Row(0.041) * Row_;
        return Mid(Top, Top - Row(0.041));
    }
    // Log line r's text y, and the track table's first row top.
    double LogY(int Line) const
    {
        const double Top = LogTop - 0.008 - Row(0.03) * Line;
        return Mid(Top, Top - Row(0.03), 16);
    }
    double TrackRowTop(int Row_) const { return PaneTop - Row(0.038) - Row(0.034) * Row_; }
    double DurationX() const { return std::min(M - 0.125, M - 0.024 - 8 * Cw()); }
    // The CDDB button's right edge and the hint's x beside it.
    double HintX() const { return std::min(R - 0.17, R - 0.006 - ripper_view::TextWidth("select a match below", 18)); }
    double CddbX2() const { return std::min(R - 0.178, HintX() - 0.008); }
};

// The candidate list's row height, and the y of row i's two lines below the list's top.
double CandidateRowH()
{
    return std::max(0.046, 2 * Row(0.019) + 0.004);
}
double CandidateY(double Top, int Index, int Line)
{
    const double Upper = Top - CandidateRowH() * Index - 0.002 - Row(0.019) * Line;
    return Mid(Upper, Upper - Row(0.019));
}

} // namespace

TEST_F(view, DrivePageRegionsInDrawingOrderWithTheCandidateListOnTop)
{
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "HL-DT-ST DVDRAM (/dev/sr0)");
    AddTracks(Drive, 3);
    AddCandidates(Drive, 2);
    Drive.Log = {"Detected HL-DT-ST DVDRAM"};
    View->CddbDropdownOpen = true;
    DrawView();

    const DriveGeometry D;
    const double Tabs = TabsTop(), TabBottom = Tabs - TabH();
    const double TabW =
        std::max((3 + 15) * 0.0092 + 0.105, ripper_view::TextWidth("sr0  HL-DT-ST DVDRAM", 18) + 0.02) + 0.03;
    const double SettingsX1 = R - ButtonW("Settings", 0.145), RescanX2 = SettingsX1 - 0.012;
    // The disc buttons from the panel's right edge leftwards, 0.01, 0.012 and 0.012 apart.
    const double EjectX1 = R - ButtonW("Eject", 0.074), CancelX2 = EjectX1 - 0.01;
    const double CancelX1 = CancelX2 - ButtonW("Cancel", 0.082), RipX2 = CancelX1 - 0.012;
    const double RipX1 = RipX2 - ButtonW("Rip Selected", 0.14), ScanX2 = RipX1 - 0.012;
    const double Half = L + 0.5 * (R - L), BoxBottom = D.Q - Box(0.043), Box2Bottom = D.Q2 - Box(0.043);
    const double YearX2 = L + std::max(0.35, LabelW("Year") + 6 * Cw() + 0.016);
    const double FormatX1 = std::min(L + 0.78, R - ButtonW("Format: OGG Vorbis", 0.0));
    const double GenreX2 =
        std::min(std::max(L + 0.75, YearX2 + 0.03 + LabelW("Genre") + 6 * Cw()), FormatX1 - 0.03);
    const double List = D.RowBottom[3] - 0.004;
    std::vector<Expected> Want = {
        {A::SettingsTab, 0, SettingsX1, Tabs, R, TabBottom},
        {A::Rescan, 0, RescanX2 - ButtonW("+ Rescan", 0.135), Tabs, RescanX2, TabBottom},
        {A::Tab, 0, L, Tabs, L + TabW, TabBottom},
        {A::Scan, 0, ScanX2 - ButtonW("Scan Disc", 0.12), D.ButtonsTop, ScanX2, D.ButtonsBottom},
        {A::Rip, 0, RipX1, D.ButtonsTop, RipX2, D.ButtonsBottom},
        {A::Cancel, 0, CancelX1, D.ButtonsTop, CancelX2, D.ButtonsBottom},
        {A::Eject, 0, EjectX1, D.ButtonsTop, R, D.ButtonsBottom},
        {A::CddbEntry, 0, D.ValueX, D.RowTop[3], D.CddbX2(), D.RowBottom[3]},
        {A::Field, 4, L + LabelW("Album artist"), D.Q, Half - 0.015, BoxBottom},
        {A::Field, 5, Half + 0.015 + LabelW("Album title"), D.Q, R, BoxBottom},
        {A::Field, 6, L + LabelW("Year"), D.Q2, YearX2, Box2Bottom},
        {A::Field, 7, YearX2 + 0.03 + LabelW("Genre"), D.Q2, GenreX2, Box2Bottom},
        {A::Codec, 0, FormatX1, D.Q2, R, D.Q2 - Box(0.044)},
        {A::TrackScroll, 0, L, D.PaneTop, D.M, D.PageBottom},
    };
    for (int Row_ = 0; Row_ < 3; ++Row_)
        Want.push_back({A::ToggleTrack, Row_, L, D.TrackRowTop(Row_), D.M, D.TrackRowTop(Row_ + 1)});
    Want.push_back({A::LogVScroll, 0, D.X0, D.LogTop, R, D.PageBottom});
    for (int Row_ = 0; Row_ < 2; ++Row_)
        Want.push_back({A::SelectCddbEntry, Row_, D.ValueX, List - CandidateRowH() * Row_, D.CddbX2(),
                        List - CandidateRowH() * (Row_ + 1)});
    ExpectHits(Want);

    // Every part below the one above it: the tabs, the disc panel with the buttons beside its
    // rows, the inputs, the panes.
    EXPECT_LT(D.PanelTop, TabBottom);
    EXPECT_LT(D.ButtonsBottom, D.RowTop[2]);
    EXPECT_GT(D.ButtonsBottom, D.RowTop[3]);
    EXPECT_LT(D.Q, D.PanelBottom);
    EXPECT_LT(D.PaneTop, Box2Bottom);

    // What the CDDB row and the list's first row say.
    EXPECT_TRUE(Drew("1/2: Band 1 / Album 1", D.ValueX + Pad(), D.RowMid(3), 18, kText));
    EXPECT_TRUE(Drew("select a match below", D.HintX(), D.RowMid(3, 15), 18, kDim));
    EXPECT_TRUE(Drew("1. Band 1 / Album 1", D.ValueX + 0.008, CandidateY(List, 0, 0), 18, kYellow))
        << "the selected candidate";
    EXPECT_TRUE(Drew("2. Band 2 / Album 2", D.ValueX + 0.008, CandidateY(List, 1, 0), 18, kText));
    EXPECT_TRUE(Drew("rock 0d000901  2001", D.ValueX + 0.03, CandidateY(List, 0, 1), 18, kDim));
}

TEST_F(view, NarrowPagesMoveTheDiscButtonsBelowTheRowsAndFitEveryLabel)
{
    // 900 px across a 1600 px screen leaves the values too little room beside the buttons.
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "HL-DT-ST DVDRAM (/dev/sr0)");
    AddTracks(Drive, 3);
    const double X1 = -0.5625, X2 = 0.5625;
    DrawView(X1, T, X2, B);
    const double Left = X1 + 0.018, Right = X2 - 0.018;
    const Hit Scan = HitsOf(A::Scan).at(0), Eject = HitsOf(A::Eject).at(0);
    const Hit Format = HitsOf(A::Codec).at(0);
    EXPECT_NEAR(Eject.X2, Right, 1e-9);
    // A row of their own under the Status row: nothing else lies at their height.
    for (const Hit& Region : View->Hits) {
        if (Region.What >= A::Scan && Region.What <= A::Eject)
            continue;
        EXPECT_FALSE(Region.YBottom < Scan.YTop && Region.YTop > Scan.YBottom && Region.X2 > Left + 0.2)
            << "region " << int(Region.What) << " beside the buttons";
    }
    // Each button is as wide as its label and its pads at least; no two overlap.
    const char* Labels[] = {"Scan Disc", "Rip Selected", "Cancel", "Eject"};
    double Before = Left;
    for (int I = 0; I < 4; ++I) {
        const Hit Button = HitsOf(static_cast<A>(static_cast<int>(A::Scan) + I)).at(0);
        EXPECT_GE(Button.X2 - Button.X1 + 1e-9, ripper_view::TextWidth(Labels[I], 18) + 2 * Pad()) << Labels[I];
        EXPECT_GE(Button.X1, Before) << Labels[I];
        Before = Button.X2;
        EXPECT_TRUE(Drew(Labels[I], Button.X1 + Pad(), Mid(Button.YTop, Button.YBottom), 18, kText)) << Labels[I];
    }
    EXPECT_TRUE(Drew("Format: OGG Vorbis", Format.X1 + Pad(), Mid(Format.YTop, Format.YBottom), 18, kText));
}

TEST_F(view, ALargeScreenKeepsTheLayoutNumbers)
{
    // At 3840 x 2400 every label fits the page's NDC numbers, which then hold as they are.
    Screen.Width = 3840;
    Screen.Height = 2400;
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "HL-DT-ST DVDRAM (/dev/sr0)");
    AddTracks(Drive, 3);
    AddCandidates(Drive, 2);
    DrawView();
    const auto Across = [&](A What) {
        const Hit Region = HitsOf(What).at(0);
        return std::pair<double, double>(Region.X1, Region.X2);
    };
    const auto Near = [](std::pair<double, double> Got, double X1, double X2) {
        return std::fabs(Got.first - X1) < 1e-9 && std::fabs(Got.second - X2) < 1e-9;
    };
    EXPECT_TRUE(Near(Across(A::SettingsTab), R - 0.145, R));
    EXPECT_TRUE(Near(Across(A::Rescan), R - 0.292, R - 0.157));
    EXPECT_TRUE(Near(Across(A::Tab), L, L + (3 + 15) * 0.0092 + 0.105 + 0.03));
    EXPECT_TRUE(Near(Across(A::Scan), R - 0.45, R - 0.33));
    EXPECT_TRUE(Near(Across(A::Rip), R - 0.318, R - 0.178));
    EXPECT_TRUE(Near(Across(A::Cancel), R - 0.166, R - 0.084));
    EXPECT_TRUE(Near(Across(A::Eject), R - 0.074, R));
    EXPECT_TRUE(Near(Across(A::CddbEntry), L + 0.11, R - 0.178));
    EXPECT_TRUE(Near(Across(A::Codec), L + 0.78, R));
    const std::vector<Hit> Fields = HitsOf(A::Field);
    ASSERT_EQ(Fields.size(), 4u);
    EXPECT_TRUE(Near({Fields[2].X1, Fields[2].X2}, L + 0.19, L + 0.35)) << "Year";
    EXPECT_TRUE(Near({Fields[3].X1, Fields[3].X2}, L + 0.38 + 0.19, L + 0.75)) << "Genre";
    const DriveGeometry D;
    EXPECT_NEAR(D.TabsBottom, T - 0.048 - 0.07, 1e-9);
    EXPECT_TRUE(Drew("Duration", D.M - 0.125, Mid(D.PaneTop, D.PaneTop - 0.038, 17), 18, kYellow));
    EXPECT_TRUE(Drew("Track 1", L + 0.12, Mid(D.TrackRowTop(0), D.TrackRowTop(1), 17), 18, kText));
    EXPECT_TRUE(Drew("01:41", D.M - 0.12, Mid(D.TrackRowTop(0), D.TrackRowTop(1), 17), 18, kText));
    EXPECT_TRUE(Drew("0 / 3", D.X0 + 0.17, D.ProgressY(0), 18, kText));
    EXPECT_NEAR(D.TrackRowTop(0) - D.TrackRowTop(1), 0.034, 1e-12) << "the rows' pitch";

    // The settings page's buttons in one row each, where the numbers put them.
    Ripper->SelectedTab = 1;
    DrawView();
    const struct
    {
        A What;
        double X1, X2;
    } Settings[] = {{A::Codec, 0.0, 0.19},       {A::Overwrite, 0.205, 0.43},  {A::OggMinus, 0.445, 0.52},
                    {A::OggPlus, 0.575, 0.65},   {A::Mp3Bitrate, 0.665, 0.79}, {A::FlacMinus, 0.805, 0.89},
                    {A::FlacPlus, 0.94, 1.025},  {A::Metadata, 0.0, 0.21},     {A::EjectAfterRip, 0.225, 0.43},
                    {A::Verify, 0.445, 0.575}};
    for (const auto& Want : Settings)
        EXPECT_TRUE(Near(Across(Want.What), L + Want.X1, L + Want.X2)) << int(Want.What);
    EXPECT_EQ(HitsOf(A::Codec).at(0).YTop, HitsOf(A::FlacPlus).at(0).YTop) << "one row";
    const std::vector<Hit> Inputs = HitsOf(A::Field);
    ASSERT_EQ(Inputs.size(), 3u);
    EXPECT_TRUE(Near({Inputs[0].X1, Inputs[0].X2}, L + 0.19, R));
    EXPECT_TRUE(Near({Inputs[2].X1, Inputs[2].X2}, L + 0.19, L + 0.62));
}

TEST_F(view, SettingsPageRegionsWithAndWithoutDrives)
{
    for (const bool bDrive : {true, false}) {
        SCOPED_TRACE(bDrive ? "one drive, settings tab" : "no drives");
        Ripper->Drives.clear();
        if (bDrive)
            AddDrive("/dev/sr0", "HL-DT-ST DVDRAM (/dev/sr0)");
        Ripper->SelectedTab = static_cast<int>(Ripper->Drives.size());
        DrawView();
        const double Tabs = TabsTop(), TabBottom = Tabs - TabH(), Label = LabelW("Output folder");
        const double In1 = TabBottom - 0.015, In2 = In1 - Box(0.043) - 0.011, Y1 = In2 - Box(0.043) - 0.017;
        const double Y2 = Y1 - Box(0.044) - 0.016, Y3 = Y2 - Box(0.044) - 0.016;
        std::vector<Expected> Want = {
            {A::SettingsTab, 0, R - ButtonW("Settings", 0.145), Tabs, R, TabBottom},
            {A::Rescan, 0, R - ButtonW("Settings", 0.145) - 0.012 - ButtonW("+ Rescan", 0.135), Tabs,
             R - ButtonW("Settings", 0.145) - 0.012, TabBottom},
        };
        if (bDrive)
            Want.push_back({A::Tab, 0, L, Tabs,
                            L + std::max({0.28, (3 + 15) * 0.0092 + 0.105,
                                          ripper_view::TextWidth("sr0  HL-DT-ST DVDRAM", 18) + 0.02}),
                            TabBottom});
        Want.push_back({A::Field, 1, L + Label, In1, R, In1 - Box(0.043)});
        Want.push_back({A::Field, 2, L + Label, In2, R, In2 - Box(0.043)});
        // Each button as wide as its widest label, 0.015 apart; a value sits between the steps.
        const struct
        {
            A What;
            const char* Widest;
            double Fixed, ValueAfter;
        } Row1[] = {{A::Codec, "Format: OGG Vorbis", 0.19, 0.0},
                    {A::Overwrite, "Overwrite: Skip existing", 0.225, 0.0},
                    {A::OggMinus, "OGG -", 0.075, std::max(0.055, 3 * Cw() + 0.024)},
                    {A::OggPlus, "OGG +", 0.075, 0.0},
                    {A::Mp3Bitrate, "MP3 320k", 0.125, 0.0},
                    {A::FlacMinus, "FLAC -", 0.085, std::max(0.05, Cw() + 0.024)},
                    {A::FlacPlus, "FLAC +", 0.085, 0.0}},
          Row2[] = {{A::Metadata, "Metadata lookup: Off", 0.21, 0.0},
                    {A::EjectAfterRip, "Eject after rip: Off", 0.205, 0.0},
                    {A::Verify, "Verify: Off", 0.13, 0.0}};
        double X = L, QX = 0.0;
        for (const auto& Button : Row1) {
            const double W = ButtonW(Button.Widest, Button.Fixed);
            Want.push_back({Button.What, 0, X, Y1, X + W, Y1 - Box(0.044)});
            if (Button.What == A::OggMinus)
                QX = X + W + 0.012;
            X += W + (Button.ValueAfter > 0.0 ? Button.ValueAfter : 0.015);
        }
        ASSERT_LE(X, R + 0.015) << "the first row fits one line at this width";
        X = L;
        for (const auto& Button : Row2) {
            const double W = ButtonW(Button.Widest, Button.Fixed);
            Want.push_back({Button.What, 0, X, Y2, X + W, Y2 - Box(0.044)});
            X += W + 0.015;
        }
        Want.push_back({A::Field, 3, L + Label, Y3, std::min(R, std::max(L + 0.62, L + Label + 24 * Cw())),
                        Y3 - Box(0.043)});
        ExpectHits(Want);
        EXPECT_TRUE(Drew("Format: OGG Vorbis", L + Pad(), Mid(Y1, Y1 - Box(0.044)), 18, kText));
        EXPECT_TRUE(Drew("q5", QX, Mid(Y1, Y1 - Box(0.044)), 18, kYellow));
    }

    // Clicks on the page act on the settings: the format cycles, the quality steps.
    const Hit Format = HitsOf(A::Codec).at(0);
    ClickAt(L + 0.1, 0.5 * (Format.YTop + Format.YBottom));
    EXPECT_EQ(Ripper->Settings.Codec, CDRipCodec::FLAC);
    DrawView();
    const Hit Plus = HitsOf(A::OggPlus).at(0);
    ClickAt(0.5 * (Plus.X1 + Plus.X2), 0.5 * (Plus.YTop + Plus.YBottom));
    EXPECT_EQ(Ripper->Settings.OggQuality, 6);
    const Hit Folder = HitsOf(A::Field).at(0);
    ClickAt(Folder.X1 + 0.1, 0.5 * (Folder.YTop + Folder.YBottom));
    EXPECT_EQ(Ripper->ActiveField, AudioCDRipperWindow::TextField::OutputDirectory);
}

TEST_F(view, SettingsButtonsWrapWhereTheRowIsShort)
{
    // 900 px across: the first row's groups go on in a second line; a step pair stays whole.
    Ripper->SelectedTab = 0;
    const double X1 = -0.5625, X2 = 0.5625, Left = X1 + 0.018, Right = X2 - 0.018;
    DrawView(X1, T, X2, B);
    const Hit Minus = HitsOf(A::OggMinus).at(0), Plus = HitsOf(A::OggPlus).at(0);
    const Hit Codec = HitsOf(A::Codec).at(0), Flac = HitsOf(A::FlacPlus).at(0);
    EXPECT_EQ(Minus.YTop, Plus.YTop) << "the pair on one line";
    EXPECT_LT(Flac.YTop, Codec.YTop) << "a second line";
    for (const Hit& Region : View->Hits) {
        EXPECT_LE(Region.X2, Right + 1e-9) << int(Region.What);
        EXPECT_GE(Region.X1, Left - 1e-9) << int(Region.What);
    }
    // The rows of toggles start below the last line of the first row.
    EXPECT_LT(HitsOf(A::Metadata).at(0).YTop, Flac.YBottom);
}

TEST_F(view, TabStripWrapsOnceNarrowsAndStopsAtTheRightEdge)
{
    // Fourteen tabs of the smallest width (0.28): five fit the first row before the Rescan
    // button, the second row holds six whole tabs and a seventh narrowed to the edge.
    for (int N = 0; N < 14; ++N)
        AddDrive("/dev/sr" + std::to_string(N), "D");
    Ripper->SelectedTab = 13;
    Ripper->Drives[13]->Drive.Status = "Thirteen";
    DrawView();
    const std::vector<Hit> Tabs = HitsOf(A::Tab);
    ASSERT_EQ(Tabs.size(), 12u);
    for (int I = 0; I < 12; ++I) {
        SCOPED_TRACE(I);
        const bool bFirstRow = I < 5;
        const int Column = bFirstRow ? I : I - 5;
        EXPECT_EQ(Tabs[I].Value, I);
        EXPECT_NEAR(Tabs[I].YTop, bFirstRow ? TabsTop() : TabsTop() - TabH() - 0.01, 1e-9);
        EXPECT_NEAR(Tabs[I].X1, L + 0.29 * Column, 1e-9);
        EXPECT_NEAR(Tabs[I].X2 - Tabs[I].X1, I == 11 ? R - (L + 0.29 * 6) : 0.28, 1e-9);
    }
    EXPECT_LE(Tabs.back().X2, R + 1e-9);
    // The page moves down with the second row and still shows the selected, undrawn tab.
    const DriveGeometry D(2);
    EXPECT_NEAR(HitsOf(A::Scan).at(0).YTop, D.ButtonsTop, 1e-9);
    EXPECT_TRUE(Drew("/dev/sr13", D.ValueX, D.RowMid(1), 18, kText));
    EXPECT_TRUE(Drew("Idle  Thirteen", D.ValueX, D.RowMid(2), 18, kText));
}

TEST_F(view, TabLabelsColoursAndUnderline)
{
    AddDrive("/dev/sr0", "HL-DT-ST DVDRAM GH24NSD1 (/dev/sr0)");
    AddDrive("/dev/sr1", "ASUS BW-16D1HT");
    Ripper->SelectedTab = 0;
    Move(0.9, -0.9, false);
    DrawView();
    const std::vector<Hit> Tabs = HitsOf(A::Tab);
    ASSERT_EQ(Tabs.size(), 2u);
    const Hit& First = Tabs[0];
    const Hit& Second = Tabs[1];
    // The whole label and its margins, up to 32 characters: wider than (3 + 24) x 0.0092 + 0.135.
    const double Widest = std::max(0.46, std::min(32 * Cw(), 0.5 * (R - L)));
    EXPECT_NEAR(First.X2 - First.X1,
                std::min(Widest, ripper_view::TextWidth("sr0  HL-DT-ST DVDRAM GH24NSD1", 18) + 0.05), 1e-9)
        << "the cut name sets the width";
    EXPECT_GT(First.X2 - First.X1, (3 + 24) * 0.0092 + 0.135);
    EXPECT_TRUE(Drew("sr0  HL-DT-ST DVDRAM GH24NSD1", First.X1 + 0.01, Mid(First.YTop, First.YBottom), 18, kTabText));
    EXPECT_TRUE(Drew("sr1  ASUS BW-16D1HT", Second.X1 + 0.01, Mid(Second.YTop, Second.YBottom), 18, kTabText));

    const auto FillOf = [&](const Hit& Tab) -> std::vector<RendCall> {
        std::vector<RendCall> Out;
        for (const RendCall& Call : Rend.CallsNamed("drawRect"))
            if (std::fabs(Call.Args[0] - float(Tab.X1)) < 1e-6f && std::fabs(Call.Args[1] - float(Tab.YTop)) < 1e-6f &&
                std::fabs(Call.Args[2] - float(Tab.X2)) < 1e-6f)
                Out.push_back(Call);
        return Out;
    };
    ASSERT_EQ(FillOf(First).size(), 1u);
    EXPECT_TRUE(SameColour(FillOf(First)[0].Color, kTabSelected));
    EXPECT_TRUE(SameColour(FillOf(Second)[0].Color, kTabIdle));

    // Top edges 2 px on the selected tab and 1.4 px on the other; the underline 0.005 above
    // the selected tab's bottom, 0.008 inside each side.
    const auto LineAt = [&](double X1, double Y, double X2) -> std::optional<RendCall> {
        for (const RendCall& Call : Rend.CallsNamed("drawLine"))
            if (std::fabs(Call.Args[0] - float(X1)) < 1e-6f && std::fabs(Call.Args[1] - float(Y)) < 1e-6f &&
                std::fabs(Call.Args[2] - float(X2)) < 1e-6f)
                return Call;
        return std::nullopt;
    };
    const std::optional<RendCall> Top = LineAt(First.X1, First.YTop, First.X2);
    ASSERT_TRUE(Top);
    EXPECT_FLOAT_EQ(Top->Args[4], 2.0f);
    const std::optional<RendCall> OtherTop = LineAt(Second.X1, Second.YTop, Second.X2);
    ASSERT_TRUE(OtherTop);
    EXPECT_FLOAT_EQ(OtherTop->Args[4], 1.4f);
    const std::optional<RendCall> Underline = LineAt(First.X1 + 0.008, First.YBottom + 0.005, First.X2 - 0.008);
    ASSERT_TRUE(Underline);
    EXPECT_FLOAT_EQ(Underline->Args[4], 2.0f);
    EXPECT_TRUE(SameColour(Underline->Color, kTabText));
    EXPECT_FALSE(LineAt(Second.X1 + 0.008, Second.YBottom + 0.005, Second.X2 - 0.008));

    // Under the pointer a tab turns green; a click selects it.
    Move(0.5 * (Second.X1 + Second.X2), 0.5 * (Second.YTop + Second.YBottom), false);
    DrawView();
    EXPECT_TRUE(SameColour(FillOf(Second).at(0).Color, kTabHover));
    ClickAt(0.5 * (Second.X1 + Second.X2), 0.5 * (Second.YTop + Second.YBottom));
    EXPECT_EQ(Ripper->SelectedTab, 1);
}

TEST_F(view, LongUtf8LabelsAreCutOnCharacterBoundaries)
{
    std::string Accents;
    for (int I = 0; I < 40; ++I)
        Accents += "\xC3\xA9";
    AddDrive("/dev/sr0", Accents);
    CDRipDriveState& Drive = *Ripper->Drives[0];
    AddCandidates(Drive, 1);
    Drive.CddbEntries[0].DisplayTitle = Accents;
    View->CddbDropdownOpen = true;
    DrawView();
    const auto Cut = [](int Characters) {
        std::string Text;
        for (int I = 0; I < Characters; ++I)
            Text += "\xC3\xA9";
        return Text + "...";
    };
    // The tab keeps the bytes its cells hold: "sr0  ", whole characters, then "...".
    const Hit Tab = HitsOf(A::Tab).at(0);
    const int Bytes = ripper_view::MaxCharsForWidth(Tab.X2 - Tab.X1 - 0.02, 18);
    ASSERT_LT(Bytes, 5 + 80);
    EXPECT_TRUE(Drew("sr0  " + Cut((Bytes - 3 - 5) / 2), Tab.X1 + 0.01, Mid(Tab.YTop, Tab.YBottom), 18, kTabText));
    // The CDDB row keeps 42 bytes of the title (19 characters and "..."); the list has room
    // for the whole title.
    const DriveGeometry D;
    EXPECT_TRUE(Drew("1/1: " + Cut(19), D.ValueX + Pad(), D.RowMid(3), 18, kText));
    EXPECT_TRUE(Drew("1. " + Accents, D.ValueX + 0.008, CandidateY(D.RowBottom[3] - 0.004, 0, 0), 18, kYellow));
}

TEST_F(view, ThirtyTracksWithRoomForTen)
{
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "Drive");
    AddTracks(Drive, 30);
    // A view from 0.5 down, with room for ten rows and half of one above the rows' bottom
    // margin: 0.085 while the log keeps two lines above it, else 0.018.
    const double Top = 0.5;
    const DriveGeometry Page(1, -10.0);
    const double Shift = T - Top, RowsEnd = Page.TrackRowTop(0) - Shift - 10.5 * Row(0.034) - 0.01;
    const bool bWide = Page.LogTop - Shift - (0.008 + 2 * Row(0.03) + 0.048) >= RowsEnd;
    const double Bottom = RowsEnd - (bWide ? 0.085 : 0.018);
    DrawView(-1.0, Top, 1.0, Bottom);
    ASSERT_EQ(HitsOf(A::ToggleTrack).size(), 10u);
    EXPECT_EQ(View->LastTrackMax, 20);
    const Hit Panel = HitsOf(A::TrackScroll).at(0);
    const double RowsX = L + 0.2, RowsY = Panel.YTop - 0.1;

    // The wheel down over the list, far past the end: never beyond row 20.
    for (int Step = 0; Step < 10; ++Step) {
        Wheel(RowsX, RowsY, Mouse::kWheelDown);
        DrawView(-1.0, Top, 1.0, Bottom);
        EXPECT_LE(View->TrackScrollRow, 20);
    }
    EXPECT_EQ(View->TrackScrollRow, 20);
    EXPECT_EQ(HitsOf(A::ToggleTrack).front().Value, 20);
    EXPECT_EQ(HitsOf(A::ToggleTrack).back().Value, 29);
    Wheel(RowsX, RowsY, Mouse::kWheelUp);
    EXPECT_EQ(View->TrackScrollRow, 17);

    // The bar's lower half pages down by five rows, its upper half up by five.
    View->TrackScrollRow = 0;
    DrawView(-1.0, Top, 1.0, Bottom);
    const double BarX = 0.5 * (View->LastTrackSX1 + View->LastTrackSX2);
    ClickAt(BarX, View->LastTrackSYBottom + 0.01);
    EXPECT_EQ(View->TrackScrollRow, 5);
    DrawView(-1.0, Top, 1.0, Bottom);
    EXPECT_EQ(HitsOf(A::ToggleTrack).front().Value, 5);
    ClickAt(BarX, View->LastTrackSYTop - 0.01);
    EXPECT_EQ(View->TrackScrollRow, 0);

    // A row's click flips that track's selection.
    DrawView(-1.0, Top, 1.0, Bottom);
    const Hit Row_ = HitsOf(A::ToggleTrack).at(2);
    ClickAt(L + 0.3, 0.5 * (Row_.YTop + Row_.YBottom));
    EXPECT_FALSE(Drive.Tracks[2].Selected);
    EXPECT_TRUE(Drive.Tracks[1].Selected);
}

TEST_F(view, ProgressTextsAndFailedLogLines)
{
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "Drive");
    AddTracks(Drive, 3);
    Drive.Tracks[0].DurationSeconds = 59;
    Drive.Tracks[1].DurationSeconds = 0;
    Drive.Log = {"Reading track 3", "Encode FAILED for track 3", "ffmpeg exit 1 (encode failed)"};
    const DriveGeometry D;
    const struct
    {
        double Speed, Eta;
        const char *SpeedText, *EtaText;
    } Cases[] = {{1.5, 125.4, "1.50 tracks/s", "02:05"}, {0.0, -1.0, "--", "--:--"}, {12.25, 0.4, "12.2 tracks/s", "00:00"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.SpeedText);
        Drive.SpeedX = Case.Speed;
        Drive.EtaSeconds = Case.Eta;
        DrawView();
        EXPECT_TRUE(Drew(Case.SpeedText, D.ProgressX(), D.ProgressY(3), 18, kText));
        EXPECT_TRUE(Drew(Case.EtaText, D.ProgressX(), D.ProgressY(4), 18, kText));
    }
    const double RowY[] = {Mid(D.TrackRowTop(0), D.TrackRowTop(1), 17), Mid(D.TrackRowTop(1), D.TrackRowTop(2), 17),
                           Mid(D.TrackRowTop(2), D.TrackRowTop(3), 17)};
    EXPECT_TRUE(Drew("00:59", D.DurationX() + 0.005, RowY[0], 18, kText));
    EXPECT_TRUE(Drew("--:--", D.DurationX() + 0.005, RowY[1], 18, kText));
    EXPECT_TRUE(Drew("01:43", D.DurationX() + 0.005, RowY[2], 18, kText));

    const double LogX = D.X0 + 0.01;
    EXPECT_TRUE(Drew("Reading track 3", LogX, D.LogY(0), 18, kText));
    EXPECT_TRUE(Drew("Encode FAILED for track 3", LogX, D.LogY(1), 18, kRed));
    EXPECT_TRUE(Drew("ffmpeg exit 1 (encode failed)", LogX, D.LogY(2), 18, kRed));

    // Smaller sizes are drawn at 18 px: the 14 px candidate detail, the 15 px hint, the 16 px
    // log and check mark, the 17 px headings.
    AddCandidates(Drive, 1);
    View->CddbDropdownOpen = true;
    DrawView();
    const double List = D.RowBottom[3] - 0.004;
    const double BoxX1 = L + 0.014, BoxX2 = BoxX1 + std::max(0.022, Cw() + 4.0 * ripper_view::PixelX());
    EXPECT_TRUE(Drew("rock 0d000901  2001", D.ValueX + 0.03, CandidateY(List, 0, 1), 18, kDim));
    EXPECT_TRUE(Drew("select a match below", D.HintX(), D.RowMid(3, 15), 18, kDim));
    EXPECT_TRUE(Drew("X", 0.5 * (BoxX1 + BoxX2 - Cw(16)), 0.5 * (D.TrackRowTop(0) + D.TrackRowTop(1)), 18, kBack));
    EXPECT_TRUE(Drew("Duration", D.DurationX(), Mid(D.PaneTop, D.PaneTop - Row(0.038), 17), 18, kYellow));
    EXPECT_FALSE(Drew("rock 0d000901  2001", D.ValueX + 0.03, CandidateY(List, 0, 1), 14, kDim));
    EXPECT_FALSE(Drew("select a match below", D.HintX(), D.RowMid(3, 15), 15, kDim));
}

TEST_F(view, WheelOverTheLogLeavesAndRejoinsTheTail)
{
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "Drive");
    for (int N = 1; N <= 100; ++N)
        Drive.Log.push_back("line " + std::to_string(N));
    DrawView();
    ASSERT_GT(View->LastLogVMax, 6);
    const DriveGeometry D;
    const double X = D.X0 + 0.2, Y = D.LogTop - 0.05;
    const int Visible = 100 - View->LastLogVMax;
    EXPECT_TRUE(Drew("line 100", D.X0 + 0.01, D.LogY(Visible - 1), 18, kText));

    Wheel(X, Y, Mouse::kWheelUp);
    Wheel(X, Y, Mouse::kWheelUp);
    EXPECT_EQ(View->LogScrollRow, 6);
    EXPECT_FALSE(View->LogFollowTail);
    Drive.Log.push_back("line 101");
    DrawView();
    EXPECT_TRUE(Drew("line 95", D.X0 + 0.01, D.LogY(Visible - 1), 18, kText)) << "scrolled up";

    Wheel(X, Y, Mouse::kWheelDown);
    Wheel(X, Y, Mouse::kWheelDown);
    Wheel(X, Y, Mouse::kWheelDown);
    EXPECT_EQ(View->LogScrollRow, 0);
    EXPECT_TRUE(View->LogFollowTail);
    Drive.Log.push_back("line 102");
    DrawView();
    EXPECT_TRUE(Drew("line 102", D.X0 + 0.01, D.LogY(Visible - 1), 18, kText)) << "new lines in view";

    // The wheel over the track panel of a disc without tracks scrolls nothing, and over the
    // header nothing at all.
    Wheel(L + 0.2, D.PaneTop - 0.2, Mouse::kWheelUp);
    EXPECT_EQ(View->TrackScrollRow, 0);
    Wheel(L + 0.1, T - 0.01, Mouse::kWheelUp);
    EXPECT_EQ(View->LogScrollRow, 0);
}

TEST_F(view, TenCandidatesListEightAndTheListClosesOnlyOnAnotherRegion)
{
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "Drive");
    AddTracks(Drive, 2);
    AddCandidates(Drive, 10);
    DrawView();
    const Hit Row_ = HitsOf(A::CddbEntry).at(0);
    ClickAt(0.5 * (Row_.X1 + Row_.X2), 0.5 * (Row_.YTop + Row_.YBottom));
    EXPECT_TRUE(View->CddbDropdownOpen);
    DrawView();
    ASSERT_EQ(HitsOf(A::SelectCddbEntry).size(), 8u);
    EXPECT_EQ(View->Hits.back().What, A::SelectCddbEntry) << "the list's rows lie on top";

    // A click where no region lies (the header's title) leaves it open.
    ClickAt(L + 0.05, T - 0.01);
    EXPECT_TRUE(View->CddbDropdownOpen);
    // A click on another region (the Codec button, right of the list) closes it without
    // selecting.
    const Hit Codec = HitsOf(A::Codec).at(0);
    ASSERT_GT(Codec.X2 - 0.05, Row_.X2);
    ClickAt(Codec.X2 - 0.05, 0.5 * (Codec.YTop + Codec.YBottom));
    EXPECT_FALSE(View->CddbDropdownOpen);
    EXPECT_EQ(Drive.SelectedCddbEntry, 0);
    EXPECT_EQ(Ripper->Settings.Codec, CDRipCodec::FLAC);

    // Open again and pick candidate 2 (index 1), drawn over the album inputs.
    DrawView();
    ClickAt(0.5 * (Row_.X1 + Row_.X2), 0.5 * (Row_.YTop + Row_.YBottom));
    DrawView();
    const Hit Second = HitsOf(A::SelectCddbEntry).at(1);
    ClickAt(0.5 * (Second.X1 + Second.X2), 0.5 * (Second.YTop + Second.YBottom));
    EXPECT_FALSE(View->CddbDropdownOpen);
    EXPECT_EQ(Drive.SelectedCddbEntry, 1);
    EXPECT_EQ(Drive.AlbumArtist, "Band 2");

    // A stale region never indexes past the list: the candidates went away between frames.
    DrawView();
    ClickAt(0.5 * (Row_.X1 + Row_.X2), 0.5 * (Row_.YTop + Row_.YBottom));
    DrawView();
    const Hit Last = HitsOf(A::SelectCddbEntry).at(7);
    Drive.CddbEntries.resize(2);
    ClickAt(0.5 * (Last.X1 + Last.X2), 0.5 * (Last.YTop + Last.YBottom));
    EXPECT_EQ(Drive.SelectedCddbEntry, 1);
}

TEST_F(view, ThumbDragsFollowThePointerUntilTheButtonIsReleased)
{
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "Drive");
    AddTracks(Drive, 60);
    for (int N = 1; N <= 100; ++N)
        Drive.Log.push_back("line " + std::to_string(N) + " " + std::string(N == 50 ? 300 : 10, 'x'));
    DrawView();
    ASSERT_GT(View->LastTrackMax, 0);
    ASSERT_GT(View->LastLogVMax, 0);
    ASSERT_GT(View->LastLogHMax, 0);

    // Track bar: a press on an empty part of the track panel (below its last row) drags the
    // thumb.
    const DriveGeometry D;
    const double PanelX = 0.5 * (L + View->LastTrackSX1), Empty = HitsOf(A::TrackScroll).at(0).YBottom + 0.004;
    Move(PanelX, Empty, false);
    Move(PanelX, Empty, true);
    EXPECT_EQ(View->ActiveDrag, AudioCDRipperView::DragTarget::TrackV);
    Move(PanelX, View->LastTrackSYBottom - 0.2, true);
    EXPECT_EQ(View->TrackScrollRow, View->LastTrackMax);
    Move(PanelX, View->LastTrackSYTop + 0.2, true);
    EXPECT_EQ(View->TrackScrollRow, 0);
    Move(PanelX, 0.5 * (View->LastTrackSYTop + View->LastTrackSYBottom), false);
    EXPECT_EQ(View->ActiveDrag, AudioCDRipperView::DragTarget::None);
    Move(PanelX, View->LastTrackSYBottom, false);
    EXPECT_EQ(View->TrackScrollRow, 0) << "released";

    // Vertical log bar: its thumb sits at the bottom (newest lines); dragged to the top it
    // shows the oldest.
    DrawView();
    const double VX = 0.5 * (View->LastLogVSX1 + View->LastLogVSX2);
    const double ThumbY = View->LastLogVSYBottom + 0.5 * View->LastLogVThumbH;
    Move(VX, ThumbY, false);
    Move(VX, ThumbY, true);
    EXPECT_TRUE(View->LogVScrollBar->bDragging);
    Move(VX, View->LastLogVSYTop + 0.3, true);
    EXPECT_EQ(View->LogScrollRow, View->LastLogVMax);
    EXPECT_FALSE(View->LogFollowTail);
    Move(VX, View->LastLogVSYTop + 0.3, false);
    EXPECT_FALSE(View->LogVScrollBar->bDragging);
    DrawView();
    Move(VX, View->LastLogVSYBottom - 0.3, false);
    EXPECT_EQ(View->LogScrollRow, View->LastLogVMax) << "released";
    DrawView();
    EXPECT_TRUE(Drew("line 1 xxxxxxxxxx", D.X0 + 0.01, D.LogY(0), 18, kText));

    // Horizontal log bar: dragged to the right end it scrolls the longest line to its end.
    const double HY = 0.5 * (View->LastLogHSYTop + View->LastLogHSYBottom);
    const double HThumb = View->LastLogHSX1 + 0.5 * View->LastLogHThumbW;
    Move(HThumb, HY, false);
    Move(HThumb, HY, true);
    EXPECT_TRUE(View->LogHScrollBar->bDragging);
    Move(View->LastLogHSX2 + 0.3, HY, true);
    EXPECT_EQ(View->LogScrollCol, View->LastLogHMax);
    Move(View->LastLogHSX2 + 0.3, HY, false);
    EXPECT_FALSE(View->LogHScrollBar->bDragging);
    Move(View->LastLogHSX1, HY, false);
    EXPECT_EQ(View->LogScrollCol, View->LastLogHMax) << "released";
    // Scrolled sideways, each line shows "..." and its bytes from the column on.
    DrawView();
    // The lines run up to the vertical bar, which shows.
    const double TextWidth = R - 0.036 - (D.X0 + 0.01);
    const int Chars = ripper_view::MaxCharsForWidth(TextWidth, 16);
    const std::string Longest = "line 50 " + std::string(300, 'x');
    EXPECT_EQ(ripper_view::TextWindowForWidth(Longest, View->LogScrollCol, TextWidth, 16),
              "..." + Longest.substr(static_cast<std::size_t>(View->LogScrollCol)));
    EXPECT_EQ(static_cast<int>(Longest.size()) - View->LogScrollCol, Chars - 3);
}

TEST_F(view, TextWindowStartsOnACharacterBoundary)
{
    std::string Accents;
    for (int I = 0; I < 40; ++I)
        Accents += "\xC3\xA9";
    // Ten characters' room (0.15 NDC of 1600 px at 12.96 px a character).
    const double Width = 0.15;
    ASSERT_EQ(ripper_view::MaxCharsForWidth(Width, 16), 9);
    const struct
    {
        int Start;
        std::string Want;
    } Cases[] = {
        {0, Accents.substr(0, 6) + "..."},
        {1, "..." + Accents.substr(2, 2) + "..."},
        {2, "..." + Accents.substr(2, 2) + "..."},
        {79, "..."},
        {500, "..."},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Start);
        const std::string Got = ripper_view::TextWindowForWidth(Accents, Case.Start, Width, 16);
        EXPECT_EQ(Got, Case.Want);
        EXPECT_LE(Got.size(), 9u);
    }
}
