// The ripper view on the recording renderer with the real text renderer, at a 1600 x 1000
// drawable, driven by scripted pointer frames: the regions each page records (from the
// layout's numbers), the tab strip, the track list and log scrolling by wheel, click and thumb
// drag, the texts the progress panel, the log and the candidate list show, and cuts of long
// UTF-8 labels. Texts are matched glyph for glyph against the text renderer drawing the
// expected string at the expected place.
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

// The page frame of the whole drawable: inner edges, header line, page origin.
constexpr double L = -1.0 + 0.018, R = 1.0 - 0.018, T = 1.0, B = -1.0, H = T - 0.078;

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

// The drive page's geometry below the page origin y0 (one tab row: y0 = H).
struct DriveGeometry
{
    double P, Q, Q2, S, M, X0, G;
    explicit DriveGeometry(double Y0, double Bottom = B)
    {
        P = Y0 - 0.052, Q = P - 0.175, Q2 = Q - 0.054, S = Q2 - 0.07;
        M = L + (R - L - 0.018) / 2.0, X0 = M + 0.018, G = S - 0.305;
        (void)Bottom;
    }
};

} // namespace

TEST_F(view, DrivePageRegionsInDrawingOrderWithTheCandidateListOnTop)
{
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "HL-DT-ST DVDRAM (/dev/sr0)");
    AddTracks(Drive, 3);
    AddCandidates(Drive, 2);
    Drive.Log = {"Detected HL-DT-ST DVDRAM"};
    View->CddbDropdownOpen = true;
    DrawView();

    const DriveGeometry D(H);
    const double TabW = (3 + 15) * 0.0092 + 0.105 + 0.03, List = D.P - 0.146;
    std::vector<Expected> Want = {
        {A::SettingsTab, 0, R - 0.145, H + 0.03, R, H - 0.04},
        {A::Rescan, 0, R - 0.292, H + 0.03, R - 0.157, H - 0.04},
        {A::Tab, 0, L, H + 0.03, L + TabW, H - 0.04},
        {A::Scan, 0, R - 0.45, D.P - 0.018, R - 0.33, D.P - 0.062},
        {A::Rip, 0, R - 0.318, D.P - 0.018, R - 0.178, D.P - 0.062},
        {A::Cancel, 0, R - 0.166, D.P - 0.018, R - 0.084, D.P - 0.062},
        {A::Eject, 0, R - 0.074, D.P - 0.018, R, D.P - 0.062},
        {A::CddbEntry, 0, L + 0.11, D.P - 0.102, R - 0.178, D.P - 0.142},
        {A::Field, 4, L + 0.19, D.Q, L + 0.59, D.Q - 0.043},
        {A::Field, 5, L + 0.62 + 0.19, D.Q, R, D.Q - 0.043},
        {A::Field, 6, L + 0.19, D.Q2, L + 0.35, D.Q2 - 0.043},
        {A::Field, 7, L + 0.38 + 0.19, D.Q2, L + 0.75, D.Q2 - 0.043},
        {A::Codec, 0, L + 0.78, D.Q2, R, D.Q2 - 0.044},
        {A::TrackScroll, 0, L, D.S - 0.02, D.M, B + 0.085},
    };
    for (int Row = 0; Row < 3; ++Row) {
        const double Y = D.S - 0.07 - 0.034 * Row;
        Want.push_back({A::ToggleTrack, Row, L, Y + 0.014, D.M, Y - 0.018});
    }
    Want.push_back({A::LogVScroll, 0, D.X0, D.G - 0.02, R, B + 0.085});
    for (int Row = 0; Row < 2; ++Row)
        Want.push_back({A::SelectCddbEntry, Row, L + 0.11, List - 0.046 * Row, R - 0.178, List - 0.046 * Row - 0.034});
    ExpectHits(Want);

    // What the CDDB row and the list's first row say.
    EXPECT_TRUE(Drew("1/2: Band 1 / Album 1", L + 0.11 + 0.006, (2 * D.P - 0.244) / 2.0 + 0.007, 18, kText));
    EXPECT_TRUE(Drew("select a match below", R - 0.17, D.P - 0.118, 18, kDim));
    EXPECT_TRUE(Drew("1. Band 1 / Album 1", L + 0.118, List - 0.018, 18, kYellow)) << "the selected candidate";
    EXPECT_TRUE(Drew("2. Band 2 / Album 2", L + 0.118, List - 0.046 - 0.018, 18, kText));
    EXPECT_TRUE(Drew("rock 0d000901  2001", L + 0.14, List - 0.037, 18, kDim));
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
        const double Y0 = H, Y1 = Y0 - 0.169, Y2 = Y1 - 0.06, Y3 = Y2 - 0.06;
        std::vector<Expected> Want = {
            {A::SettingsTab, 0, R - 0.145, H + 0.03, R, H - 0.04},
            {A::Rescan, 0, R - 0.292, H + 0.03, R - 0.157, H - 0.04},
        };
        if (bDrive)
            Want.push_back({A::Tab, 0, L, H + 0.03, L + 0.28, H - 0.04});
        const std::vector<Expected> Page = {
            {A::Field, 1, L + 0.19, Y0 - 0.055, R, Y0 - 0.055 - 0.043},
            {A::Field, 2, L + 0.19, Y0 - 0.109, R, Y0 - 0.109 - 0.043},
            {A::Codec, 0, L, Y1, L + 0.19, Y1 - 0.044},
            {A::Overwrite, 0, L + 0.205, Y1, L + 0.43, Y1 - 0.044},
            {A::OggMinus, 0, L + 0.445, Y1, L + 0.52, Y1 - 0.044},
            {A::OggPlus, 0, L + 0.575, Y1, L + 0.65, Y1 - 0.044},
            {A::Mp3Bitrate, 0, L + 0.665, Y1, L + 0.79, Y1 - 0.044},
            {A::FlacMinus, 0, L + 0.805, Y1, L + 0.89, Y1 - 0.044},
            {A::FlacPlus, 0, L + 0.94, Y1, L + 1.025, Y1 - 0.044},
            {A::Metadata, 0, L, Y2, L + 0.21, Y2 - 0.044},
            {A::EjectAfterRip, 0, L + 0.225, Y2, L + 0.43, Y2 - 0.044},
            {A::Verify, 0, L + 0.445, Y2, L + 0.575, Y2 - 0.044},
            {A::Field, 3, L + 0.19, Y3, L + 0.62, Y3 - 0.043},
        };
        Want.insert(Want.end(), Page.begin(), Page.end());
        ExpectHits(Want);
        EXPECT_TRUE(Drew("Format: OGG Vorbis", L + 0.006, Y1 - 0.022 + 0.007, 18, kText));
        EXPECT_TRUE(Drew("q5", L + 0.532, Y1 - 0.028, 18, kYellow));
    }

    // Clicks on the page act on the settings: the format cycles, the quality steps.
    ClickAt(L + 0.1, H - 0.169 - 0.02);
    EXPECT_EQ(Ripper->Settings.Codec, CDRipCodec::FLAC);
    DrawView();
    ClickAt(L + 0.6, H - 0.169 - 0.02);
    EXPECT_EQ(Ripper->Settings.OggQuality, 6);
    ClickAt(L + 0.3, H - 0.055 - 0.02);
    EXPECT_EQ(Ripper->ActiveField, AudioCDRipperWindow::TextField::OutputDirectory);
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
        EXPECT_NEAR(Tabs[I].YTop, bFirstRow ? H + 0.03 : H - 0.05, 1e-9);
        EXPECT_NEAR(Tabs[I].X1, L + 0.29 * Column, 1e-9);
        EXPECT_NEAR(Tabs[I].X2 - Tabs[I].X1, I == 11 ? R - (L + 0.29 * 6) : 0.28, 1e-9);
    }
    EXPECT_LE(Tabs.back().X2, R + 1e-9);
    // The page moves down with the second row and still shows the selected, undrawn tab.
    const DriveGeometry D(H - 0.08);
    EXPECT_NEAR(HitsOf(A::Scan).at(0).YTop, D.P - 0.018, 1e-9);
    EXPECT_TRUE(Drew("/dev/sr13", L + 0.11, D.P - 0.044, 18, kText));
    EXPECT_TRUE(Drew("Idle  Thirteen", L + 0.11, D.P - 0.078, 18, kText));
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
    EXPECT_NEAR(First.X2 - First.X1, (3 + 24) * 0.0092 + 0.105 + 0.03, 1e-9) << "the cut name sets the width";
    EXPECT_TRUE(Drew("sr0  HL-DT-ST DVDRAM GH24NSD1", First.X1 + 0.01, First.YTop - 0.034, 18, kTabText));
    EXPECT_TRUE(Drew("sr1  ASUS BW-16D1HT", Second.X1 + 0.01, Second.YTop - 0.034, 18, kTabText));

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
    // A 0.46 wide tab keeps 49 bytes: "sr0  " and 20 whole characters before "...".
    const Hit Tab = HitsOf(A::Tab).at(0);
    std::string Label = "sr0  ";
    for (int I = 0; I < 20; ++I)
        Label += "\xC3\xA9";
    EXPECT_TRUE(Drew(Label + "...", Tab.X1 + 0.01, Tab.YTop - 0.034, 18, kTabText));
    // The CDDB row keeps 42 bytes of the title (19 characters and "..."), the list 56 (26).
    const DriveGeometry D(H);
    const auto Cut = [](int Characters) {
        std::string Text;
        for (int I = 0; I < Characters; ++I)
            Text += "\xC3\xA9";
        return Text + "...";
    };
    EXPECT_TRUE(Drew("1/1: " + Cut(19), L + 0.11 + 0.006, (2 * D.P - 0.244) / 2.0 + 0.007, 18, kText));
    EXPECT_TRUE(Drew("1. " + Cut(26), L + 0.118, D.P - 0.146 - 0.018, 18, kYellow));
}

TEST_F(view, ThirtyTracksWithRoomForTen)
{
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "Drive");
    AddTracks(Drive, 30);
    // 0.95 high: the track panel has room for exactly ten rows.
    const double Top = 0.5, Bottom = -0.45;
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
    const Hit Row = HitsOf(A::ToggleTrack).at(2);
    ClickAt(L + 0.3, 0.5 * (Row.YTop + Row.YBottom));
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
    const DriveGeometry D(H);
    const double Value = D.X0 + 0.17;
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
        EXPECT_TRUE(Drew(Case.SpeedText, Value, D.S - 0.169, 18, kText));
        EXPECT_TRUE(Drew(Case.EtaText, Value, D.S - 0.205, 18, kText));
    }
    EXPECT_TRUE(Drew("00:59", D.M - 0.12, D.S - 0.07 - 0.006, 18, kText));
    EXPECT_TRUE(Drew("--:--", D.M - 0.12, D.S - 0.07 - 0.034 - 0.006, 18, kText));
    EXPECT_TRUE(Drew("01:43", D.M - 0.12, D.S - 0.07 - 0.068 - 0.006, 18, kText));

    const double LogX = D.X0 + 0.01, LogY = D.G - 0.048;
    EXPECT_TRUE(Drew("Reading track 3", LogX, LogY, 18, kText));
    EXPECT_TRUE(Drew("Encode FAILED for track 3", LogX, LogY - 0.03, 18, kRed));
    EXPECT_TRUE(Drew("ffmpeg exit 1 (encode failed)", LogX, LogY - 0.06, 18, kRed));

    // Smaller sizes are drawn at 18 px: the 14 px candidate detail, the 15 px hint, the 16 px
    // log and check mark, the 17 px headings.
    AddCandidates(Drive, 1);
    View->CddbDropdownOpen = true;
    DrawView();
    EXPECT_TRUE(Drew("rock 0d000901  2001", L + 0.14, D.P - 0.146 - 0.037, 18, kDim));
    EXPECT_TRUE(Drew("select a match below", R - 0.17, D.P - 0.118, 18, kDim));
    EXPECT_TRUE(Drew("X", L + 0.019, D.S - 0.07 - 0.001, 18, kBack));
    EXPECT_TRUE(Drew("Duration", D.M - 0.125, D.S - 0.044, 18, kYellow));
    EXPECT_FALSE(Drew("rock 0d000901  2001", L + 0.14, D.P - 0.146 - 0.037, 14, kDim));
    EXPECT_FALSE(Drew("select a match below", R - 0.17, D.P - 0.118, 15, kDim));
}

TEST_F(view, WheelOverTheLogLeavesAndRejoinsTheTail)
{
    CDRipDriveState& Drive = AddDrive("/dev/sr0", "Drive");
    for (int N = 1; N <= 100; ++N)
        Drive.Log.push_back("line " + std::to_string(N));
    DrawView();
    ASSERT_GT(View->LastLogVMax, 6);
    const DriveGeometry D(H);
    const double X = D.X0 + 0.2, Y = D.G - 0.1;
    const int Visible = 100 - View->LastLogVMax;
    EXPECT_TRUE(Drew("line 100", D.X0 + 0.01, D.G - 0.048 - 0.03 * (Visible - 1), 18, kText));

    Wheel(X, Y, Mouse::kWheelUp);
    Wheel(X, Y, Mouse::kWheelUp);
    EXPECT_EQ(View->LogScrollRow, 6);
    EXPECT_FALSE(View->LogFollowTail);
    Drive.Log.push_back("line 101");
    DrawView();
    EXPECT_TRUE(Drew("line 95", D.X0 + 0.01, D.G - 0.048 - 0.03 * (Visible - 1), 18, kText)) << "scrolled up";

    Wheel(X, Y, Mouse::kWheelDown);
    Wheel(X, Y, Mouse::kWheelDown);
    Wheel(X, Y, Mouse::kWheelDown);
    EXPECT_EQ(View->LogScrollRow, 0);
    EXPECT_TRUE(View->LogFollowTail);
    Drive.Log.push_back("line 102");
    DrawView();
    EXPECT_TRUE(Drew("line 102", D.X0 + 0.01, D.G - 0.048 - 0.03 * (Visible - 1), 18, kText)) << "new lines in view";

    // The wheel over the track panel of a disc without tracks scrolls nothing, and over the
    // header nothing at all.
    Wheel(L + 0.2, D.S - 0.2, Mouse::kWheelUp);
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
    const Hit Row = HitsOf(A::CddbEntry).at(0);
    ClickAt(0.5 * (Row.X1 + Row.X2), 0.5 * (Row.YTop + Row.YBottom));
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
    ClickAt(Codec.X2 - 0.05, 0.5 * (Codec.YTop + Codec.YBottom));
    EXPECT_FALSE(View->CddbDropdownOpen);
    EXPECT_EQ(Drive.SelectedCddbEntry, 0);
    EXPECT_EQ(Ripper->Settings.Codec, CDRipCodec::FLAC);

    // Open again and pick candidate 2 (index 1), drawn over the album inputs.
    DrawView();
    ClickAt(0.5 * (Row.X1 + Row.X2), 0.5 * (Row.YTop + Row.YBottom));
    DrawView();
    const Hit Second = HitsOf(A::SelectCddbEntry).at(1);
    ClickAt(0.5 * (Second.X1 + Second.X2), 0.5 * (Second.YTop + Second.YBottom));
    EXPECT_FALSE(View->CddbDropdownOpen);
    EXPECT_EQ(Drive.SelectedCddbEntry, 1);
    EXPECT_EQ(Drive.AlbumArtist, "Band 2");

    // A stale region never indexes past the list: the candidates went away between frames.
    DrawView();
    ClickAt(0.5 * (Row.X1 + Row.X2), 0.5 * (Row.YTop + Row.YBottom));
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

    // Track bar: a press on an empty part of the track panel drags the thumb.
    const DriveGeometry D(H);
    const double PanelX = 0.5 * (L + View->LastTrackSX1), Empty = B + 0.09;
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
    EXPECT_TRUE(Drew("line 1 xxxxxxxxxx", D.X0 + 0.01, D.G - 0.048, 18, kText));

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
    const int Chars = ripper_view::MaxCharsForWidth(R - 0.064 - (D.X0 + 0.01), 16);
    const std::string Longest = "line 50 " + std::string(300, 'x');
    EXPECT_EQ(ripper_view::TextWindowForWidth(Longest, View->LogScrollCol, R - 0.064 - (D.X0 + 0.01), 16),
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
