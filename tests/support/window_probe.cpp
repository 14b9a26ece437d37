/*
 * Runs the desktop off screen for tests, records what a frame draws and turns layout faults into
 * readable lines. During WindowProbe::Draw, the renderer notes opaque fills and the text observer
 * notes runs, both numbered from one counter so that paint order can be compared. The widget trees
 * are then walked to add the boxes the texts belong to, and AuditTextLayout judges the finished
 * record. Widgets use coordinates from -1 to 1 with Y upwards; records use pixels with Y
 * downwards. A probe takes over process-wide state, such as the current core, paths, environment
 * and text observer, so probes should not overlap in time.
 */
#include "window_probe.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "build_paths.h"
#include "test_home.h"
#include "commander/divazaduvudlistview.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/log.h"
#include "core/mouse.h"
#include "desktop_windows.h"
#include "png_file.h"
#include "services/app_paths.h"
#include "services/input_actions.h"
#include "shell/desktop_actions.h"
#include "shell/desktop_session.h"
#include "shell/desktop_surfaces.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "shell/toast_stack.h"
#include "shell/top_panel.h"
#include "shell/window_registry.h"
#include "temp_dir.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "services/fallback_fonts.h"
#include "text/ttf.h"
#include "ui/glpanel.h"
#include "ui/glutf8.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/gllistbox.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/gltable.h"
#include "widgets/gltabs.h"
#include "widgets/gltext.h"
#include "widgets/gltextarea.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"
#include "widgets/gltreeview.h"

namespace tarvik_test {

namespace fs = std::filesystem;

namespace {

// The interface font, then every fallback.
std::vector<std::string> ProbeFonts()
{
    // The order matters to whoever adds fonts: the constructor links each of these names into the
    // probe's asset folder, so a font missing from this list is not there for the desktop under
    // test.
    std::vector<std::string> Fonts = {"JetBrainsMono-Medium.ttf"};
    for (const tarvik_io::FallbackFont& Font : tarvik_io::UnicodeFallbackFonts())
        Fonts.push_back(Font.FileName);
    return Fonts;
}

// The box's own cut: a field's value (its first text) too long for the field, shown from its
// start up to a mark, or (a focused field scrolled along it) a piece of it after a mark and
// before one where it goes on; masked the same way (a value has no room to show whole, a
// placeholder does). Or, in a box that cuts its lines at their end, a line's start.
bool IsOwnEndCut(const std::string& Shown, const WidgetBox& Box)
{
    // Both spellings of the mark take three bytes, which is why the cut below can remove 3 without
    // asking which one it met.
    const auto StartsWithMark = [](const std::string& Text) {
        return Text.compare(0, 3, "...") == 0 || Text.compare(0, 3, "\xE2\x80\xA6") == 0;
    };
    const bool bLead = StartsWithMark(Shown), bTrail = EndsInElisionMark(Shown);
    if (!bTrail && !(bLead && Box.What == WidgetBox::Kind::Field))
        return false;
    // "abc..." gives "abc" and "...abc..." gives the same. A text that is the mark alone counts as
    // leading and trailing at once; the piece is then empty and is rejected below.
    const std::string Start = Shown.substr(bLead ? 3 : 0, Shown.size() - (bLead ? 3 : 0) - (bTrail ? 3 : 0));
    if (HasElisionMark(Start) || Start.empty())
        return false;
    const auto IsStartOf = [&](const std::string& Whole) {
        // Strictly shorter, so a value that is complete but still carries a mark is not accepted
        // as a cut.
        return Start.size() < Whole.size() && Whole.compare(0, Start.size(), Start) == 0;
    };
    // Texts[0] is the field's value by the order in which CollectWidgets fills it. After a leading
    // mark the piece may lie anywhere in the value; without one it has to be the value's start.
    if (Box.What == WidgetBox::Kind::Field && !Box.Texts.empty() && !Box.Texts[0].empty()) {
        const std::string& Value = Box.Texts[0];
        if (bLead ? Value.find(Start) != std::string::npos : IsStartOf(Value))
            return true;
        // A masked value shows stars that cannot be matched against the real text, so a piece made
        // of stars and blanks alone passes.
        return Start.find_first_not_of("* ") == std::string::npos;
    }
    return !bLead && Box.bCutsLinesAtEnd && std::any_of(Box.Texts.begin(), Box.Texts.end(), IsStartOf);
}

float Overlap(float A1, float A2, float B1, float B2)
{
    // Positive is the shared length, negative the gap: 0..10 and 8..20 give 2, while 0..5 and
    // 8..20 give -3. Callers compare it with their slack, so touching edges do not count as
    // meeting.
    return std::min(A2, B2) - std::max(A1, B1);
}

std::string Describe(const TextRunBox& Run)
{
    std::ostringstream Out;
    Out << '"' << Run.Text << "\" [" << Run.Left << ", " << Run.Top << " .. " << Run.Right << ", " << Run.Bottom
        << "]";
    return Out.str();
}

// How far Run reaches past the rectangle on its worst side; negative when inside.
float Reach(const TextRunBox& Run, float L, float T, float R, float B)
{
    // A run from 10 to 110 in a rectangle from 0 to 100 gives 10 if its other sides are inside.
    return std::max({L - Run.Left, T - Run.Top, Run.Right - R, Run.Bottom - B});
}

// Runs of two windows where the upper window's own fill, drawn after the lower run and before
// the upper one, lies over both: the lower run is hidden there.
bool BehindLaterWindow(const FrameText& Frame, const TextRunBox& A, const TextRunBox& B)
{
    if (A.Window == B.Window)
        return false;
    // The fill has to come between the two runs in paint order. An earlier one lies under the
    // lower run, and a later one would cover the upper run as well, so neither explains why only
    // one of them is visible. It is enough that the fill covers the area both runs share.
    const TextRunBox& Lower = A.Order < B.Order ? A : B;
    const TextRunBox& Upper = A.Order < B.Order ? B : A;
    const float L = std::max(A.Left, B.Left), T = std::max(A.Top, B.Top);
    const float R = std::min(A.Right, B.Right), Bt = std::min(A.Bottom, B.Bottom);
    return std::any_of(Frame.Fills.begin(), Frame.Fills.end(), [&](const FillBox& Fill) {
        return Fill.Window == Upper.Window && Fill.Order > Lower.Order && Fill.Order < Upper.Order &&
               Fill.Left <= L && Fill.Right >= R && Fill.Top <= T && Fill.Bottom >= Bt;
    });
}

std::string Utf8Of(std::uint32_t C)
{
    // For 0x2026 the third branch gives E2, 80 and A6: the top four bits, then two groups of six.
    std::string Out;
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6)), Out += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += char(0xE0 | (C >> 12)), Out += char(0x80 | ((C >> 6) & 0x3F)), Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xF0 | (C >> 18)), Out += char(0x80 | ((C >> 12) & 0x3F)), Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
    return Out;
}

// The characters of Text but white space.
std::u32string Ink(const std::string& Text)
{
    // Blanks are left out because wrapping drops or replaces the ones at line ends. Texts compared
    // this way differ only where a visible character was lost or added.
    std::u32string Out;
    const int End = int(Text.size());
    for (int Index = 0; Index < End; Index = GLUtf8::NextIndex(Text, Index, End))
        if (const std::uint32_t C = GLUtf8::DecodeCodepoint(Text, Index, End); !IsBlank(C))
            Out.push_back(C);
    return Out;
}

const char* KindName(WidgetBox::Kind What)
{
    switch (What) {
    case WidgetBox::Kind::Caption:
        return "caption";
    case WidgetBox::Kind::Field:
        return "field";
    case WidgetBox::Kind::List:
        return "list";
    case WidgetBox::Kind::Paragraph:
        return "paragraph";
    case WidgetBox::Kind::Column:
        return "column";
    }
    return "widget";
}

std::string DescribeBox(const WidgetBox& Box)
{
    std::ostringstream Out;
    Out << KindName(Box.What);
    if (!Box.Texts.empty() && !Box.Texts[0].empty())
        Out << " \"" << Box.Texts[0] << '"';
    Out << " [" << Box.Left << ", " << Box.Top << " .. " << Box.Right << ", " << Box.Bottom << "]";
    return Out.str();
}

bool CentreInside(const TextRunBox& Run, const WidgetBox& Box, float Slack)
{
    // The centre decides which box a run belongs to, so a run that sticks out of its box is still
    // assigned to it and can be reported. Slack widens the box on all four sides.
    const float X = (Run.Left + Run.Right) * 0.5f, Y = (Run.Top + Run.Bottom) * 0.5f;
    return X >= Box.Left - Slack && X <= Box.Right + Slack && Y >= Box.Top - Slack && Y <= Box.Bottom + Slack;
}

// The smallest box of the run's window of one of the kinds that holds the run's centre.
const WidgetBox* HoldingBox(const FrameText& Frame, const TextRunBox& Run, float Slack,
                            std::initializer_list<WidgetBox::Kind> Kinds)
{
    // Boxes can nest, so the smallest area wins, and on a tie the earlier one stays. The result
    // points into Frame.Widgets: it holds while that vector is unchanged, and callers may compare
    // it by address. Null means that no box of these kinds holds the run.
    const WidgetBox* Best = nullptr;
    for (const WidgetBox& Box : Frame.Widgets) {
        if (Box.Window != Run.Window || std::find(Kinds.begin(), Kinds.end(), Box.What) == Kinds.end() ||
            !CentreInside(Run, Box, Slack))
            continue;
        if (!Best || (Box.Right - Box.Left) * (Box.Bottom - Box.Top) < (Best->Right - Best->Left) * (Best->Bottom - Best->Top))
            Best = &Box;
    }
    return Best;
}

// A shorter start of the caption: the caption cut with no mark.
bool IsCutCaption(const std::string& Shown, const WidgetBox& Box)
{
    const std::u32string Seen = Ink(Shown);
    if (Seen.empty())
        return false;
    bool bPart = false;
    // Equality with one text settles the matter even if another is longer: a toggle with "On" and
    // "Online" that shows "On" is not cut. Without an equal text, being a proper start of one is
    // enough.
    for (const std::string& Text : Box.Texts) {
        const std::u32string Whole = Ink(Text);
        if (Whole == Seen)
            return false;
        bPart = bPart || (Whole.size() > Seen.size() && Whole.compare(0, Seen.size(), Seen) == 0);
    }
    return bPart;
}

// The caption, field and list boxes the run reaches into or out of. An editable field's text
// scrolled under its clip reaches only as far as it shows.
void CheckBoxes(const FrameText& Frame, const TextRunBox& Shown, float Slack, std::vector<std::string>& Problems)
{
    // Works on a copy because an editable field's run is trimmed to its clip here, while the
    // problem texts of other checks need the full extent.
    TextRunBox Run = Shown;
    if (Run.bEditable && Run.bClipped) {
        Run.Left = std::max(Run.Left, Run.ClipLeft), Run.Right = std::min(Run.Right, Run.ClipRight);
        Run.Top = std::max(Run.Top, Run.ClipTop), Run.Bottom = std::min(Run.Bottom, Run.ClipBottom);
    }
    for (const WidgetBox& Box : Frame.Widgets) {
        // Paragraph boxes are left to CheckParagraph, which compares their characters.
        if (Box.Window != Run.Window || Box.What == WidgetBox::Kind::Paragraph)
            continue;
        const float Across = Overlap(Run.Left, Run.Right, Box.Left, Box.Right);
        const float Down = Overlap(Run.Top, Run.Bottom, Box.Top, Box.Bottom);
        // Boxes that merely touch the run, or overlap it by no more than the slack in either
        // direction, are neighbours. A run that lies inside the box within the slack is where it
        // should be.
        if (Across <= Slack || Down <= Slack)
            continue;
        if (Run.Left >= Box.Left - Slack && Run.Right <= Box.Right + Slack && Run.Top >= Box.Top - Slack &&
            Run.Bottom <= Box.Bottom + Slack)
            continue;
        // Another window's fill over the meeting place: that window lies in front.
        const float L = std::max(Run.Left, Box.Left), T = std::max(Run.Top, Box.Top);
        const float R = std::min(Run.Right, Box.Right), B = std::min(Run.Bottom, Box.Bottom);
        // The fill has to come from another window, be painted after the run and cover the whole
        // meeting place. One that covers just a part leaves some of the collision in sight.
        const bool bBehind = std::any_of(Frame.Fills.begin(), Frame.Fills.end(), [&](const FillBox& Fill) {
            return Fill.Window != Run.Window && Fill.Order > Run.Order && Fill.Left <= L && Fill.Right >= R &&
                   Fill.Top <= T && Fill.Bottom >= B;
        });
        if (bBehind)
            continue;
        // The run's centre tells the direction: inside the box, the text is taken as the box's own
        // and too large for it; outside, it is a neighbour's text running in.
        Problems.push_back(Describe(Run) + (CentreInside(Run, Box, 0.0f) ? " reaches out of the box of "
                                                                          : " reaches into the box of ") +
                           DescribeBox(Box));
    }
}

// The paragraph's visible runs read top to bottom, left to right, against its text.
// Two rows in sight of one list that read alike while the texts they show differ: runs of the
// same elided text on different rows that two or more of the list's texts could be cut from.
void CheckRowsApart(const FrameText& Frame, const WidgetBox& Box, const std::vector<const TextRunBox*>& Seen,
                    float Slack, std::vector<std::string>& Problems)
{
    if (Box.Texts.empty())
        return;
    // Groups the runs that show the same elided text and belong to this very box, which is
    // compared by address because lists may nest.
    std::map<std::string, std::vector<const TextRunBox*>> Alike;
    for (const TextRunBox* Run : Seen)
        if (HasElisionMark(Run->Text) && HoldingBox(Frame, *Run, Slack, {WidgetBox::Kind::List}) == &Box)
            Alike[Run->Text].push_back(Run);
    for (const auto& [Shown, Runs] : Alike) {
        // A group has at least one run, so the search may start at the second. Runs at nearly the
        // same height belong to one row and prove nothing about two rows.
        const auto Other = std::find_if(Runs.begin() + 1, Runs.end(), [&](const TextRunBox* Run) {
            return std::abs(Run->Top - Runs.front()->Top) > Slack;
        });
        if (Other == Runs.end())
            continue;
        // Collects distinct texts, so two rows with the same full name are no problem. With
        // "Report...2024" shown twice, "Report draft 2024" and "Report final 2024" both fit, which
        // makes two sources and a report.
        std::vector<std::string> Sources;
        for (const std::string& Text : Box.Texts)
            if (CouldBeCutFrom(Shown, Text) && std::find(Sources.begin(), Sources.end(), Text) == Sources.end())
                Sources.push_back(Text);
        if (Sources.size() < 2)
            continue;
        Problems.push_back(Describe(*Runs.front()) + " and " + Describe(**Other) + " read alike in a " +
                           KindName(Box.What) + " while their texts differ (\"" + Sources[0] + "\", \"" + Sources[1] +
                           "\"): each keeps the part where they differ");
    }
}

void CheckParagraph(const WidgetBox& Box, const std::vector<const TextRunBox*>& Seen, float Slack,
                    std::vector<std::string>& Problems)
{
    if (Box.Texts.empty())
        return;
    // Takes the runs by their centre. A paragraph with no runs at all is skipped, as it may be
    // scrolled away or hidden.
    std::vector<const TextRunBox*> Lines;
    for (const TextRunBox* Run : Seen)
        if (Run->Window == Box.Window && CentreInside(*Run, Box, Slack))
            Lines.push_back(Run);
    if (Lines.empty())
        return;
    // Baselines up to one pixel apart count as the same line, so pieces of a line drawn in
    // separate runs are ordered by their left edge and not by rounding differences.
    std::stable_sort(Lines.begin(), Lines.end(), [](const TextRunBox* A, const TextRunBox* B) {
        if (std::abs(A->Baseline - B->Baseline) > 1.0f)
            return A->Baseline < B->Baseline;
        return A->Left < B->Left;
    });
    std::u32string Shown;
    std::string ShownText;
    for (const TextRunBox* Run : Lines) {
        Shown += Ink(Run->Text);
        ShownText += (ShownText.empty() ? "" : " | ") + Run->Text;
    }
    const std::u32string Whole = Ink(Box.Texts[0]);
    if (Shown == Whole)
        return;
    // Finds the first character that differs. If "save the file" shows as "save file", the inks
    // agree on "save" and the report names "t" as character 5 of 11, blanks not counted. When the
    // whole text matched and more follows, the shown text is too long.
    size_t Same = 0;
    while (Same < Shown.size() && Same < Whole.size() && Shown[Same] == Whole[Same])
        ++Same;
    std::ostringstream Out;
    Out << "the " << DescribeBox(Box) << " shows \"" << ShownText << "\": ";
    if (Same < Whole.size())
        Out << "\"" << Utf8Of(Whole[Same]) << "\" (character " << Same + 1 << " of " << Whole.size() << ") is lost";
    else
        Out << "it shows more than its text";
    Problems.push_back(Out.str());
}

} // namespace

// Works in passes. The first drops hidden runs and checks fills, clips and the window bounds; the
// second checks each visible run against its widget; then come paragraphs, list rows and finally
// overlaps between runs. A reported run stays in the later passes, so one fault can produce
// several lines. Slack is the tolerance in pixels. An empty result means that no rule was broken.
std::vector<std::string> AuditTextLayout(const FrameText& Frame, const PixelRectF& Bounds, float Slack)
{
    std::vector<std::string> Problems;
    std::vector<const TextRunBox*> Seen;
    // Runs wholly under a later window (a covering layer, an open list): not shown, yet no
    // character lost from their paragraph.
    std::vector<const TextRunBox*> UnderOthers;
    // Looks for what was painted over each run. Total cover ends the search at once and outweighs
    // a partial one found before, which is why the partial cover is just remembered here and
    // reported after the loop.
    for (const TextRunBox& Run : Frame.Runs) {
        bool bHiddenByFill = false;
        const FillBox* Cut = nullptr;
        for (const FillBox& Fill : Frame.Fills) {
            // Fills painted before the run are its background. Those up to 3 px thin in either
            // direction are lines, which may cross a text without counting as cover.
            if (Fill.Order < Run.Order || Fill.Right - Fill.Left <= 3.0f || Fill.Bottom - Fill.Top <= 3.0f)
                continue;
            const float Across = Overlap(Run.Left, Run.Right, Fill.Left, Fill.Right);
            const float Down = Overlap(Run.Top, Run.Bottom, Fill.Top, Fill.Bottom);
            if (Across <= Slack || Down <= Slack)
                continue;
            if (Fill.Left <= Run.Left + Slack && Fill.Right >= Run.Right - Slack && Fill.Top <= Run.Top + Slack &&
                Fill.Bottom >= Run.Bottom - Slack) {
                bHiddenByFill = true;
                // A run covered by another window is kept for the paragraph check. One covered by
                // its own window is dropped entirely, so its characters count as lost there.
                if (Fill.Window != Run.Window)
                    UnderOthers.push_back(&Run);
                break;
            }
            // Another window's fill over part of the run is that window lying in front.
            if (!Cut && Fill.Window == Run.Window)
                Cut = &Fill;
        }
        if (bHiddenByFill)
            continue;
        if (Cut) {
            std::ostringstream Out;
            Out << Describe(Run) << " is partly covered by a later fill [" << Cut->Left << ", " << Cut->Top << " .. "
                << Cut->Right << ", " << Cut->Bottom << "]";
            // The fill starts inside the run but not above its baseline, so the parts of letters
            // that hang below the line are what it hides.
            if (Cut->Top > Run.Top && Cut->Top < Run.Bottom - Slack && Run.Baseline <= Cut->Top + Slack)
                Out << " (below its baseline)";
            Problems.push_back(Out.str());
        }
        if (Run.bClipped) {
            // No overlap with the clip in one direction means the run is scrolled out of sight. It
            // is neither reported nor examined further.
            const bool bHidden = Overlap(Run.Left, Run.Right, Run.ClipLeft, Run.ClipRight) <= 0.0f ||
                                 Overlap(Run.Top, Run.Bottom, Run.ClipTop, Run.ClipBottom) <= 0.0f;
            if (bHidden)
                continue;
            const float Across = std::max(Run.ClipLeft - Run.Left, Run.Right - Run.ClipRight);
            const float Down = std::max(Run.ClipTop - Run.Top, Run.Bottom - Run.ClipBottom);
            // An editable field scrolls its text sideways under its clip.
            const float Past = Run.bEditable ? Down : std::max(Across, Down);
            // A run with its bottom at 120 under a clip that ends at 115 is cut by 5 px. The notes
            // added below tell a loss of descenders from a loss of text at the sides.
            if (Past > Slack) {
                std::ostringstream Out;
                Out << Describe(Run) << " is cut by its clip [" << Run.ClipLeft << ", " << Run.ClipTop << " .. "
                    << Run.ClipRight << ", " << Run.ClipBottom << "] by " << Past << " px";
                if (Run.Bottom - Run.ClipBottom > Slack && Run.Baseline <= Run.ClipBottom + Slack)
                    Out << " (below its baseline)";
                if (Across > Slack && !Run.bEditable)
                    Out << (EndsInElisionMark(Run.Text) ? " (its \"\xE2\x80\xA6\" is cut off)"
                                                        : " with no \"\xE2\x80\xA6\"");
                Problems.push_back(Out.str());
            }
        }
        const float Outside = Reach(Run, Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
        if (Outside > Slack) {
            std::ostringstream Out;
            Out << Describe(Run) << " reaches " << Outside << " px past its window [" << Bounds.Left << ", "
                << Bounds.Top << " .. " << Bounds.Right << ", " << Bounds.Bottom << "]";
            Problems.push_back(Out.str());
        }
        // Reached by partly covered and partly clipped runs too, since some of their text is still
        // in sight.
        Seen.push_back(&Run);
    }
    for (const TextRunBox* Seen1 : Seen) {
        const TextRunBox& Run = *Seen1;
        if (Run.MissingGlyphs > 0) {
            std::ostringstream Out;
            Out << Describe(Run) << " draws " << Run.MissingGlyphs
                << " glyph(s) no font has (a missing-glyph box in place of a character)";
            Problems.push_back(Out.str());
        }
        // Paragraphs are not asked for: a wrapped button has a caption box and a paragraph box of
        // the same size, and the rules below need the caption.
        const WidgetBox* Holder = HoldingBox(
            Frame, Run, Slack,
            {WidgetBox::Kind::Caption, WidgetBox::Kind::Field, WidgetBox::Kind::List, WidgetBox::Kind::Column});
        const bool bInList = Holder && Holder->What == WidgetBox::Kind::List;
        const bool bInColumn = Holder && Holder->What == WidgetBox::Kind::Column;
        // A column that cuts its texts at their end cuts whatever stands there, a figure too.
        const bool bColumnCut = bInColumn && std::any_of(Holder->Texts.begin(), Holder->Texts.end(),
                                                         [&](const std::string& Text) {
                                                             return CouldBeCutFrom(Run.Text, Text);
                                                         });
        // In a list, a mark between two digits is allowed, because names there are elided in the
        // middle: "IMG_20...24" passes in a list and is reported elsewhere. A figure cut at the
        // end of the text is reported in both cases.
        if (!bColumnCut && ElisionCutsNumber(Run.Text, !bInList))
            Problems.push_back(Describe(Run) + " elides a number: a size, time, count or percentage shows whole");
        if (bInColumn && HasElisionMark(Run.Text) && !bColumnCut)
            Problems.push_back(Describe(Run) + " is no start of a text of its " + DescribeBox(*Holder));
        // An elided text in a caption or field is accepted if one of the box's own texts already
        // holds a mark, or if the box is one that cuts its text by itself. The branch after it
        // catches captions cut without a mark; wrapped ones are exempt there, as each of their
        // lines is only a part of the caption.
        if (Holder && !bInList && !bInColumn && HasElisionMark(Run.Text)) {
            const bool bOwnMark = std::any_of(Holder->Texts.begin(), Holder->Texts.end(),
                                              [](const std::string& Text) { return HasElisionMark(Text); });
            if (!bOwnMark && !IsOwnEndCut(Run.Text, *Holder))
                Problems.push_back(Describe(Run) + " is an elided " + DescribeBox(*Holder) + ": a caption shows whole");
        } else if (Holder && Holder->What == WidgetBox::Kind::Caption && !Holder->bWrapped &&
                   IsCutCaption(Run.Text, *Holder)) {
            Problems.push_back(Describe(Run) + " is a cut " + DescribeBox(*Holder) + ": a caption shows whole");
        }
        // A box may carry its own text size, as the status bar's does; otherwise the theme's size
        // is the lower limit. Zero means unknown and switches the size check off.
        const int ThemePx = Holder && Holder->TextPx > 0 ? Holder->TextPx : Frame.ThemeTextPx;
        if (Holder && !bInList && !bInColumn && ThemePx > 0 && Run.PixelHeight > 0 && Run.PixelHeight < ThemePx) {
            std::ostringstream Out;
            Out << Describe(Run) << " is drawn at " << Run.PixelHeight << " px in a " << DescribeBox(*Holder)
                << ": a caption keeps the theme's " << ThemePx << " px";
            Problems.push_back(Out.str());
        }
        if (bInList && EndsInElisionMark(Run.Text))
            Problems.push_back(Describe(Run) + " ends in its mark in a " + DescribeBox(*Holder) +
                               ": a name in a list elides in the middle, so its end shows");
        CheckBoxes(Frame, Run, Slack, Problems);
        // A run that already reaches past the window was reported above, so the border adds a line
        // just for runs that stay within the bounds.
        if (Run.OverBorderPx > Slack && Reach(Run, Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom) <= Slack) {
            std::ostringstream Out;
            Out << Describe(Run) << " lies " << Run.OverBorderPx << " px over its window's border";
            Problems.push_back(Out.str());
        }
    }
    // Paragraphs are read from visible runs plus those under other windows, so an open list above
    // a paragraph does not make its text look lost. The row check takes visible runs alone, since
    // two rows can be confused only where both are seen.
    std::vector<const TextRunBox*> Laid = Seen;
    Laid.insert(Laid.end(), UnderOthers.begin(), UnderOthers.end());
    for (const WidgetBox& Box : Frame.Widgets) {
        if (Box.What == WidgetBox::Kind::Paragraph)
            CheckParagraph(Box, Laid, Slack, Problems);
        if (Box.What == WidgetBox::Kind::List)
            CheckRowsApart(Frame, Box, Seen, Slack, Problems);
    }
    // Top to bottom, so each run is compared only with those that start above its bottom.
    std::stable_sort(Seen.begin(), Seen.end(), [](const TextRunBox* A, const TextRunBox* B) { return A->Top < B->Top; });
    for (size_t A = 0; A < Seen.size(); ++A) {
        // Seen is sorted by top edge here, so the first run that starts at or below this one's
        // bottom ends the search: the ones after it start lower still.
        for (size_t B = A + 1; B < Seen.size() && Seen[B]->Top < Seen[A]->Bottom; ++B) {
            const TextRunBox& One = *Seen[A];
            const TextRunBox& Two = *Seen[B];
            const float Across = Overlap(One.Left, One.Right, Two.Left, Two.Right);
            const float Down = Overlap(One.Top, One.Bottom, Two.Top, Two.Bottom);
            if (Across <= Slack || Down <= Slack)
                continue;
            // A text drawn twice within 2 px is taken as a text with its shadow, not as a
            // collision.
            const bool bShadow = One.Text == Two.Text && std::abs(One.Left - Two.Left) <= 2.0f &&
                                 std::abs(One.Top - Two.Top) <= 2.0f;
            if (bShadow || BehindLaterWindow(Frame, One, Two))
                continue;
            Problems.push_back(Describe(Two) + " overlaps " + Describe(One));
        }
    }
    return Problems;
}

namespace {

// The shell's renderer, telling the probe of every opaque fill.
class ProbeRend : public GLRend
{
public:
    // Recording is on only while Frame is set. Translucent fills are not noted, because text under
    // them stays visible; 0.99 leaves room for rounding in the alpha value. The note is taken
    // before drawing and does not change what is drawn.
    bool drawRect(float X1, float YTop, float X2, float YBottom, const GLColor& Color) override
    {
        if (Frame && Color.Alpha >= 0.99f)
            Note(X1, YTop, X2, YBottom);
        return GLRend::drawRect(X1, YTop, X2, YBottom, Color);
    }
    // Thick straight lines are bars too (borders, separators).
    bool drawLine(float X1, float Y1, float X2, float Y2, const GLColor& Color, float Width) override
    {
        if (Frame && Color.Alpha >= 0.99f && Width > 3.0f)
            NoteBar(X1, Y1, X2, Y2, Width);
        return GLRend::drawLine(X1, Y1, X2, Y2, Color, Width);
    }

    // The stencil rectangle is a clip too (the toolkit's StencilClip): text sees the
    // scissor and the stencil together. Its own rectangle is drawn unseen, no fill.
    void DefineStencil(float X1, float Y1, float X2, float Y2) override
    {
        // Frame is cleared during the call so that the rectangle the base class draws into the
        // stencil does not enter the record as a fill, then put back.
        FrameText* Watching = Frame;
        Frame = nullptr;
        GLRend::DefineStencil(X1, Y1, X2, Y2);
        Frame = Watching;
        // Kept as left, top, right, bottom with Y upwards, so the top is the larger Y, whatever
        // order the corners came in.
        Stencil[0] = std::min(X1, X2), Stencil[1] = std::max(Y1, Y2);
        Stencil[2] = std::max(X1, X2), Stencil[3] = std::min(Y1, Y2);
        bStencil = true;
    }
    bool CurrentScissor(float& X1, float& YTop, float& X2, float& YBottom) const override
    {
        const bool bScissor = GLRend::CurrentScissor(X1, YTop, X2, YBottom);
        // The remembered rectangle counts only while the stencil test is on. bStencil stays set
        // once a rectangle was defined, so this query is what ends the clip.
        if (!Frame || !bStencil || glIsEnabled(GL_STENCIL_TEST) != GL_TRUE)
            return bScissor;
        if (!bScissor) {
            X1 = Stencil[0], YTop = Stencil[1], X2 = Stencil[2], YBottom = Stencil[3];
            return true;
        }
        // The intersection of both clips: the larger left, the smaller right and, as Y points up,
        // the smaller top and the larger bottom. Tops of 0.5 and 0.2 give 0.2.
        X1 = std::max(X1, Stencil[0]), YTop = std::min(YTop, Stencil[1]);
        X2 = std::min(X2, Stencil[2]), YBottom = std::max(YBottom, Stencil[3]);
        return true;
    }

    // A covering layer counts as a window of its own; outside the windows there is none.
    void BeginCoveringLayer() override
    {
        // What is drawn from here on gets a number that no entry of WindowPlace has, so it is kept
        // apart from the widgets of the window below. The next window counts on from it.
        if (Frame && Window && *Window > 0)
            ++*Window;
    }

    // A hand-drawn control's box, judged as the widget of its kind of the window drawing it; an
    // editable field's box is one whose text may scroll under its clip.
    void NoteControl(float X1, float YTop, float X2, float YBottom, ControlKind Kind, const std::string& Text) override
    {
        // Ignored while nothing is recorded or the screen size is unknown. An empty caption has
        // nothing to check, but an empty field or list still marks an area that other texts should
        // stay out of.
        if (!Frame || !p || !p->pCoreSDL || (Text.empty() && Kind == ControlKind::Caption))
            return;
        const float W = float(p->pCoreSDL->Width), H = float(p->pCoreSDL->Height);
        // Maps -1..1 to pixels: on a screen 800 wide, X -0.5 becomes 200. Y is turned over as
        // well, so at a height of 600 a Y of 0.5 becomes 150 from the top.
        const float L = (std::min(X1, X2) + 1) * 0.5f * W, R = (std::max(X1, X2) + 1) * 0.5f * W;
        const float T = (1 - std::max(YTop, YBottom)) * 0.5f * H, B = (1 - std::min(YTop, YBottom)) * 0.5f * H;
        if (R - L < 1.0f || B - T < 1.0f)
            return;
        const WidgetBox::Kind What = Kind == ControlKind::Caption  ? WidgetBox::Kind::Caption
                                     : Kind == ControlKind::List   ? WidgetBox::Kind::List
                                     : Kind == ControlKind::Column ? WidgetBox::Kind::Column
                                                                   : WidgetBox::Kind::Field;
        std::vector<std::string> Texts;
        // Lists and columns hand over their texts as lines of one string, and each line becomes a
        // text of its own. Captions and fields keep theirs whole, line breaks included.
        if (What == WidgetBox::Kind::List || What == WidgetBox::Kind::Column) {
            std::istringstream Lines(Text);
            for (std::string Line; std::getline(Lines, Line);)
                Texts.push_back(Line);
        } else if (!Text.empty()) {
            Texts.push_back(Text);
        }
        Frame->Widgets.push_back(WidgetBox{What, L, T, R, B, Window ? *Window : 0, std::move(Texts)});
        // Remembered apart from the widget boxes, because Draw needs these rectangles to mark the
        // runs whose text may scroll.
        if (Kind == ControlKind::EditableField)
            Editable.push_back(PixelRectF{L, T, R, B});
    }

    // Set by Draw for the length of one frame; null means that nothing is recorded. Order and
    // Window point to counters in the probe's state, which the text observer uses too.
    FrameText* Frame = nullptr;
    int* Order = nullptr;
    int* Window = nullptr;
    // The editable fields noted while drawing the frame.
    std::vector<PixelRectF> Editable;

private:
    float Stencil[4] = {};
    bool bStencil = false;

    void NoteBar(float X1, float Y1, float X2, float Y2, float Width)
    {
        // Slanted lines are left out, since their bounding rectangle would cover far more than the
        // line does.
        if (!p || !p->pCoreSDL || !(X1 == X2 || Y1 == Y2))
            return;
        // The view is 2 units wide, so half of Width pixels is Width / screen width units: a 4 px
        // line on 800 px gives 0.005, which is 2 px.
        const float HalfX = Width / float(p->pCoreSDL->Width), HalfY = Width / float(p->pCoreSDL->Height);
        Note(std::min(X1, X2) - HalfX, std::max(Y1, Y2) + HalfY, std::max(X1, X2) + HalfX, std::min(Y1, Y2) - HalfY);
    }

    void Note(float X1, float YTop, float X2, float YBottom)
    {
        if (!p || !p->pCoreSDL)
            return;
        // Starts from the full view, so that a fill is limited to the screen as well as to the
        // clip in force.
        float CX1 = -1, CTop = 1, CX2 = 1, CBottom = -1;
        CurrentScissor(CX1, CTop, CX2, CBottom);
        const float L = std::max(std::min(X1, X2), CX1), R = std::min(std::max(X1, X2), CX2);
        const float T = std::min(std::max(YTop, YBottom), CTop), B = std::max(std::min(YTop, YBottom), CBottom);
        const float W = float(p->pCoreSDL->Width), H = float(p->pCoreSDL->Height);
        // A fill that is clipped away entirely is not recorded and uses up no order number. The
        // others are turned into pixels with their top edge first.
        if (R > L && T > B)
            Frame->Fills.push_back(
                FillBox{(L + 1) * 0.5f * W, (1 - T) * 0.5f * H, (R + 1) * 0.5f * W, (1 - B) * 0.5f * H, (*Order)++,
                        Window ? *Window : 0});
    }
};

} // namespace

std::string ProblemLines(const std::vector<std::string>& Problems)
{
    // Each problem starts on a new line, so the result can follow a message directly; no problems
    // give an empty string.
    std::string Out;
    for (const std::string& Problem : Problems)
        Out += "\n  " + Problem;
    return Out;
}

bool TextDrawn(const FrameText& Frame, const std::string& Part)
{
    // Looks within single runs, so a phrase that is drawn in two runs or wrapped over two lines is
    // not found. Clipped and covered runs count as drawn.
    for (const TextRunBox& Run : Frame.Runs)
        if (Run.Text.find(Part) != std::string::npos)
            return true;
    return false;
}

// Member order is part of the design: members are destroyed in reverse, so the GL context,
// declared first, outlives the renderer, and the environment is restored before the folder it
// pointed into is removed.
struct WindowProbe::State
{
    State(int W, int H) : GL(3, 3, W, H) {}

    HeadlessGL GL;
    TempDir Folder{"tarvik-probe"};
    std::unique_ptr<ScopedEnv> HomeEnv;
    std::unique_ptr<ScopedEnv> ConfigEnv;
    std::unique_ptr<ScopedEnv> DataEnv;
    std::unique_ptr<ScopedEnv> RuntimeEnv;
    CoreSDL Screen;
    Mouse Pointer;
    ProbeRend Renderer;
    DesktopTarvik App;
    JobSystem Jobs;
    Core Root;
    // The core that was current before this probe, put back when the probe ends.
    Core* Previous = nullptr;
    WindowRegistry Registry;
    std::unique_ptr<DesktopSession> Session;
    std::unique_ptr<TopPanel> Panel;
    ToastStack Toasts;
    std::unique_ptr<DesktopActions> Actions;
    FrameText Frame;
    // Runs drawn by the desktop's surfaces after the windows.
    FrameText Desktop;
    bool bDrawingDesktop = false;
    // The shared paint counter: each recorded fill and each recorded run takes the next number,
    // which makes "drawn later" a plain comparison.
    int Order = 0;
    // The window being drawn: 1 for the bottom one, 0 outside the windows.
    int Window = 0;
    // Each window's place in the last frame drawn.
    std::map<std::uint64_t, int> WindowPlace;
    std::vector<RGBA8> LastFrame;
    std::string Error;
    bool bReady = false;
};

namespace {

void RecordRun(void* User, const TTF::DrawnRun& Run)
{
    auto* S = static_cast<WindowProbe::State*>(User);
    // Frames run by Settle and Send have no record set, so their text is ignored here, as their
    // fills are in the renderer.
    if (!S->Renderer.Frame)
        return;
    TextRunBox Box;
    Box.Text = Run.Text ? Run.Text : "";
    Box.PixelHeight = Run.PixelHeight;
    Box.Left = Run.Left, Box.Top = Run.Top, Box.Right = Run.Right, Box.Bottom = Run.Bottom;
    Box.Baseline = Run.Baseline;
    Box.bClipped = Run.bClipped;
    Box.ClipLeft = Run.ClipLeft, Box.ClipTop = Run.ClipTop, Box.ClipRight = Run.ClipRight,
    Box.ClipBottom = Run.ClipBottom;
    Box.MissingGlyphs = Run.MissingGlyphs;
    // Takes its number from the counter the fills use. Without that, the audit could not tell a
    // text's background from something painted over it.
    Box.Order = S->Order++;
    Box.Window = S->Window;
    (S->bDrawingDesktop ? S->Desktop : S->Frame).Runs.push_back(std::move(Box));
}

} // namespace

// Sets up in dependency order: GL context, private folders and environment, core and renderer,
// then the desktop and its surfaces. bReady is set at the very end, so an early return leaves a
// probe whose Ok is false and whose ErrorText holds what was reported. Opening windows or drawing
// needs a probe that is Ok.
WindowProbe::WindowProbe(int Width, int Height) : S(std::make_unique<State>(Width, Height))
{
    if (!S->GL.Ok()) {
        S->Error = S->GL.ErrorText();
        return;
    }
    const fs::path Root = S->Folder.Path();
    fs::create_directories(Root / "assets");
    fs::create_directories(Root / "home");
    // Links the fonts instead of copying them. The asset folder then holds these fonts and nothing
    // else.
    for (const std::string& Font : ProbeFonts())
        fs::create_symlink(fs::path(BuildPath("assets")) / Font, Root / "assets" / Font);
    PrepareTestHome(Root / "home");
    S->HomeEnv = std::make_unique<ScopedEnv>("HOME", (Root / "home").string());
    S->ConfigEnv = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (Root / "home/.config").string());
    S->DataEnv = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (Root / "home/.local/share").string());
    // What the windows save goes to the probe's own runtime folder, also inside a desktop
    // sandbox whose variable would otherwise win and hand the probe's state to its desktop.
    S->RuntimeEnv = std::make_unique<ScopedEnv>("TARVIK_RUNTIME_DIR", std::nullopt);
    // The paths have to be set before the steps below that use them, such as reading the key
    // bindings file.
    AppPaths::SetDefaultRoots(Root.string(), (Root / "assets").string(), (Root / "runtime").string());

    // The process's log as a desktop starting meets it: what earlier probes' windows wrote
    // (a console would show it) is not this desktop's, nor are the times and frames they ran
    // for (they widen a console's time and frame columns).
    Log::Get().Restart();

    S->Screen.Width = Width;
    S->Screen.Height = Height;
    // The pointer rests off the screen: nothing shows its hover look or tooltip.
    S->Pointer.X = S->Pointer.PrevX = unsigned(Width + 50);
    S->Pointer.Y = S->Pointer.PrevY = unsigned(Height + 50);
    // The same resting place in view coordinates, just outside the -1..1 range.
    S->Pointer.X3D = 1.1, S->Pointer.Y3D = -1.1;
    S->Root.pCoreSDL = &S->Screen;
    S->Root.pMouse = &S->Pointer;
    S->Root.pRend = &S->Renderer;
    S->Root.pTarvik = &S->App;
    S->Root.pJobSystem = &S->Jobs;
    // p is replaced before the renderer starts. If that start fails, the destructor still finds
    // the earlier core in Previous and puts it back.
    S->Previous = p;
    p = &S->Root;
    S->GL.Bind();
    if (!S->Renderer.Init(&S->Error))
        return;
    S->Jobs.Start();
    Input::Init(AppPaths::KeybindingsFile());
    S->App.SetViewScreens({Tarvik::ViewScreenRect{0, 0, Width, Height}}, 0);
    RegisterDesktopWindows(S->Registry, [this](std::uint64_t Id) { S->App.DestroyWindow(Id); });
    S->Session = std::make_unique<DesktopSession>(S->App, S->Registry);
    S->Panel = std::make_unique<TopPanel>(*S->Session, S->Registry);
    S->Actions = std::make_unique<DesktopActions>(S->App, *S->Session, S->Registry);
    S->App.OnInputBeginFrame = [this] { S->Actions->BeginFrame(); };
    InstallDesktopSurfaces(S->App, *S->Panel, S->Toasts, *S->Actions);
    // Runs as each window's drawing begins, bottom window first. It raises the number that the
    // following fills and runs are stamped with and remembers it by window id, so that Draw can
    // match widgets to them.
    S->App.OnRenderWindow = [this](std::uint64_t Id) { S->WindowPlace[Id] = ++S->Window; };
    // Wraps the handler that InstallDesktopSurfaces has just installed, so it has to come after
    // that call. The capture copies the old handler before the assignment replaces it. Window
    // number 0 and the flag send the surfaces' texts to the separate desktop record.
    S->App.OnRenderAfterWindows = [this, Surfaces = S->App.OnRenderAfterWindows] {
        S->Window = 0;
        S->bDrawingDesktop = true;
        Surfaces();
        S->bDrawingDesktop = false;
    };
    // The observer keeps a bare pointer to the state, which is why the destructor removes it
    // before anything else.
    TTF::SetDrawObserver(&RecordRun, S.get());
    S->bReady = true;
}

WindowProbe::~WindowProbe()
{
    // From here on, text drawn or measured during the teardown can no longer reach the state.
    TTF::SetDrawObserver(nullptr, nullptr);
    if (S->bReady) {
        // The workers stop first; their remaining callbacks then run while the windows and the
        // session they may refer to still exist.
        S->Jobs.Stop();
        S->Jobs.RunMainThreadCallbacks();
    }
    S->App.DestroyAllWindows();
    // These handlers capture the probe or refer to the objects reset below, so they are cleared
    // before those objects go.
    S->App.OnRenderAfterWindows = nullptr;
    S->App.OnRenderWindow = nullptr;
    S->App.OnPointerBeforeWindows = nullptr;
    S->App.OnInputBeginFrame = nullptr;
    // Actions and the panel were built with references to the session, so the session goes last of
    // the three. The renderer follows while its GL context is still alive.
    S->Actions.reset();
    S->Panel.reset();
    S->Session.reset();
    S->Renderer.Destroy();
    if (S->bReady)
        Input::Shutdown();
    p = S->Previous;
    AppPaths::SetDefaultRoots("", "", "");
}

bool WindowProbe::Ok() const
{
    return S->bReady;
}

std::string WindowProbe::ErrorText() const
{
    return S->Error;
}

int WindowProbe::Width() const
{
    return S->Screen.Width;
}

int WindowProbe::Height() const
{
    return S->Screen.Height;
}

bool WindowProbe::FirstTextFieldCentre(const std::string& Name, int Width, int Height, int& X, int& Y)
{
    // Uses a probe of its own, which is gone on return: the result is a position for a desktop of
    // the same size, not for a window that stays open. X and Y are left alone when the answer is
    // false.
    WindowProbe Probe(Width, Height);
    GLWindow* Window = Probe.Ok() ? Probe.Open(Name) : nullptr;
    if (!Window)
        return false;
    // Gives the window time to lay itself out; the fields' rectangles are read after a drawn
    // frame.
    Probe.Settle(300);
    Probe.Draw();
    const GLChildWindow* Field = nullptr;
    // Goes depth first and stops at the first match. A hidden or inactive widget rules out its
    // children too. Read-only fields fall through to the panel test, while an editable one without
    // a proper area is skipped.
    std::function<void(GLChildWindow*)> Visit = [&](GLChildWindow* Child) {
        if (Field || !Child || !Child->bVisible || !Child->bActive)
            return;
        const auto* Input = dynamic_cast<const GLTextInput*>(Child);
        const auto* Area = dynamic_cast<const GLTextArea*>(Child);
        if ((Input && !Input->bReadOnly) || (Area && !Area->bReadOnly)) {
            if (Child->LX2 > Child->LX1 && Child->LY1 > Child->LY2)
                Field = Child;
            return;
        }
        if (auto* Panel = dynamic_cast<GLPanel*>(Child))
            Panel->ForEachChild([&](int, GLChildWindow* Inner) { Visit(Inner); });
    };
    for (auto& [Key, Child] : Window->GLChildWindowMap)
        Visit(Child.get());
    if (!Field)
        return false;
    // The middle of the field in pixels: from -0.5 to 0.5 on a screen 800 wide the middle is 0,
    // which gives 400. Y is turned over, as it points up in widget coordinates.
    X = int(std::lround(((Field->LX1 + Field->LX2) * 0.5 + 1.0) * 0.5 * Width));
    Y = int(std::lround((1.0 - (Field->LY1 + Field->LY2) * 0.5) * 0.5 * Height));
    return true;
}

bool WindowProbe::ChildCentre(const std::string& Name, int Key, int Width, int Height, int& X, int& Y)
{
    WindowProbe Probe(Width, Height);
    GLWindow* Window = Probe.Ok() ? Probe.Open(Name) : nullptr;
    // One chain covers a failed probe, an unknown window and an unknown key: each leaves Child
    // null.
    const GLChildWindow* Child = Window ? Window->GetChild(Key) : nullptr;
    if (!Child)
        return false;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    Window->GetChildRectScaling(Child, X1, Y1, X2, Y2);
    // The rectangle must have an area, with Y1 as its upper edge. A child without one has no
    // centre to point at.
    if (!(X2 > X1 && Y1 > Y2))
        return false;
    X = int(std::lround(((X1 + X2) * 0.5 + 1.0) * 0.5 * Width));
    Y = int(std::lround((1.0 - (Y1 + Y2) * 0.5) * 0.5 * Height));
    return true;
}

std::vector<std::string> WindowProbe::RegisteredNames()
{
    WindowRegistry Registry;
    // The empty callback is enough because the registry is asked for its names and opens no window
    // here.
    RegisterDesktopWindows(Registry, {});
    return Registry.Names();
}

std::string WindowProbe::WindowMenuKeys(const std::string& Name)
{
    const std::vector<std::string> Names = RegisteredNames();
    const auto At = std::find(Names.begin(), Names.end(), Name);
    if (At == Names.end())
        return std::string();
    // The first Down highlights the first row.
    std::string Keys;
    // Includes the entry itself, so the first name takes one Down and the third gives " Down Down
    // Down Return", with a leading blank. This relies on the menu listing its rows in registry
    // order. An unknown name gives an empty string.
    for (auto It = Names.begin(); It <= At; ++It)
        Keys += " Down";
    return Keys + " Return";
}

GLWindow* WindowProbe::Open(const std::string& Name)
{
    return S->Session->Open(Name);
}

DesktopTarvik& WindowProbe::Desktop()
{
    return S->App;
}

DesktopSession& WindowProbe::Session()
{
    return *S->Session;
}

TopPanel& WindowProbe::Panel()
{
    return *S->Panel;
}

DesktopActions& WindowProbe::Actions()
{
    return *S->Actions;
}

ToastStack& WindowProbe::Toasts()
{
    return S->Toasts;
}

std::string WindowProbe::Home() const
{
    return (fs::path(S->Folder.Path()) / "home").string();
}

std::string WindowProbe::Runtime() const
{
    return (fs::path(S->Folder.Path()) / "runtime").string();
}

void WindowProbe::Settle(int Milliseconds)
{
    // Measured in real time and not in frames: 300 ms allow about 15 frames at most, given the 20
    // ms pause after each. The time lets background jobs and timers make progress. Zero runs no
    // frame.
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    while (std::chrono::steady_clock::now() < End) {
        S->Renderer.invalidateFullFrame(RenderDamageReason::FullInvalidate);
        S->App.Frame({});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void WindowProbe::Send(const std::vector<sdl_compat::DesktopEvent>& Events)
{
    // All the events go into one frame, in the given order. A test that needs the desktop to react
    // between two events sends them in separate calls.
    S->GL.Bind();
    S->App.Frame(Events);
}

namespace {

// Editable fields of every window, pixel rectangles.
void CollectEditable(const GLChildWindow* Child, float W, float H, std::vector<PixelRectF>& Out)
{
    if (!Child || !Child->bVisible)
        return;
    // The type decides where the flag is read: inputs and areas are editable unless read-only,
    // while a plain text has to say that it is editable.
    bool bEditable = false;
    if (const auto* Input = dynamic_cast<const GLTextInput*>(Child))
        bEditable = !Input->bReadOnly;
    else if (const auto* Area = dynamic_cast<const GLTextArea*>(Child))
        bEditable = !Area->bReadOnly;
    else if (const auto* Text = dynamic_cast<const GLText*>(Child))
        bEditable = Text->bEditable;
    if (bEditable)
        Out.push_back(PixelRectF{float((std::min(Child->LX1, Child->LX2) + 1.0) * 0.5 * W),
                                 float((1.0 - std::max(Child->LY1, Child->LY2)) * 0.5 * H),
                                 float((std::max(Child->LX1, Child->LX2) + 1.0) * 0.5 * W),
                                 float((1.0 - std::min(Child->LY1, Child->LY2)) * 0.5 * H)});
    // Goes on below editable widgets too, and a hidden parent has already ended the walk for its
    // children.
    Child->ForEachDirectChild([&](const GLChildWindow* Inner) { CollectEditable(Inner, W, H, Out); });
}

// The border is drawn centred on the window's edge; a widget's background drawn after it hides
// its inner half. Where a strip of the border under the run's ink still shows its colour (a
// fifth of the pixels or more), the run lies over the border: how deep, in pixels.
// One of the four bars of the window's border: as thick as the border, along an edge.
bool IsBorderBar(const FillBox& Fill, const WindowFrame& Window)
{
    // With a 4 px border, a fill counts as a border bar if its thinner side is at most 5 px and
    // one of its edges lies within 5 px of the same edge of the window. The extra pixel allows for
    // rounding.
    const float Thick = std::min(Fill.Right - Fill.Left, Fill.Bottom - Fill.Top);
    const float Near = Window.BorderPx + 1.0f;
    const bool bAlongEdge = std::abs(Fill.Left - Window.Left) <= Near || std::abs(Fill.Right - Window.Right) <= Near ||
                            std::abs(Fill.Top - Window.Top) <= Near || std::abs(Fill.Bottom - Window.Bottom) <= Near;
    return Thick <= Window.BorderPx + 1.0f && bAlongEdge;
}

float OverBorder(const TextRunBox& Run, const WindowFrame& Window, const GLColor& Colour, const FrameText& Frame,
                 const std::vector<RGBA8>& Pixels, int Width, int Height)
{
    // A widget's own background drawn over the border (of the border's colour or not) is no
    // border.
    int BorderOrder = -1;
    // The last border bar painted before the run marks the point from which other fills can hide
    // the border. If there is none, the order stays -1 and each earlier fill of the window that is
    // no bar counts as lying over it.
    for (const FillBox& Fill : Frame.Fills)
        if (Fill.Window == Run.Window && Fill.Order < Run.Order && IsBorderBar(Fill, Window))
            BorderOrder = std::max(BorderOrder, Fill.Order);
    std::vector<const FillBox*> Over;
    for (const FillBox& Fill : Frame.Fills)
        if (Fill.Window == Run.Window && Fill.Order > BorderOrder && Fill.Order < Run.Order && !IsBorderBar(Fill, Window))
            Over.push_back(&Fill);
    // Tests the middle of the pixel, so a fill that ends inside a pixel hides it only when it
    // covers that middle.
    const auto Hidden = [&Over](int X, int Y) {
        return std::any_of(Over.begin(), Over.end(), [&](const FillBox* Fill) {
            return X + 0.5f >= Fill->Left && X + 0.5f <= Fill->Right && Y + 0.5f >= Fill->Top && Y + 0.5f <= Fill->Bottom;
        });
    };
    // Half of the border lies inside the window's rectangle, so the strips below are that wide: 2
    // px for a 4 px border. A border thinner than 2 px, or an image smaller than the screen, gives
    // 0.
    const float Inset = Window.BorderPx * 0.5f;
    if (Inset < 1.0f || Pixels.size() < size_t(Width) * size_t(Height))
        return 0.0f;
    const auto Channel = [](float C) { return int(std::lround(std::clamp(C, 0.0f, 1.0f) * 255.0f)); };
    const int CR = Channel(Colour.R), CG = Channel(Colour.G), CB = Channel(Colour.B);
    const PixelRectF Strips[] = {
        {Window.Left, Window.Top, Window.Left + Inset, Window.Bottom},
        {Window.Right - Inset, Window.Top, Window.Right, Window.Bottom},
        {Window.Left, Window.Top, Window.Right, Window.Top + Inset},
        {Window.Left, Window.Bottom - Inset, Window.Right, Window.Bottom},
    };
    float Deepest = 0.0f;
    for (const PixelRectF& Strip : Strips) {
        // The part of the run inside the strip, rounded outwards to whole pixels and kept within
        // the image, so the pixel index below stays in range.
        const int L = std::max(0, int(std::floor(std::max(Run.Left, Strip.Left))));
        const int T = std::max(0, int(std::floor(std::max(Run.Top, Strip.Top))));
        const int R = std::min(Width, int(std::ceil(std::min(Run.Right, Strip.Right))));
        const int B = std::min(Height, int(std::ceil(std::min(Run.Bottom, Strip.Bottom))));
        if (R - L < 2 || B - T < 2)
            continue;
        int Match = 0, All = 0;
        for (int Y = T; Y < B; ++Y)
            for (int X = L; X < R; ++X) {
                // The image's first row is the bottom of the screen, so the row is counted from
                // the other end.
                const RGBA8& Pixel = Pixels[size_t(Height - 1 - Y) * size_t(Width) + size_t(X)];
                // Hidden pixels are counted in the total but cannot match, so a largely covered
                // border falls below the limit.
                ++All;
                if (Hidden(X, Y))
                    continue;
                Match += std::abs(Pixel.R - CR) <= 12 && std::abs(Pixel.G - CG) <= 12 && std::abs(Pixel.B - CB) <= 12;
            }
        // For an overlap of 40 by 2 pixels, 16 of the 80 have to match. The smaller side is the
        // depth, since the longer one merely says how far the text runs along the border.
        if (All > 0 && Match * 5 >= All)
            Deepest = std::max(Deepest, float(std::min(R - L, B - T)));
    }
    return Deepest;
}

PixelRectF PixelRectOf(double X1, double Y1, double X2, double Y2, float W, float H)
{
    // Takes the corners in either order and returns left, top, right, bottom in pixels.
    return PixelRectF{float((std::min(X1, X2) + 1.0) * 0.5 * W), float((1.0 - std::max(Y1, Y2)) * 0.5 * H),
                      float((std::max(X1, X2) + 1.0) * 0.5 * W), float((1.0 - std::min(Y1, Y2)) * 0.5 * H)};
}

void AddBox(std::vector<WidgetBox>& Out, WidgetBox::Kind What, const PixelRectF& Rect, int Window,
            std::vector<std::string> Texts, bool bWrapped = false)
{
    // Drops boxes less than a pixel wide or high, such as collapsed widgets. A caller that wants
    // to change the box it added has to check that one was added.
    if (Rect.Right - Rect.Left < 1.0f || Rect.Bottom - Rect.Top < 1.0f)
        return;
    Out.push_back(WidgetBox{What, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, Window, std::move(Texts), bWrapped});
}

// The captions, fields, lists and paragraphs of the visible widgets under Child.
void CollectWidgets(const GLChildWindow* Child, float W, float H, int Window, std::vector<WidgetBox>& Out)
{
    if (!Child || !Child->bVisible)
        return;
    using Kind = WidgetBox::Kind;
    const PixelRectF Rect = PixelRectOf(Child->LX1, Child->LY1, Child->LX2, Child->LY2, W, H);
    // The first type that matches claims the widget and the later tests are skipped. A class
    // derived from another one in this chain therefore has to be tested before its base.
    if (const auto* Tabs = dynamic_cast<const GLTabs*>(Child)) {
        for (size_t Index = 0; Index < Tabs->Tabs.size(); ++Index) {
            double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
            Tabs->GetTabRect(int(Index), X1, Y1, X2, Y2);
            AddBox(Out, Kind::Caption, PixelRectOf(X1, Y1, X2, Y2, W, H), Window, {Tabs->Tabs[Index].Label});
        }
    } else if (const auto* Multi = dynamic_cast<const GLMultiToggleButton*>(Child)) {
        // All the options go into one box, because the text drawn may be that of whichever one is
        // active; matching any of them is enough for the audit.
        std::vector<std::string> Texts = {Multi->sText};
        for (const auto& Option : Multi->Options)
            Texts.push_back(Option.Text);
        AddBox(Out, Kind::Caption, Rect, Window, std::move(Texts), Multi->bWrapText);
    } else if (const auto* Toggle = dynamic_cast<const GLToggleButton*>(Child)) {
        AddBox(Out, Kind::Caption, Rect, Window, {Toggle->sText, Toggle->sTextOn, Toggle->sTextOff}, Toggle->bWrapText);
    } else if (const auto* Button = dynamic_cast<const GLButton*>(Child)) {
        if (!Button->sText.empty()) {
            AddBox(Out, Kind::Caption, Rect, Window, {Button->sText}, Button->bWrapText);
            // A wrapped caption is drawn in several runs, none of which equals the whole. The
            // second box lets the paragraph check make sure that together they show each
            // character.
            if (Button->bWrapText)
                AddBox(Out, Kind::Paragraph, Rect, Window, {Button->sText});
        }
    } else if (const auto* Input = dynamic_cast<const GLTextInput*>(Child)) {
        // The value comes first because IsOwnEndCut reads Texts[0] as the field's value.
        AddBox(Out, Kind::Field, Rect, Window, {Input->Text, Input->Placeholder, Input->sPrefix, Input->sSuffix});
    } else if (const auto* Dropdown = dynamic_cast<const GLDropdown*>(Child)) {
        // Its value is the item its header shows, the selected one: that first, then every item.
        const std::vector<std::string>& Items = Dropdown->GetItems();
        std::vector<std::string> Texts;
        // The index is checked on both sides, since it may be negative or left over from a longer
        // list. Then the first item takes the leading place.
        if (Dropdown->SelectedIndex >= 0 && std::size_t(Dropdown->SelectedIndex) < Items.size())
            Texts.push_back(Items[std::size_t(Dropdown->SelectedIndex)]);
        Texts.insert(Texts.end(), Items.begin(), Items.end());
        AddBox(Out, Kind::Field, Rect, Window, std::move(Texts));
    } else if (const auto* List = dynamic_cast<const GLListBox*>(Child)) {
        AddBox(Out, Kind::List, Rect, Window, List->GetItems());
    } else if (const auto* Table = dynamic_cast<const GLTable*>(Child)) {
        std::vector<std::string> Cells;
        for (const auto& Row : Table->GetRows())
            Cells.insert(Cells.end(), Row.begin(), Row.end());
        AddBox(Out, Kind::List, Rect, Window, std::move(Cells));
    } else if (const auto* Files = dynamic_cast<const DIVazaduvudListView*>(Child)) {
        // One box for the whole view, with the texts of every row's columns. The row check can so
        // compare an elided name with the full names.
        std::vector<std::string> Texts;
        for (const DIVazaduvudListView::RowData& Row : Files->GetRows())
            Texts.insert(Texts.end(), {Row.NameText, Row.ExtensionText, Row.SizeText, Row.DateText, Row.PermissionsText});
        AddBox(Out, Kind::List, Rect, Window, std::move(Texts));
    } else if (dynamic_cast<const GLTreeView*>(Child)) {
        // The box is added without texts: the list rules on elision apply, while the check for
        // rows that read alike has nothing to compare with and returns at once.
        AddBox(Out, Kind::List, Rect, Window, {});
    } else if (const auto* Label = dynamic_cast<const GLLabel*>(Child)) {
        // A label on one line gets no box and is judged by its run alone: clip, cover, bounds and
        // overlaps.
        if (Label->bWrapText || Label->sText.find('\n') != std::string::npos)
            AddBox(Out, Kind::Paragraph, Rect, Window, {Label->sText});
    }
    Child->ForEachDirectChild([&](const GLChildWindow* Inner) { CollectWidgets(Inner, W, H, Window, Out); });
}

// A status text's own cut (GLWindow::FitStatusBarParts): the middle of a path left out, so
// its start up to the path's first directory and its end show.
bool IsStatusPathCut(const std::string& Shown, const std::string& Whole)
{
    // Just one mark is accepted, and only in its three-dot form.
    const size_t Mark = Shown.find("...");
    if (Mark == std::string::npos || Shown.find("...", Mark + 3) != std::string::npos)
        return false;
    const std::string Start = Shown.substr(0, Mark), End = Shown.substr(Mark + 3);
    const size_t Slash = Start.find('/');
    // The start has to reach into the path's first directory: a slash with a character that is not
    // blank after it. "Saved /home...notes.txt" passes for "Saved /home/user/docs/notes.txt",
    // while "Saved /...notes.txt" does not.
    if (End.empty() || Slash == std::string::npos || Slash + 1 >= Start.size() || IsBlank(std::uint32_t(Start[Slash + 1])))
        return false;
    // Tries each place where the start occurs and looks for the end behind it, so the two pieces
    // cannot share characters.
    for (size_t From = Whole.find(Start); From != std::string::npos; From = Whole.find(Start, From + 1)) {
        const size_t At = Whole.find(End, From + Start.size());
        if (At != std::string::npos)
            return true;
    }
    return false;
}

// The status bar's text holds captions: each field, each side's fields as they are joined,
// or the lines of a text without fields, shown whole. A field may lose a path's middle; one
// elided otherwise is held to the whole text. A line of a text without fields may end in a
// mark where the bar is too narrow for it.
void CollectStatusBar(const GLWindow& Window, float W, float H, int Place, std::vector<WidgetBox>& Out)
{
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    if (Window.bIconified || !Window.GetStatusBarTextRect(X1, Y1, X2, Y2))
        return;
    std::vector<std::string> Texts;
    std::map<int, std::vector<const GLWindow::StatusBarField*>> Sides;
    for (const auto& [Key, Field] : Window.StatusBarFields)
        if (Field.bVisible && !Field.Text.empty()) {
            // Only a fitted field is cut from sStatusBarText; others hold the window's own words.
            const bool bCut = Key.rfind("__fit_", 0) == 0 && Window.sStatusBarText.find(Field.Text) == std::string::npos;
            // For a field elided in another way, the whole text is added in its place. The drawn
            // run then matches no text of its own and the audit can report it. The field is also
            // kept out of the joined line.
            if (bCut && HasElisionMark(Field.Text) && !IsStatusPathCut(Field.Text, Window.sStatusBarText)) {
                Texts.push_back(Window.sStatusBarText);
                continue;
            }
            Texts.push_back(Field.Text);
            Sides[int(Field.Align)].push_back(&Field);
        }
    for (auto& [Align, Fields] : Sides) {
        // Puts each side's fields in order, by key where the order is equal, since a side may be
        // drawn as one run: "12 items | 3 selected" has to be among the known texts as well.
        std::stable_sort(Fields.begin(), Fields.end(), [](const auto* A, const auto* B) {
            return A->Order != B->Order ? A->Order < B->Order : A->Key < B->Key;
        });
        std::string Joined;
        for (const auto* Field : Fields)
            Joined += (Joined.empty() ? "" : " | ") + Field->Text;
        Texts.push_back(Joined);
    }
    // Without fields the bar draws the window's text a line at a time (the lines a window
    // keeps for its status, each its own fixed part), and a line too long for it ends in a mark.
    const bool bPlainLines = Texts.empty();
    // Tested before this text is added, because the answer later decides whether a line may end in
    // a mark.
    if (bPlainLines)
        Texts.push_back(Window.sStatusBarText);
    // A text of several lines is drawn a run to a line.
    for (size_t Index = 0, Count = Texts.size(); Index < Count; ++Index) {
        // Count is fixed before the loop, as lines are appended to the same vector and must not be
        // split again. The stream holds its own copy of the text, so growth of the vector does not
        // disturb it.
        std::istringstream Lines(Texts[Index]);
        for (std::string Line; Texts[Index].find('\n') != std::string::npos && std::getline(Lines, Line);)
            Texts.push_back(Line);
    }
    if (!Texts.empty() && !Texts.front().empty()) {
        // AddBox may refuse a box that is too small. Without this comparison, the size and the
        // flag would be written to some other widget's box.
        const size_t Before = Out.size();
        AddBox(Out, WidgetBox::Kind::Caption, PixelRectOf(X1, Y1, X2, Y2, W, H), Place, std::move(Texts));
        // The bar's text has its own size; it may not shrink below that.
        if (Out.size() > Before) {
            Out.back().TextPx = Window.GetStatusBarFontPx();
            Out.back().bCutsLinesAtEnd = bPlainLines;
        }
    }
}

} // namespace

// Renders one frame with recording on, then completes the record from the widget trees. The boxes
// are read after the frame, so they describe the layout that was just drawn. Texts of the
// desktop's own surfaces are not in the result but in DesktopText.
FrameText WindowProbe::Draw()
{
    // Both records and all counters start afresh, so order and window numbers compare only within
    // one frame.
    S->Frame = {};
    S->Desktop = {};
    S->Order = 0;
    S->Window = 0;
    S->WindowPlace.clear();
    S->Renderer.Frame = &S->Frame;
    S->Renderer.Editable.clear();
    S->Renderer.Order = &S->Order;
    S->Renderer.Window = &S->Window;
    S->GL.Bind();
    // Without a full redraw, the desktop could repaint just the damaged parts, and texts that did
    // not change would be missing from the record.
    S->Renderer.invalidateFullFrame(RenderDamageReason::FullInvalidate);
    S->App.Frame({});
    // Waits for the drawing to finish before the image is read; the border check below works on
    // these pixels.
    glFinish();
    S->LastFrame = S->GL.ReadAll();
    // Recording ends here, so later frames leave this record alone.
    S->Renderer.Frame = nullptr;
    std::vector<PixelRectF> Fields;
    const float W = float(S->Screen.Width), H = float(S->Screen.Height);
    for (std::uint64_t Id : S->App.GetWindowIds())
        if (const GLWindow* Window = S->App.GetWindow(Id))
            for (const auto& [Key, Child] : Window->GLChildWindowMap)
                CollectEditable(Child.get(), W, H, Fields);
    Fields.insert(Fields.end(), S->Renderer.Editable.begin(), S->Renderer.Editable.end());
    // A run belongs to an editable field if its clip lies inside the field's rectangle, give or
    // take 2 px. The clip is used instead of the run, because scrolled text may reach far beyond
    // the field.
    for (TextRunBox& Run : S->Frame.Runs)
        for (const PixelRectF& Field : Fields)
            Run.bEditable = Run.bEditable ||
                            (Run.bClipped && Run.ClipLeft >= Field.Left - 2 && Run.ClipRight <= Field.Right + 2 &&
                             Run.ClipTop >= Field.Top - 2 && Run.ClipBottom <= Field.Bottom + 2);
    // Only windows drawn in this frame have a place. One that has been closed or hidden since is
    // skipped.
    for (const auto& [Id, Place] : S->WindowPlace) {
        const GLWindow* Window = S->App.GetWindow(Id);
        if (!Window || !Window->bVisible)
            continue;
        const PixelRectF Rect = WindowRect(*Window);
        S->Frame.Windows.push_back(WindowFrame{Place, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom,
                                               Window->bShowBorder ? float(Window->GetScaledBorderWidthPx()) : 0.0f});
        // The border's colour depends on the focus, and the pixel comparison needs the one that
        // was drawn.
        const GLColor* Border = Window->bHasFocus ? Window->pBorderColorFocussed : Window->pBorderColor;
        if (Window->bShowBorder && Border)
            for (TextRunBox& Run : S->Frame.Runs)
                if (Run.Window == Place)
                    Run.OverBorderPx = std::max(Run.OverBorderPx, OverBorder(Run, S->Frame.Windows.back(), *Border,
                                                                            S->Frame, S->LastFrame, S->Screen.Width,
                                                                            S->Screen.Height));
        // Uses the place as window number, the same value the window's fills and runs were stamped
        // with.
        for (const auto& [Key, Child] : Window->GLChildWindowMap)
            CollectWidgets(Child.get(), W, H, Place, S->Frame.Widgets);
        CollectStatusBar(*Window, W, H, Place, S->Frame.Widgets);
    }
    S->Frame.ThemeTextPx = S->Desktop.ThemeTextPx = GLTheme::ScaleTextPx(S->Renderer.FontSmallerPx, 1, 256);
    // The fills go along, so the desktop's texts can be audited against what was painted over
    // them. Their order numbers come from the same count.
    S->Desktop.Fills = S->Frame.Fills;
    return S->Frame;
}

FrameText WindowProbe::DesktopText() const
{
    // Belongs to the last Draw and is empty before the first.
    return S->Desktop;
}

std::vector<RGBA8> WindowProbe::Pixels() const
{
    // The image of the last Draw, bottom row first; empty before the first Draw.
    return S->LastFrame;
}

bool WindowProbe::SavePng(const std::string& Name) const
{
    // A failure to create the folder is ignored here, as the writing of the file then fails and
    // its result is returned.
    std::error_code Ignored;
    fs::create_directories(BuildPath("artifacts"), Ignored);
    return WritePng(std::string(BuildPath("artifacts")) + "/" + Name + ".png", S->LastFrame, S->GL.Width(), S->GL.Height());
}

PixelRectF WindowProbe::ScreenRect() const
{
    return PixelRectF{0, 0, float(S->Screen.Width), float(S->Screen.Height)};
}

sdl_compat::DesktopEvent KeyPress(std::uint32_t KeyCode, std::uint16_t Mods)
{
    sdl_compat::DesktopEvent Event;
    Event.Kind = sdl_compat::DesktopEventKind::KeyDown;
    Event.Key.Code = KeyCode;
    Event.Key.Mods = Mods;
    return Event;
}

sdl_compat::DesktopEvent KeyRelease(std::uint32_t KeyCode, std::uint16_t Mods)
{
    // Built from the press, so both events carry the same key and modifiers and differ in kind
    // alone.
    sdl_compat::DesktopEvent Event = KeyPress(KeyCode, Mods);
    Event.Kind = sdl_compat::DesktopEventKind::KeyUp;
    return Event;
}

sdl_compat::DesktopEvent PointerMove(int X, int Y)
{
    sdl_compat::DesktopEvent Event;
    Event.Kind = sdl_compat::DesktopEventKind::MouseMotion;
    Event.Pointer.X = X;
    Event.Pointer.Y = Y;
    return Event;
}

sdl_compat::DesktopEvent PointerButton(int X, int Y, int Button, bool bDown)
{
    sdl_compat::DesktopEvent Event = PointerMove(X, Y);
    Event.Kind = bDown ? sdl_compat::DesktopEventKind::MouseButtonDown : sdl_compat::DesktopEventKind::MouseButtonUp;
    Event.Pointer.Button = Button;
    // Each press counts as a single click, so two of these in a row are not marked as a double
    // click.
    Event.Pointer.Clicks = 1;
    return Event;
}

sdl_compat::DesktopEvent Wheel(int X, int Y, int StepsY)
{
    sdl_compat::DesktopEvent Event;
    Event.Kind = sdl_compat::DesktopEventKind::MouseWheel;
    Event.Pointer.X = X;
    Event.Pointer.Y = Y;
    Event.Wheel.StepsY = StepsY;
    // Sets the whole steps and the fractional amount to the same distance, so a reader of either
    // sees the same turn.
    Event.Wheel.PreciseY = float(StepsY);
    return Event;
}

PixelRectF WindowProbe::WindowRect(const GLWindow& Window) const
{
    const float W = float(S->Screen.Width), H = float(S->Screen.Height);
    // Relies on X1 being the left edge and Y1 the upper one, without sorting them as PixelRectOf
    // does. A window from -0.5 to 0.5 across a screen 800 wide gives 200 to 600.
    return PixelRectF{float((Window.X1 + 1.0) * 0.5 * W), float((1.0 - Window.Y1) * 0.5 * H),
                      float((Window.X2 + 1.0) * 0.5 * W), float((1.0 - Window.Y2) * 0.5 * H)};
}

} // namespace tarvik_test
