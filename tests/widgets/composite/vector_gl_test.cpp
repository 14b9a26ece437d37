// GLInspectorVector: the four pairs (ids, ranges, step, precision), the dimension count
// clamped and the cells placed, values set and read (short and long vectors, the range,
// emitting on request even unchanged), a value typed by the user reported as the whole
// shown vector to every slot, captions renamed, hidden components keeping their values and
// the Tab ring over the shown spin boxes.
#include <string>
#include <vector>

#include "platform/sdl_compat_keys.h"
#include "widget_fixture.h"
#include "widgets/glinspectorvector.h"
#include "widgets/gllabel.h"
#include "widgets/glspinbox.h"

namespace {

using Values = std::vector<double>;

class vector : public widgets_test::WidgetFixture
{
protected:
    GLInspectorVector* Make()
    {
        auto* V = Add<GLInspectorVector>(1, 0.05, 0.05, 0.95, 0.2);
        V->SignalVectorChanged.connect([this](Values Got) { Heard.push_back(Got); });
        Draw();
        return V;
    }
    static GLLabel* Caption(GLInspectorVector& V, int i) { return dynamic_cast<GLLabel*>(V.GetChild(2 * i)); }
    static GLSpinBox* Spin(GLInspectorVector& V, int i) { return dynamic_cast<GLSpinBox*>(V.GetChild(2 * i + 1)); }
    std::vector<Values> Take()
    {
        std::vector<Values> Out;
        Out.swap(Heard);
        return Out;
    }
    std::vector<Values> Heard;
};

TEST_F(vector, PairsAndDefaults)
{
    GLInspectorVector* V = Make();
    const char* Names[] = {"X", "Y", "Z", "W"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(Caption(*V, i), nullptr);
        ASSERT_NE(Spin(*V, i), nullptr);
        EXPECT_EQ(Caption(*V, i)->ChildWindowID, 31000u + i);
        EXPECT_EQ(Spin(*V, i)->ChildWindowID, 31010u + i);
        EXPECT_EQ(Caption(*V, i)->sText, Names[i]);
        EXPECT_EQ(Spin(*V, i)->MinValue, -1000.0);
        EXPECT_EQ(Spin(*V, i)->MaxValue, 1000.0);
        EXPECT_EQ(Spin(*V, i)->Step, 0.05);
        EXPECT_EQ(Spin(*V, i)->Precision, 2);
        EXPECT_EQ(Spin(*V, i)->MinWidthPx, 56.0);
        EXPECT_NEAR(Spin(*V, i)->pButtonColor->B, 0.54f, 1e-6);
        EXPECT_EQ(Caption(*V, i)->bVisible, i < 3);
        EXPECT_EQ(Spin(*V, i)->bVisible, i < 3);
    }
    EXPECT_EQ(V->GetValues(), (Values{0, 0, 0}));
    EXPECT_EQ(V->BorderWidth, 4.0);
    EXPECT_TRUE(Take().empty());
    GLInspectorVector Loose(3);
    EXPECT_TRUE(Loose.GetValues().empty());
}

TEST_F(vector, DimensionCountAndCells)
{
    struct Case
    {
        int Set, Shown;
        double Cell;
    };
    const Case Cases[] = {{1, 2, 0.46}, {9, 4, 0.22}, {3, 3, 0.30}, {-7, 2, 0.46}, {2, 2, 0.46}, {4, 4, 0.22}};
    GLInspectorVector* V = Make();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Set);
        V->SetDimensionCount(C.Set);
        EXPECT_EQ(V->DimensionCount, C.Shown);
        std::vector<GLChildWindow*> Ring;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Spin(*V, i)->bVisible, i < C.Shown);
            EXPECT_EQ(Caption(*V, i)->bVisible, i < C.Shown);
            if (i >= C.Shown)
                continue;
            Ring.push_back(Spin(*V, i));
            const double X = 0.03 + i * (C.Cell + 0.02);
            EXPECT_NEAR(Caption(*V, i)->SX1, X, 1e-12);
            EXPECT_NEAR(Caption(*V, i)->SX2, X + 0.16 * C.Cell, 1e-12);
            EXPECT_NEAR(Spin(*V, i)->SX1, X + 0.16 * C.Cell + 0.02, 1e-12);
            EXPECT_NEAR(Spin(*V, i)->SX2, X + C.Cell, 1e-12);
            EXPECT_EQ(Caption(*V, i)->SY1, 0.18);
            EXPECT_EQ(Spin(*V, i)->SY2, 0.86);
        }
        EXPECT_EQ(V->TabFocusOrder, Ring);
        EXPECT_EQ(V->GetValues().size(), size_t(C.Shown));
    }
    // A direct write is clamped by the next frame.
    V->DimensionCount = 12;
    Draw();
    EXPECT_EQ(V->DimensionCount, 4);
}

TEST_F(vector, SetValuesTable)
{
    struct Case
    {
        Values In;
        bool bEmit;
        Values Want;
        bool bHeard;
    };
    const Case Cases[] = {
        {{1.5}, false, {1.5, 0, 0}, false},            // missing components are 0
        {{1.5}, true, {1.5, 0, 0}, true},              // emits though nothing changed
        {{1, 2, 3, 4, 5}, false, {1, 2, 3}, false},    // extra elements ignored
        {{5000, -5000, 0.25}, true, {1000, -1000, 0.25}, true}, // each spin box's range
        {{}, false, {0, 0, 0}, false},
    };
    GLInspectorVector* V = Make();
    for (const Case& C : Cases) {
        V->SetValues(C.In, C.bEmit);
        EXPECT_EQ(V->GetValues(), C.Want);
        const auto Got = Take();
        if (C.bHeard)
            EXPECT_EQ(Got, (std::vector<Values>{C.Want}));
        else
            EXPECT_TRUE(Got.empty());
    }
    EXPECT_EQ(Spin(*V, 3)->Value, 0.0); // the fourth, hidden, was never written
}

TEST_F(vector, TypedValueReportsTheWholeVectorToEverySlot)
{
    GLInspectorVector* V = Make();
    V->SetValues({1, 2, 3}, false);
    std::vector<Values> Second;
    V->SignalVectorChanged.connect([&](Values Got) { Second.push_back(Got); });
    GLSpinBox* Y = Spin(*V, 1);
    Y->bHasFocus = true;
    for (char C : std::string("7.5"))
        Y->HandleGlobalKey(C, false, false, false);
    EXPECT_TRUE(Take().empty()); // nothing before the commit
    EXPECT_TRUE(Y->HandleGlobalKey(int(sdl_compat::SDLK_RETURN), false, false, false));
    EXPECT_EQ(Take(), (std::vector<Values>{{1, 7.5, 3}}));
    EXPECT_EQ(Second, (std::vector<Values>{{1, 7.5, 3}}));
    // A step by key reports once too.
    EXPECT_TRUE(Y->HandleGlobalKey(int(sdl_compat::SDLK_UP), false, false, false));
    EXPECT_EQ(Take(), (std::vector<Values>{{1, 7.55, 3}}));
}

TEST_F(vector, LabelsAndHiddenValues)
{
    GLInspectorVector* V = Make();
    V->SetComponentLabels({"", "V", "", "Q", "ignored"});
    EXPECT_EQ(Caption(*V, 0)->sText, "X");
    EXPECT_EQ(Caption(*V, 1)->sText, "V");
    EXPECT_EQ(Caption(*V, 2)->sText, "Z");
    EXPECT_EQ(Caption(*V, 3)->sText, "Q");
    V->SetDimensionCount(4);
    V->SetValues({1, 2, 3, 4}, false);
    V->SetDimensionCount(2);
    EXPECT_EQ(V->GetValues(), (Values{1, 2}));
    EXPECT_FALSE(Spin(*V, 2)->bVisible);
    V->SetValues({9, 8}, true);
    EXPECT_EQ(Take(), (std::vector<Values>{{9, 8}}));
    V->SetDimensionCount(4);
    EXPECT_EQ(V->GetValues(), (Values{9, 8, 3, 4}));
    EXPECT_TRUE(Spin(*V, 3)->bVisible);
    // Tab runs over the shown spin boxes only.
    V->SetDimensionCount(2);
    Spin(*V, 1)->bHasFocus = true;
    EXPECT_TRUE(V->DispatchGlobalKey(int(sdl_compat::SDLK_TAB), false, false, false));
    EXPECT_TRUE(Spin(*V, 0)->bHasFocus);
    V->Destroy();
    EXPECT_TRUE(V->GetValues().empty());
    V->SetValues({1}, true);
    EXPECT_EQ(Take(), (std::vector<Values>{{}}));
}

} // namespace
