#pragma once
// A toggle button for the tests of composites that rebuild their children from a child's own
// signal: it records any call made on it once its owner no longer holds it under its key
// (Destroy excepted, which the owner's reaping owes it), and any call after its Destroy.
#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "widgets/gltogglebutton.h"

namespace widgets_test {

class ProbeToggle : public GLToggleButton
{
public:
    ProbeToggle(int ID, const GLPanel* Owner, int Key, std::vector<std::string>* Faults)
        : GLToggleButton(ID), Owner(Owner), Key(Key), Faults(Faults)
    {
    }
    void Destroy() override
    {
        if (bDestroyed)
            Fault("second Destroy");
        bDestroyed = true;
        GLToggleButton::Destroy();
    }
    void Render(double X1, double Y1, double X2, double Y2, double DX, double DY) override
    {
        Check("Render");
        GLToggleButton::Render(X1, Y1, X2, Y2, DX, DY);
    }
    void RenderOverlay(double X1, double Y1, double X2, double Y2, double DX, double DY) override
    {
        Check("RenderOverlay");
        GLToggleButton::RenderOverlay(X1, Y1, X2, Y2, DX, DY);
    }
    void MouseProcessing() override
    {
        Check("MouseProcessing");
        GLToggleButton::MouseProcessing();
    }
    void EventMouseClick(int Button, double x, double y) override
    {
        Check("EventMouseClick");
        GLToggleButton::EventMouseClick(Button, x, y);
    }
    void EventMouseRelease(int Button, double x, double y) override
    {
        Check("EventMouseRelease");
        GLToggleButton::EventMouseRelease(Button, x, y);
    }
    void EventMouseOver() override
    {
        Check("EventMouseOver");
        GLToggleButton::EventMouseOver();
    }
    void EventMouseOut() override
    {
        Check("EventMouseOut");
        GLToggleButton::EventMouseOut();
    }
    bool HandleGlobalKey(int K, bool S, bool C, bool A) override
    {
        Check("HandleGlobalKey");
        return GLToggleButton::HandleGlobalKey(K, S, C, A);
    }
    bool HandleTextInput(const char* Text) override
    {
        Check("HandleTextInput");
        return GLToggleButton::HandleTextInput(Text);
    }
    bool ContainsPoint(double X, double Y) const override
    {
        Check("ContainsPoint");
        return GLToggleButton::ContainsPoint(X, Y);
    }

private:
    void Fault(const std::string& What) const
    {
        Faults->push_back(What + " on " + std::to_string(ChildWindowID));
    }
    void Check(const char* What) const
    {
        if (bDestroyed || Owner->GetChild(Key) != this)
            Fault(What);
    }
    const GLPanel* Owner;
    int Key;
    std::vector<std::string>* Faults;
    bool bDestroyed = false;
};

} // namespace widgets_test
