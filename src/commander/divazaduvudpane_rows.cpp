// The list rows of a pane's entries.
#include "commander/divazaduvudpane.h"

#include "commander/divazaduvudpane_internal.h"
#include "ui/glutf8.h"

namespace {

// A "-" label means nothing to show; any other text (also "--" or " -") stands.
std::string ShownLabel(const std::string& Label)
{
    return Label == "-" ? std::string() : Label;
}

} // namespace

// Builds one row per entry in the same order, so row index and entry index agree. SelectedPath
// goes both ways: a path no entry has, or an empty one, becomes the first entry's path.
std::vector<DIVazaduvudListView::RowData> DIVazaduvudBuildListRows(const std::vector<DIVazaduvudEntry>& Entries,
                                                                   const std::set<std::string>& MarkedPaths,
                                                                   std::string& SelectedPath, int* pSelectedRow)
{
    std::vector<DIVazaduvudListView::RowData> Rows;
    Rows.reserve(Entries.size());
    int Selected = -1;
    for (const DIVazaduvudEntry& Entry : Entries) {
        DIVazaduvudListView::RowData Row;
        const auto [Name, Extension] =
            divazaduvudpane_internal::SplitNameAndExtension(Entry.Name, Entry.bDirectory, Entry.bParentLink);
        Row.PathText = Entry.Path;
        // Split first, repaired second; PathText keeps the exact bytes, since paths are compared
        // and only names are drawn.
        Row.NameText = GLUtf8::ReplaceInvalid(Name);
        Row.ExtensionText = GLUtf8::ReplaceInvalid(Extension);
        Row.SizeText = ShownLabel(Entry.SizeLabel);
        Row.DateText = ShownLabel(Entry.ModifiedLabel);
        Row.SizeBytes = Entry.SizeBytes;
        Row.ModifiedTicks = Entry.ModifiedTicks;
        // The parent link stays unmarked even when its path is in MarkedPaths.
        Row.bMarked = !Entry.bParentLink && MarkedPaths.count(Entry.Path) > 0;
        Row.bDirectory = Entry.bDirectory;
        Row.bParentLink = Entry.bParentLink;
        // With duplicate paths the last one wins, as later matches overwrite Selected.
        if (!SelectedPath.empty() && Entry.Path == SelectedPath)
            Selected = static_cast<int>(Rows.size());
        Rows.push_back(std::move(Row));
    }
    // Written only once every row is built, so a failed allocation leaves both alone.
    if (Selected < 0) {
        // No entries give an empty path and row -1. With rows a, c and the selection on a missing
        // b, the result is a and row 0.
        if (Entries.empty())
            SelectedPath.clear();
        else {
            SelectedPath = Entries.front().Path;
            Selected = 0;
        }
    }
    if (pSelectedRow)
        *pSelectedRow = Selected;
    return Rows;
}
