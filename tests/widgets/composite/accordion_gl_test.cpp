// GLAccordion: proportional heights open and closed, single-expand mode, the signal on every
// call, created content panels, out-of-range indices, header clicks and texts, and the saved
// "expanded_sections": partial and damaged arrays, single-expand mode not applied on restore,
// and states saved before their sections exist, applied silently when the sections come.
#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "widget_fixture.h"
#include "widgets/glaccordion.h"
#include "widgets/gltogglebutton.h"

namespace {

using json = nlohmann::json;

// Sets up accordions and records what they report. Signals and NextKey last for one test, since
// the framework builds a fresh fixture object for each TEST_F.
class accordion : public widgets_test::WidgetFixture
{
protected:
    // Sections are titled S0, S1 and so on. The null content makes the accordion create its own
    // panel, and 110 is the content height that the expected proportions below rest on. The
    // handler is connected before the sections are added, so a signal sent by AddSection would
    // show up in Signals.
    GLAccordion* Make(int Sections, bool bOpen = false)
    {
        auto* A = Add<GLAccordion>(NextKey++, 0.05, 0.05, 0.6, 0.95);
        A->SignalSectionToggled.connect([this](int I, bool On) { Signals.emplace_back(I, On); });
        for (int i = 0; i < Sections; ++i)
            A->AddSection("S" + std::to_string(i), nullptr, bOpen, 110.0);
        return A;
    }
    // Reads the stored records, not the header buttons, so a test can compare the two separately.
    static std::vector<bool> Open(const GLAccordion& A)
    {
        std::vector<bool> Out;
        for (const auto& S : A.Sections)
            Out.push_back(S.bExpanded);
        return Out;
    }
    // Section index and new state, in order of arrival. Accordions made in the same test share
    // this list, and an entry does not tell which one sent it.
    std::vector<std::pair<int, bool>> Signals;
    // Counts up so that a second accordion in the same test gets a key of its own. It is separate
    // from the accordion's own NextKey, which numbers its children.
    int NextKey = 1;
};

TEST_F(accordion, HeightsAreProportions)
{
    GLAccordion* A = Make(1, true);
    Draw();
    const auto& S = A->Sections[0];
    EXPECT_DOUBLE_EQ(S.pHeader->SY1, 0.0);
    // The header takes 38 and the open content 110, 148 together, so the header ends at 38/148 and
    // the content starts there without a gap.
    EXPECT_DOUBLE_EQ(S.pHeader->SY2, 38.0 / 148);
    EXPECT_DOUBLE_EQ(S.pContent->SY1, 38.0 / 148);
    EXPECT_DOUBLE_EQ(S.pContent->SY2, 1.0);
    EXPECT_TRUE(S.pContent->bVisible && S.pContent->bActive);
    A->SetSectionExpanded(0, false, false);
    // No Draw in between: SetSectionExpanded places the children itself. With the content closed
    // the total shrinks to 38, so the header fills 38/38.
    EXPECT_DOUBLE_EQ(S.pHeader->SY2, 1.0);
    EXPECT_FALSE(S.pContent->bVisible || S.pContent->bActive);
    // A closed section's content keeps its placement.
    EXPECT_DOUBLE_EQ(S.pContent->SY1, 38.0 / 148);

    GLAccordion* Two = Make(0);
    Two->AddSection("a", nullptr, false, 110.0);
    Two->AddSection("b", nullptr, false, 110.0);
    // Two closed headers with a gap of 8 between them: 38 + 8 + 38 = 84. The second header
    // therefore starts at 46/84. This also holds without a Draw, straight after AddSection.
    EXPECT_DOUBLE_EQ(Two->Sections[0].pHeader->SY2, 38.0 / 84);
    EXPECT_DOUBLE_EQ(Two->Sections[1].pHeader->SY1, 46.0 / 84);
    EXPECT_DOUBLE_EQ(Two->Sections[1].pHeader->SY2, 1.0);
    EXPECT_EQ(Two->Sections[1].pHeader->SX1, 0.0);
    EXPECT_EQ(Two->Sections[1].pHeader->SX2, 1.0);
}

TEST_F(accordion, SingleExpandClosesOthersSilently)
{
    GLAccordion* A = Make(3, true);
    // Set after the sections were created open, so the test starts with three open sections in a
    // mode that is meant to keep one.
    A->bSingleExpand = true;
    // Section 2 is already open, yet the call must still close sections 0 and 1. Their closing
    // adds no entries to Signals.
    A->SetSectionExpanded(2, true, true);
    EXPECT_EQ(Open(*A), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(Signals, (std::vector<std::pair<int, bool>>{{2, true}}));
    // Closing in single-expand mode leaves the others alone.
    A->SetSectionExpanded(2, false, true);
    EXPECT_EQ(Open(*A), (std::vector<bool>{false, false, false}));
}

TEST_F(accordion, SignalOnEveryCallAndIndicesChecked)
{
    GLAccordion* A = Make(2, true);
    A->SetSectionExpanded(1, true, true); // unchanged, still reported
    A->SetSectionExpanded(1, true, true);
    // The last argument asks for the signal. With false the section still closes, but Signals
    // keeps its two entries.
    A->SetSectionExpanded(0, false, false);
    EXPECT_EQ(Signals, (std::vector<std::pair<int, bool>>{{1, true}, {1, true}}));
    // One below the range, the first index past the end, and one far outside. Even with the signal
    // requested, these calls must change and report nothing.
    for (int Index : {-1, 2, 99}) {
        A->SetSectionExpanded(Index, false, true);
        EXPECT_EQ(A->GetSectionContent(Index), nullptr) << Index;
    }
    EXPECT_EQ(Signals.size(), 2u);
    EXPECT_EQ(Open(*A), (std::vector<bool>{false, true}));
}

TEST_F(accordion, SectionsTakeKeysIdsAndContent)
{
    GLAccordion* A = Make(0);
    auto Own = std::make_unique<GLPanel>(555);
    // Taken before the move, because Own is null once AddSection has received the panel.
    GLPanel* OwnRaw = Own.get();
    EXPECT_EQ(A->AddSection("first", nullptr, false, 110.0), 0);
    EXPECT_EQ(A->AddSection("second", std::move(Own), true, 50.0), 1);
    EXPECT_EQ(A->AddSection("third", nullptr, false, -5.0), 2); // heights are not checked
    for (int k = 0; k < 3; ++k) {
        const auto& S = A->Sections[size_t(k)];
        // Header and content keys interleave in one child map: section 1 has header 2 and content
        // 3.
        EXPECT_EQ(S.HeaderKey, 2 * k);
        EXPECT_EQ(S.ContentKey, 2 * k + 1);
        EXPECT_EQ(A->GetChild(2 * k), S.pHeader);
        EXPECT_EQ(A->GetChild(2 * k + 1), S.pContent);
        EXPECT_EQ(S.pHeader->ChildWindowID, 26200u + unsigned(k));
        EXPECT_EQ(A->GetSectionContent(k), S.pContent);
    }
    EXPECT_EQ(A->Sections[0].pContent->ChildWindowID, 27200u);
    EXPECT_EQ(A->Sections[1].pContent, OwnRaw);
    // The number follows the section index, not the count of created panels: section 1 brought its
    // own panel, and 27201 is simply skipped.
    EXPECT_EQ(A->Sections[2].pContent->ChildWindowID, 27202u);
    EXPECT_EQ(A->NextKey, 6);
    EXPECT_EQ(A->NextChildID, 26203);
    EXPECT_EQ(A->Sections[2].ContentHeightPx, -5.0);
}

TEST_F(accordion, HeaderClickTogglesAndShowsItsMarker)
{
    GLAccordion* A = Make(2);
    Draw();
    GLToggleButton* H = A->Sections[1].pHeader;
    EXPECT_EQ(H->sText, "> S1");
    EXPECT_FALSE(H->bShowIndicator);
    EXPECT_EQ(H->Alignment, GLButton::TextAlignLeft);
    Click(*H);
    EXPECT_EQ(Signals, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_TRUE(A->Sections[1].bExpanded);
    Draw();
    EXPECT_EQ(H->sText, "v S1");
    // A changed title shows at the next frame.
    A->Sections[1].Title = "Renamed";
    Draw();
    EXPECT_EQ(H->sText, "v Renamed");
    // The header shows the record, not a direct write.
    H->SetChecked(false, false);
    Draw();
    EXPECT_TRUE(H->bChecked);
}

TEST_F(accordion, StylingKeepsHeaderAlphaAndCopiesContentSurfaces)
{
    GLAccordion* A = Make(1, true);
    A->Sections[0].pHeader->pButtonColorOn->Alpha = 0.4f;
    A->Sections[0].pContent->pBackgroundColor->Alpha = 0.1f;
    Draw();
    // Drawing resets red, green and blue but keeps the header's alpha of 0.4. The content
    // background below is overwritten completely, so its 0.1 becomes 0.98.
    EXPECT_TRUE(widgets_test::SameColour(*A->Sections[0].pHeader->pButtonColorOn, GLColor(0.22f, 0.34f, 0.58f, 0.4f)));
    EXPECT_TRUE(widgets_test::SameColour(*A->Sections[0].pContent->pBackgroundColor,
                                         GLColor(0.08f, 0.11f, 0.18f, 0.98f)));
    EXPECT_EQ(A->Sections[0].pContent->GapPx, 6.0);
    EXPECT_TRUE(A->bClipChildren);
}

TEST_F(accordion, SavedStateRoundTripAndShapes)
{
    GLAccordion* A = Make(3);
    EXPECT_EQ(A->GetStatePersistenceFlags(), unsigned(GLChildWindow::PersistExtraState));
    json Empty;
    Make(0)->SerializeExtraState(Empty);
    // Indexing a mutable json object inserts null for a missing key, and null differs from an
    // empty array, so this also proves that the key was written.
    EXPECT_EQ(Empty["expanded_sections"], json::array());

    struct Case
    {
        const char* State;
        std::vector<bool> Want;
    };
    const Case Cases[] = {
        {R"({"expanded_sections":[true]})", {true, false, false}},             // fewer elements
        {R"({"expanded_sections":[true, 1, true]})", {true, false, true}},     // non-boolean skipped
        {R"({"expanded_sections":[null, "x", {}, [true]]})", {false, false, false}},
        {R"({"expanded_sections":{"0":true}})", {false, false, false}},        // not an array
        {R"({"expanded_sections":true})", {false, false, false}},
        {R"({"other":[true]})", {false, false, false}},
        {R"([true, true])", {false, false, false}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.State);
        // Closes everything silently so that no case inherits open sections from the one before.
        for (int i = 0; i < 3; ++i)
            A->SetSectionExpanded(i, false, false);
        A->ApplyExtraState(json::parse(C.State));
        EXPECT_EQ(Open(*A), C.Want);
        EXPECT_EQ(A->Sections[0].pHeader->bChecked, C.Want[0]); // headers synced
    }
    EXPECT_TRUE(Signals.empty());

    A->SetSectionExpanded(1, true, false);
    json Saved;
    A->SerializeExtraState(Saved);
    EXPECT_EQ(Saved["expanded_sections"], (json{false, true, false}));
}

TEST_F(accordion, RestoreIgnoresSingleExpandMode)
{
    GLAccordion* A = Make(3);
    A->bSingleExpand = true;
    // Passing these values through SetSectionExpanded one by one would leave just section 2 open
    // in this mode.
    A->ApplyExtraState(json::parse(R"({"expanded_sections":[true, false, true]})"));
    EXPECT_EQ(Open(*A), (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(Signals.empty());
}

// Saved before the sections exist: kept, and applied silently as AddSection creates them.
TEST_F(accordion, StateSavedBeforeTheSectionsExist)
{
    GLAccordion* A = Make(1);
    // Entry 0 applies at once to the existing section. The entries after it wait for the section
    // with their index.
    A->ApplyExtraState(json::parse(R"({"expanded_sections":[true, true, "x", false, true]})"));
    EXPECT_EQ(Open(*A), (std::vector<bool>{true}));
    A->AddSection("b", nullptr, false, 110.0);  // saved open
    A->AddSection("c", nullptr, true, 110.0);   // nothing usable saved: the argument holds
    A->AddSection("d", nullptr, true, 110.0);   // saved closed
    EXPECT_EQ(Open(*A), (std::vector<bool>{true, true, true, false}));
    // The same state applied twice (a window restored again) keeps the newest value.
    A->ApplyExtraState(json::parse(R"({"expanded_sections":[false, false, false, false, false, true]})"));
    // For index 4 the waiting value goes from false to true, for index 5 from true to false. Both
    // then override the opposite argument given to AddSection.
    A->ApplyExtraState(json::parse(R"({"expanded_sections":[false, false, false, false, true, false]})"));
    EXPECT_EQ(Open(*A), (std::vector<bool>{false, false, false, false}));
    A->AddSection("e", nullptr, false, 110.0);
    A->AddSection("f", nullptr, true, 110.0);
    EXPECT_EQ(Open(*A), (std::vector<bool>{false, false, false, false, true, false}));
    EXPECT_TRUE(Signals.empty());
    Draw();
    EXPECT_EQ(A->Sections[4].pHeader->sText, "v e");
    EXPECT_TRUE(A->Sections[4].pContent->bVisible);
}

TEST_F(accordion, DestroyForgetsSections)
{
    GLAccordion* A = Make(2);
    A->Destroy();
    EXPECT_TRUE(A->Sections.empty());
    EXPECT_TRUE(A->ChildMap.empty());
    // The index was valid before Destroy. It must now give null instead of a pointer to a former
    // child.
    EXPECT_EQ(A->GetSectionContent(0), nullptr);
}

} // namespace
