#pragma once
// A stand-in child for the container tests: records what reaches it (pointer events, keys,
// text, drawing, processing, life cycle) into a shared log, and takes text or keys only when
// told to.
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/glpanel.h"

namespace widgets_test {

class Probe : public GLChildWindow
{
public:
    Probe(int ID, std::vector<std::string>* SharedLog = nullptr) : GLChildWindow(ID), Shared(SharedLog) {}
    ~Probe() override { Note("deleted"); }

    bool Init() override
    {
        ++Inits;
        Note("init");
        return GLChildWindow::Init();
    }
    void Destroy() override
    {
        ++Destroys;
        Note("destroy");
        GLChildWindow::Destroy();
    }
    void Render(double X1, double Y1, double X2, double Y2, double DX, double DY) override
    {
        LX1 = X1, LY1 = Y1, LX2 = X2, LY2 = Y2;
        ++Renders;
        GLChildWindow::Render(X1, Y1, X2, Y2, DX, DY);
    }
    void RenderOverlay(double, double, double, double, double, double) override { ++Overlays; }
    void EventMouseOver() override
    {
        GLChildWindow::EventMouseOver();
        Events.push_back("over");
    }
    void EventMouseOut() override
    {
        GLChildWindow::EventMouseOut();
        Events.push_back("out");
    }
    void EventMouseClick(int Button, double x, double y) override
    {
        GLChildWindow::EventMouseClick(Button, x, y);
        Events.push_back("click" + std::to_string(Button));
    }
    void EventMouseRelease(int Button, double, double) override { Events.push_back("release" + std::to_string(Button)); }
    void MouseProcessing() override { ++Processed; }
    bool HandleGlobalKey(int KeySym, bool, bool, bool) override
    {
        Keys.push_back(KeySym);
        return bTakeKeys;
    }
    bool HandleTextInput(const char* Text) override
    {
        Texts.push_back(Text);
        return bTakeText;
    }
    bool HandleTextInputChar(char c) override
    {
        Chars += c;
        return bTakeText;
    }

    bool bTakeText = false;
    bool bTakeKeys = false;
    int Inits = 0, Destroys = 0, Renders = 0, Overlays = 0, Processed = 0;
    std::vector<std::string> Events;
    std::vector<int> Keys;
    std::vector<std::string> Texts;
    std::string Chars;

private:
    void Note(const std::string& What)
    {
        if (Shared)
            Shared->push_back(std::to_string(ChildWindowID) + " " + What);
    }
    std::vector<std::string>* Shared;
};

// A page that records the pointer events handed to it by its container.
class RecordingPage : public GLPanel
{
public:
    using GLPanel::GLPanel;
    void EventMouseClick(int Button, double x, double y) override
    {
        Events.push_back("click" + std::to_string(Button));
        GLPanel::EventMouseClick(Button, x, y);
    }
    void MouseProcessing() override
    {
        ++Processed;
        GLPanel::MouseProcessing();
    }
    std::vector<std::string> Events;
    int Processed = 0;
};

} // namespace widgets_test
