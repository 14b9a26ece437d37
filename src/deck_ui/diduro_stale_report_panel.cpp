// The stale-entry report: its widget tree, showing and hiding, the report text and saving it.
#include "deck_ui/diduro_stale_report_panel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

#include "services/numbered_file.h"
#include "text/glcolor.h"
#include "ui/glpanel_layout_utils.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStaleLastNumber = 99999; // five digits

// Leaves the alpha as it is, whereas StaleSetRgba replaces the whole colour.
void StaleSetRgb(GLColor* Colour, float R, float G, float B)
{
    if (!Colour)
        return;
    Colour->R = R;
    Colour->G = G;
    Colour->B = B;
}

void StaleSetRgba(GLColor* Colour, float R, float G, float B, float A)
{
    if (!Colour)
        return;
    *Colour = GLColor(R, G, B, A);
}

// A label of the report: fixed font, centred, no background or border, text in R, G, B.
void StaleStyleLabel(GLLabel* Label, const char* Text, int FontPx, float R, float G, float B)
{
    Label->sText = Text;
    Label->Alignment = GLLabel::AlignCenter;
    Label->FontPx = FontPx;
    Label->bScaleFontWithControl = false;
    Label->bHasBackground = false;
    Label->bHasBorder = false;
    StaleSetRgb(Label->pTextColor, R, G, B);
}

// A row without background or border, laid out in Mode.
GLPanel* StaleRow(GLPanel* Parent, int Key, int Id, GLPanel::LayoutMode Mode, double GapPx)
{
    GLPanel* Row = Parent->EmplaceChild<GLPanel>(Key, Id);
    GLPanelLayout::ConfigureLinearPanel(Row, Mode, GapPx, 0.0);
    Row->bHasBorder = false;
    return Row;
}

// An invisible, empty panel that only takes up a place in a row's layout.
GLPanel* StaleFiller(GLPanel* Parent, int Key, int Id)
{
    GLPanel* Filler = Parent->EmplaceChild<GLPanel>(Key, Id);
    Filler->bHasBackground = false;
    Filler->bHasBorder = false;
    return Filler;
}

// The name part of a numbered name: the stem less its trailing digits ("take2" -> "take"),
// a stem of digits only kept whole ("2024"), "stale-removal-report" for nothing.
std::string StaleNumberPrefix(const fs::path& Target)
{
    const std::string Stem = Target.stem().string();
    std::size_t End = Stem.size();
    // The cast matters for names with bytes above 127: isdigit is undefined for a negative char.
    while (End > 0 && std::isdigit(static_cast<unsigned char>(Stem[End - 1])))
        --End;
    const std::string Base = End == 0 ? Stem : Stem.substr(0, End);
    return Base.empty() ? std::string("stale-removal-report") : Base;
}

} // namespace

DIDuroStaleReportPanel::DIDuroStaleReportPanel() : GLPanel() {}

DIDuroStaleReportPanel::DIDuroStaleReportPanel(int iChildWindowID) : DIDuroStaleReportPanel()
{
    ChildWindowID = static_cast<std::uint64_t>(iChildWindowID);
}

DIDuroStaleReportPanel::~DIDuroStaleReportPanel() = default;

// ----
// [Tree]
// ----

bool DIDuroStaleReportPanel::Init()
{
    if (!GLPanel::Init())
        return false;
    bHasBackground = false;
    bHasBorder = false;
    bClipChildren = false;
    bAutoLayout = false;
    Layout = LayoutNone;
    BuildUi();
    // Comes after BuildUi, when the overlay and the dialog exist; run earlier, it would skip their
    // null pointers and leave both as they were created.
    HideReport();
    return true;
}

void DIDuroStaleReportPanel::BuildUi()
{
    pOverlay = EmplaceChild<GLPanel>(0, 18111);
    // The overlay covers the whole panel and the dialog is placed inside it by the same 0..1
    // coordinates, which is why neither this panel nor the overlay lays out its children.
    pOverlay->SX1 = 0.0, pOverlay->SY1 = 0.0, pOverlay->SX2 = 1.0, pOverlay->SY2 = 1.0;
    pOverlay->bHasBackground = true;
    StaleSetRgba(pOverlay->pBackgroundColor, 0.02f, 0.03f, 0.05f, 0.82f);
    pOverlay->bHasBorder = false;
    pOverlay->bClipChildren = false;
    pOverlay->bAutoLayout = false;
    pOverlay->Layout = LayoutNone;

    pDialog = pOverlay->EmplaceChild<GLPanel>(1, 18112);
    pDialog->SX1 = 0.005, pDialog->SY1 = 0.02, pDialog->SX2 = 0.995, pDialog->SY2 = 0.98;
    GLPanelLayout::ConfigureLinearPanel(pDialog, LayoutVertical, 6.0, 8.0);
    pDialog->bHasBackground = true;
    StaleSetRgba(pDialog->pBackgroundColor, 0.05f, 0.07f, 0.12f, 0.98f);
    pDialog->bHasBorder = true;
    StaleSetRgba(pDialog->pBorderColor, 0.88f, 0.78f, 0.22f, 1.0f);
    pDialog->BorderWidth = 4.0;

    pHeaderLabel = pDialog->EmplaceChild<GLLabel>(1, 18113);
    StaleStyleLabel(pHeaderLabel, "Removed Stale Items", 32, 1.0f, 0.92f, 0.24f);
    // The first argument of EmplaceChild is the key by which the parent's SetChildLayout calls
    // find the child, so both numbers must change together. Keys repeat only under different
    // parents.
    pDialog->SetChildLayoutFixedPx(1, 34.0);
    pSummaryLabel = pDialog->EmplaceChild<GLLabel>(2, 18114);
    StaleStyleLabel(pSummaryLabel, "No stale items recorded.", 18, 0.94f, 0.97f, 1.0f);
    pDialog->SetChildLayoutFixedPx(2, 22.0);

    GLPanel* TableRow = StaleRow(pDialog, 3, 18115, LayoutHorizontal, 0.0);
    // The other four rows are fixed at 34 + 22 + 20 + 42 = 118 px, so the table's row, the only
    // weighted one, is the one that grows with the dialog.
    pDialog->SetChildLayoutWeight(3, 1.0);
    pTable = TableRow->EmplaceChild<GLTable>(1, 18117);
    TableRow->SetChildLayoutWeight(1, 1.0);
    pTableScrollV = TableRow->EmplaceChild<GLScrollBarV>(2, 18118);
    TableRow->SetChildLayoutFixedPx(2, 18.0);

    GLPanel* ScrollRow = StaleRow(pDialog, 4, 18116, LayoutHorizontal, 0.0);
    pDialog->SetChildLayoutFixedPx(4, 20.0);
    pTableScrollH = ScrollRow->EmplaceChild<GLScrollBarH>(1, 18119);
    ScrollRow->SetChildLayoutWeight(1, 1.0);
    StaleFiller(ScrollRow, 2, 18120); // keeps the bar clear of the column under the vertical one
    ScrollRow->SetChildLayoutFixedPx(2, 18.0);

    // The save row shares its id with the table, as the report's layout has it.
    GLPanel* SaveRow = StaleRow(pDialog, 5, 18117, LayoutHorizontal, 4.0);
    pDialog->SetChildLayoutFixedPx(5, 42.0);
    GLLabel* FileLabel = SaveRow->EmplaceChild<GLLabel>(1, 18121);
    StaleStyleLabel(FileLabel, "File", 16, 0.98f, 0.95f, 0.28f);
    SaveRow->SetChildLayoutFixedPx(1, 48.0); // "File" whole at 16 px
    pSavePathInput = SaveRow->EmplaceChild<GLTextInput>(2, 18122);
    pSavePathInput->Placeholder = "Text file path...";
    pSavePathInput->MaxLength = 4096;
    SaveRow->SetChildLayoutWeight(2, 1.0);
    StaleFiller(SaveRow, 3, 18123);
    SaveRow->SetChildLayoutWeight(3, 0.0);
    pSaveButton = SaveRow->EmplaceChild<GLButton>(4, 18124);
    pSaveButton->sText = "Save";
    SaveRow->SetChildLayoutFixedPx(4, 100.0);
    pCloseButton = SaveRow->EmplaceChild<GLButton>(5, 18125);
    pCloseButton->sText = "Close";
    SaveRow->SetChildLayoutFixedPx(5, 88.0);

    pTable->bResizableColumns = true;
    pTable->bAlwaysShowScrollBars = true;
    pTable->MouseWheelRows = 1;
    pTable->FontPx = 32;
    pTable->bScaleFontWithControl = false;
    pTable->bEditable = false;
    pTable->HeaderRatio = 0.12;
    pTable->RowPaddingPx = 3.0;
    pTable->ColPaddingPx = 5.0;
    // A playlist name or path longer than what shows of its column gives up its middle, so
    // the folder it starts in and the file name both show.
    pTable->bElideCellText = true;
    pTable->ElideMiddleColumns = {true, true};
    // The panel keeps its own reference to the model, so RebuildTable can swap the rows without
    // setting up the table again.
    pTableModel = std::make_shared<GLTableModel>();
    pTableModel->SetHeaders({"Playlist", "FilePath"});
    pTable->SetModel(pTableModel);
    // Twice the visible width: the horizontal bar reaches the rest of a long path. The first
    // column holds its header ("Playlist" at the table's 32 px) whole on the smallest screen.
    pTable->SetColumnFractions({0.27, 1.73});
    pTable->AttachScrollBar(pTableScrollV);
    pTable->AttachHScrollBar(pTableScrollH);

    // The submitted text is ignored because SaveFromInput reads the field itself; Enter and the
    // button therefore take the same path.
    pSavePathInput->SignalSubmitted.connect([this](std::string) { SaveFromInput(); });
    pSaveButton->SignalButtonClick.connect([this] { SaveFromInput(); });
    pCloseButton->SignalButtonClick.connect([this] { CloseAndNotify(); });
    SetTabFocusOrder({pSavePathInput, pSaveButton, pCloseButton});
}

// The widget pointers are only borrowed from the tree, so they are nulled before the base tears it
// down. ShowReport, HideReport and RebuildTable test them, which keeps a late call from reaching a
// dead widget.
void DIDuroStaleReportPanel::Destroy()
{
    pTableModel.reset();
    ReportEntries.clear();
    pOverlay = pDialog = nullptr;
    pHeaderLabel = pSummaryLabel = nullptr;
    pTable = nullptr;
    pTableScrollV = nullptr;
    pTableScrollH = nullptr;
    pSavePathInput = nullptr;
    pSaveButton = pCloseButton = nullptr;
    GLPanel::Destroy();
}

void DIDuroStaleReportPanel::Render(double DeltaX, double DeltaY)
{
    // The casts give the two bar types one common element type, which a braced list in a range-for
    // needs.
    for (GLChildWindow* Bar : {static_cast<GLChildWindow*>(pTableScrollV), static_cast<GLChildWindow*>(pTableScrollH)})
        if (Bar)
            Bar->bVisible = Bar->bActive = true;
    GLPanel::Render(DeltaX, DeltaY);
}

void DIDuroStaleReportPanel::MouseProcessing()
{
    // Repeated here so that a bar switched off since the last Render still gets this round's mouse
    // input.
    for (GLChildWindow* Bar : {static_cast<GLChildWindow*>(pTableScrollV), static_cast<GLChildWindow*>(pTableScrollH)})
        if (Bar)
            Bar->bVisible = Bar->bActive = true;
    GLPanel::MouseProcessing();
}

// ----
// [Showing]
// ----

void DIDuroStaleReportPanel::ShowReport(const std::vector<Entry>& Entries, const fs::path& DefaultSavePathIn)
{
    // The entries are copied before anything is drawn from them: RebuildTable, the summary and a
    // later save all read ReportEntries, so the caller's vector may go away after this call.
    ReportEntries = Entries;
    DefaultSavePath = DefaultSavePathIn;
    RebuildTable();
    if (pSavePathInput) {
        pSavePathInput->SetText(DefaultSavePath.string(), false);
        pSavePathInput->SetCursorToEnd();
    }
    if (pSummaryLabel) {
        const std::size_t Count = ReportEntries.size();
        // One entry reads "1 stale entry removed.", none or several "0 stale entries removed." and
        // "3 stale entries removed."
        pSummaryLabel->sText = std::to_string(Count) + " stale entr" + (Count == 1 ? "y" : "ies") + " removed.";
    }
    // The same three windows that HideReport switches off; the widgets inside the dialog keep
    // their own flags, so missing one here would leave the report partly hidden.
    for (GLChildWindow* Part : {static_cast<GLChildWindow*>(this), static_cast<GLChildWindow*>(pOverlay),
                                static_cast<GLChildWindow*>(pDialog)})
        if (Part)
            Part->bVisible = Part->bActive = true;
    // Last, once the panel is active again, so that typing goes straight to the path.
    if (pSavePathInput)
        pSavePathInput->TakeKeyboardFocus();
}

// Only the flags change: the entries, the table and the typed path stay, and BuildReportText still
// gives the same entries while the panel is hidden.
void DIDuroStaleReportPanel::HideReport()
{
    for (GLChildWindow* Part : {static_cast<GLChildWindow*>(this), static_cast<GLChildWindow*>(pOverlay),
                                static_cast<GLChildWindow*>(pDialog)})
        if (Part)
            Part->bVisible = Part->bActive = false;
}

void DIDuroStaleReportPanel::RebuildTable()
{
    if (!pTableModel)
        return;
    GLTableModel::RowList Rows;
    Rows.reserve(ReportEntries.size());
    for (const Entry& E : ReportEntries)
        Rows.push_back({E.PlaylistName, E.FilePath}); // the table shows the path as it is
    pTableModel->SetRows(Rows);
    // A selection kept from the previous report would point at an unrelated entry, or past the end
    // of a shorter list.
    if (pTable)
        pTable->SelectRow(-1);
}

// Hiding comes before the signal, so a listener finds the panel already hidden and may call
// ShowReport again without that being undone afterwards.
void DIDuroStaleReportPanel::CloseAndNotify()
{
    HideReport();
    SignalClosed.emit();
}

void DIDuroStaleReportPanel::EmitStatus(const std::string& Text) const
{
    SignalStatusChanged.emit(Text);
}

// ----
// [Saving]
// ----

void DIDuroStaleReportPanel::SaveFromInput()
{
    const std::string Typed = pSavePathInput ? pSavePathInput->Text : std::string();
    // A cleared field means the proposed path rather than an error; SaveReportToPath reports a
    // missing path only when that one is unusable too.
    const fs::path Requested = Typed.empty() ? DefaultSavePath : fs::path(Typed);
    fs::path Written;
    std::string Error;
    // On success the field takes the name really written, which may carry a number. Saving again
    // then finds that file taken and moves on to another number; StaleNumberPrefix drops the old
    // digits first, so they do not pile up.
    if (SaveReportToPath(Requested, &Written, &Error)) {
        if (pSavePathInput)
            pSavePathInput->SetText(Written.string(), false);
        EmitStatus("Saved stale item report: " + Written.string());
    } else {
        EmitStatus("Failed to save stale item report: " + Error);
    }
}

bool DIDuroStaleReportPanel::SaveReportToPath(const fs::path& Path, fs::path* WrittenPath, std::string* ErrorMessage) const
{
    // Lets each failing step store its reason and return false in one statement, with a null
    // ErrorMessage allowed.
    const auto Fail = [ErrorMessage](const std::string& Text) {
        if (ErrorMessage)
            *ErrorMessage = Text;
        return false;
    };
    if (Path.empty())
        return Fail("missing save path");
    fs::path Target = Path;
    // "/tmp/out/" has no file name and falls back to the default path, whereas "/tmp/out" counts
    // as a file called "out" and goes on as "/tmp/out.txt".
    if (!Target.has_filename()) {
        // A folder or a root was typed: the proposed file, which may be missing too.
        Target = DefaultSavePath;
        if (!Target.has_filename())
            return Fail("missing save path");
    }
    // "report" becomes "report.txt" and "report.log" stays; a name like ".notes" has no extension
    // by the library's rules and becomes ".notes.txt".
    if (!Target.has_extension())
        Target += ".txt";
    std::error_code Error;
    // A bare file name has no parent, and create_directories would be handed an empty path.
    // Folders that already exist are no error.
    if (Target.has_parent_path()) {
        fs::create_directories(Target.parent_path(), Error);
        if (Error)
            return Fail("failed to create output directory: " + Error.message());
    }

    // The name is taken by creating it: a file that exists, or appears at any moment, is
    // never opened for writing.
    const int Descriptor = ::open(Target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // The descriptor only serves to claim the name; the text goes through a stream opened on the
    // same path further down. In the other branches errno must be read before any call that could
    // change it.
    if (Descriptor >= 0) {
        ::close(Descriptor);
    } else if (errno == EEXIST) {
        const std::string Extension = Target.extension().empty() ? std::string(".txt") : Target.extension().string();
        NumberedFile Numbered;
        if (!ReserveNumberedFile(Target.parent_path().string(), StaleNumberPrefix(Target), Extension, Numbered))
            return Fail("failed to open output file");
        // The reserved file already exists on disk at this point, so turning the number down also
        // means deleting it, or an empty file would stay behind. 99999 is still accepted, 100000
        // is not.
        if (Numbered.Index > kStaleLastNumber) {
            ::unlink(Numbered.Path.c_str()); // six digits are not a name of the report's form
            return Fail("no free report file name");
        }
        Target = Numbered.Path;
    } else {
        return Fail("failed to open output file");
    }

    // Filled in before the stream is opened, so it can be set even when the result is false;
    // callers go by the return value.
    if (WrittenPath)
        *WrittenPath = Target;
    // The file exists by now, created empty above, so this opens it instead of creating it.
    std::ofstream Out(Target, std::ios::binary | std::ios::trunc);
    if (!Out)
        return Fail("failed to open output file");
    Out << BuildReportText();
    // Pushes the buffered text out while the stream state can still be checked. Without it a full
    // disk might show only in the destructor, which reports nothing.
    Out.flush();
    return !Out.fail();
}

std::string DIDuroStaleReportPanel::BuildReportText() const
{
    std::string Text = "Removed stale playlist entries\nGenerated: " + TimestampString() + "\n\n";
    std::string Group;
    for (const Entry& E : ReportEntries) {
        // Only neighbouring entries are grouped: playlists A, A, B, A give the headings A, B and A
        // again. The blank line goes before each later heading, so the first one follows the title
        // block directly.
        if (E.PlaylistName != Group) {
            if (!Group.empty())
                Text += "\n";
            Text += E.PlaylistName + "\n";
            Group = E.PlaylistName;
        }
        // Works on a copy, since a line feed is legal in a Linux file name and ReportEntries must
        // keep the path as the playlist held it.
        std::string Path = E.FilePath;
        for (char& C : Path)
            if (C == '\n' || C == '\r')
                C = ' '; // one entry, one line
        Text += "- " + Path + "\n";
    }
    return Text;
}

std::string DIDuroStaleReportPanel::TimestampString()
{
    const std::time_t Now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm Local{};
    // localtime_r fills the caller's struct instead of the shared static one that localtime uses.
    if (!localtime_r(&Now, &Local))
        return std::string();
    char Buffer[32];
    // strftime returns 0 when the text does not fit; a four-digit year needs 19 characters and the
    // terminator, well within 32.
    return std::strftime(Buffer, sizeof(Buffer), "%Y-%m-%d %H:%M:%S", &Local) ? std::string(Buffer) : std::string();
}
