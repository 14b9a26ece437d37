#pragma once
// Shared by the media bin's tests: its widgets as the tests reach them (a press of each
// button goes through the signal the panel wired), and a working directory for a scope.
#include <filesystem>

#include "video/glmediabinpanel.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltable.h"
#include "widgets/gltable_model.h"
#include "widgets/gltextinput.h"

struct GLMediaBinPanelTestAccess
{
    using P = GLMediaBinPanel;
    static GLTextInput* Input(P& b) { return b.pPathInput; }
    static GLTable* Table(P& b) { return b.pTable; }
    static GLLabel* Current(P& b) { return b.pCurrentLabel; }
    static GLLabel* Status(P& b) { return b.pStatusLabel; }
    static const GLTableModel& Model(P& b) { return *b.pTableModel; }
    static void Browse(P& b) { b.pBrowseButton->SignalButtonClick.emit(); }
    static void AddPath(P& b) { b.pAddPathButton->SignalButtonClick.emit(); }
    static void AddCurrent(P& b) { b.pAddCurrentButton->SignalButtonClick.emit(); }
    static void Load(P& b) { b.pLoadButton->SignalButtonClick.emit(); }
    static void Remove(P& b) { b.pRemoveButton->SignalButtonClick.emit(); }
    static void Refresh(P& b) { b.pRefreshButton->SignalButtonClick.emit(); }
    static const GLButton* BrowseButton(P& b) { return b.pBrowseButton; }
};

namespace media_bin_test {

class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& Directory) : Previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(Directory);
    }
    ~ScopedWorkingDirectory() { std::filesystem::current_path(Previous); }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path Previous;
};

} // namespace media_bin_test
