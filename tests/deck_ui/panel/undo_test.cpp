// The undo history over a built panel: the 100-command limit, the redo chain ended by a new
// action and kept by a redo, pushes during a replay dropped, a failing replay dropped with its
// status, and the two buttons' looks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deck_panel_core.h"
#include "text/glcolor.h"
#include "widgets/glbutton.h"

namespace {

class undo : public deck_panel_test::DeckCoreTest
{
protected:
    void SetUp() override
    {
        DeckCoreTest::SetUp();
        MakePanel();
        Panel->SignalStatusChanged.connect([this](const std::string& Text) { Status.push_back(Text); });
    }
    // A command that logs its replays; Undo and Redo succeed unless told otherwise.
    std::unique_ptr<DIDuroPanel::UndoCommand> Command(const std::string& Name, bool bWithUndo = true)
    {
        auto C = std::make_unique<DIDuroPanel::UndoCommand>();
        C->Name = Name;
        if (bWithUndo)
            C->Undo = [this, Name] {
                Replays.push_back("undo " + Name);
                return true;
            };
        C->Redo = [this, Name] {
            Replays.push_back("redo " + Name);
            return true;
        };
        return C;
    }
    static bool Grey(const GLColor* C, float V) { return C && C->R == V && C->G == V && C->B == V; }
    static bool Greyed(const GLButton* B)
    {
        return !B->bActive && Grey(B->pButtonColor, 0.18f) && Grey(B->pButtonColorFocussed, 0.22f) &&
               Grey(B->pButtonColorClicked, 0.22f) && Grey(B->pTextColor, 0.48f);
    }

    std::vector<std::string> Status;
    std::vector<std::string> Replays;
};

} // namespace

TEST_F(undo, HistoryKeepsTheHundredNewest)
{
    for (int I = 0; I < 101; ++I)
        Panel->PushUndoCommand(Command("c" + std::to_string(I)));
    ASSERT_EQ(Panel->UndoStack.size(), 100u);
    EXPECT_EQ(Panel->UndoStack.front()->Name, "c1");
    for (int I = 0; I < 100; ++I)
        Panel->UndoLastAction();
    EXPECT_EQ(Status.back(), "Undo: c1");
    Panel->UndoLastAction();
    EXPECT_EQ(Status.back(), "Nothing to undo.");
    EXPECT_EQ(Panel->RedoStack.size(), 100u);
}

TEST_F(undo, RedoChainEndsWithANewActionAndSurvivesARedo)
{
    for (const char* Name : {"a", "b", "c"})
        Panel->PushUndoCommand(Command(Name));
    Panel->UndoLastAction();
    Panel->UndoLastAction();
    EXPECT_FALSE(Greyed(Panel->pRedoButton));
    // A redo keeps the rest of the chain.
    Panel->RedoLastAction();
    EXPECT_EQ(Status.back(), "Redo: b");
    ASSERT_EQ(Panel->RedoStack.size(), 1u);
    EXPECT_EQ(Panel->RedoStack.back()->Name, "c");
    EXPECT_EQ(Replays, (std::vector<std::string>{"undo c", "undo b", "redo b"}));
    // A new action ends it.
    Panel->PushUndoCommand(Command("d"));
    EXPECT_TRUE(Panel->RedoStack.empty());
    EXPECT_TRUE(Greyed(Panel->pRedoButton));
    Panel->RedoLastAction();
    EXPECT_EQ(Status.back(), "Nothing to redo.");
}

TEST_F(undo, PushDuringAReplayIsDroppedAndAFailedReplayIsGone)
{
    Panel->PushUndoCommand(Command("kept"));
    Panel->UndoLastAction();
    auto Pushing = Command("pushing");
    Pushing->Undo = [this] {
        Panel->PushUndoCommand(Command("inner"));
        return true;
    };
    Panel->PushUndoCommand(std::move(Pushing)); // ends the chain of "kept"
    Panel->PushUndoCommand(Command("later"));
    Panel->UndoLastAction();                    // later
    Panel->UndoLastAction();                    // pushing: its inner push is dropped
    EXPECT_TRUE(Panel->UndoStack.empty());
    ASSERT_EQ(Panel->RedoStack.size(), 2u); // the inner push did not end the chain either

    Panel->PushUndoCommand(Command("no undo", false));
    Panel->UndoLastAction();
    EXPECT_EQ(Status.back(), "Undo failed: no undo");
    EXPECT_TRUE(Panel->UndoStack.empty());
    EXPECT_TRUE(Panel->RedoStack.empty());
    Panel->PushUndoCommand(nullptr);
    EXPECT_TRUE(Panel->UndoStack.empty());
}

TEST_F(undo, ButtonsGreyWhileTheirStackIsEmpty)
{
    ASSERT_NE(Panel->pUndoButton, nullptr);
    ASSERT_NE(Panel->pRedoButton, nullptr);
    const int FontPx = Panel->pUndoButton->FontPx;
    const double BorderWidth = Panel->pUndoButton->BorderWidth;
    Panel->UpdateUndoRedoButtons();
    EXPECT_TRUE(Greyed(Panel->pUndoButton));
    EXPECT_TRUE(Greyed(Panel->pRedoButton));
    Panel->pUndoButton->bHasFocus = true;
    Panel->PushUndoCommand(Command("a"));
    EXPECT_TRUE(Panel->pUndoButton->bActive);
    EXPECT_FALSE(Greyed(Panel->pUndoButton));
    EXPECT_TRUE(Greyed(Panel->pRedoButton));
    Panel->UndoLastAction();
    EXPECT_TRUE(Greyed(Panel->pUndoButton));
    EXPECT_FALSE(Panel->pUndoButton->bHasFocus);
    EXPECT_TRUE(Panel->pRedoButton->bActive);
    // The colours change, the edit row's size stays.
    EXPECT_EQ(Panel->pUndoButton->FontPx, FontPx);
    EXPECT_EQ(Panel->pUndoButton->BorderWidth, BorderWidth);
}
