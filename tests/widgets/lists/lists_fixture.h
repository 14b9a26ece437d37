#pragma once
// Pointer and wheel frames in NDC for the list widget tests, on top of the widget fixture.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "widget_fixture.h"
#include "widgets/glstringlistmodel.h"

namespace lists_test {

inline std::vector<std::string> Numbered(int Count)
{
    std::vector<std::string> Out;
    for (int I = 0; I < Count; ++I)
        Out.push_back("Item " + std::to_string(I));
    return Out;
}

// How the items reach a list widget that was given saved indices while empty.
enum class Arrival
{
    SetItems,
    AddItem,
    SetModel,
    SharedModelThenRender,
    SetSelectedIndexFirst,
    AlreadyThere,
};

struct EdgeCase
{
    const char* Name;
    std::function<void()> Run;
};

struct StateCase
{
    const char* Name;
    nlohmann::json Saved;
    Arrival How;
    int Selected, Scroll;
};

class ListFixture : public widgets_test::WidgetFixture
{
protected:
    // Pixel of an NDC point, as the fixture's Frame rounds it.
    int PixelX(double X) const { return int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5)); }
    int PixelY(double Y) const { return int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5)); }

    // An idle frame, then one with a wheel step (up or down) at an NDC point: a step counts
    // when the wheel button was up the frame before.
    void Wheel(double X, double Y, bool bUp)
    {
        Frame(X, Y, false);
        PointerFrame(PixelX(X), PixelY(Y), false);
        Pointer.AddWheel(bUp ? 1 : -1);
        Host->MouseProcessing();
    }
    // Idle frame, press, release at an NDC point.
    void ClickAt(double X, double Y)
    {
        Frame(X, Y, false);
        Frame(X, Y, true);
        Frame(X, Y, false);
    }
    // The press frame only (after an idle one), leaving the button down.
    void PressAt(double X, double Y)
    {
        Frame(X, Y, false);
        Frame(X, Y, true);
    }
    // Destroys and drops the host window's child under Key, if any.
    void Remove(int Key)
    {
        if (GLChildWindow* Child = Host->GetChild(Key)) {
            Child->Destroy();
            Host->GLChildWindowMap.erase(Key);
        }
    }
    // Each case on a fresh widget under key 1 (Make builds it with the given items): the saved
    // state applied, then Count items arriving the case's way; the indices are checked and no
    // signal may have been logged.
    template <typename W>
    void RunStateCases(const std::vector<StateCase>& Cases, int Count,
                       const std::function<W*(const std::vector<std::string>&)>& Make)
    {
        for (const StateCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            Remove(1);
            Remove(2);
            W* Widget = Make(C.How == Arrival::AlreadyThere ? Numbered(Count) : std::vector<std::string>{});
            Widget->ApplyExtraState(C.Saved);
            if (C.How != Arrival::AlreadyThere) {
                EXPECT_EQ(Widget->SelectedIndex, -1);
                EXPECT_EQ(Widget->ScrollIndex, 0);
            }
            switch (C.How) {
            case Arrival::SetItems:
                Widget->SetItems(Numbered(Count));
                break;
            case Arrival::AddItem:
                Widget->AddItem("one");
                break;
            case Arrival::SetModel: {
                auto Model = std::make_shared<GLStringListModel>();
                Model->SetItems(Numbered(Count));
                Widget->SetModel(Model);
                break;
            }
            case Arrival::SharedModelThenRender: {
                auto* Other = Add<W>(2, 0.55, 0.05, 0.95, 0.5);
                Other->SetModel(Widget->GetModel());
                Other->SetItems(Numbered(Count));
                Draw();
                break;
            }
            case Arrival::SetSelectedIndexFirst:
                Widget->SetSelectedIndex(1, false);
                Widget->SetItems(Numbered(Count));
                Widget->SetSelectedIndex(1, false);
                break;
            case Arrival::AlreadyThere:
                break;
            }
            EXPECT_EQ(Widget->SelectedIndex, C.Selected);
            EXPECT_EQ(Widget->ScrollIndex, C.Scroll);
            EXPECT_TRUE(TakeLog().empty()) << "silent";
        }
    }

    bool PointerMarked() const { return App.IsChildWindowProcessed(); }

    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> Out;
        Out.swap(Log);
        return Out;
    }
    std::vector<std::string> Log;
};

} // namespace lists_test
