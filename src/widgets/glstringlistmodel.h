#pragma once
// GLStringListModel: the item texts behind the list widgets (dropdown, list box, command
// palette). Widgets hold it through std::shared_ptr so several of them can show one list;
// the model announces nothing, and each widget clamps its own indices against Count() when it
// next renders. Texts are UTF-8, kept as given (empty and repeated texts allowed). GUI thread
// only.

#include <string>
#include <vector>

class GLStringListModel
{
public:
    using ItemList = std::vector<std::string>;

    // Copy assignment, so handing the model its own list changes nothing.
    void SetItems(const ItemList& NewItems) { Items = NewItems; }
    void AddItem(const std::string& Item) { Items.push_back(Item); }
    void Clear() { Items.clear(); }
    const ItemList& GetItems() const { return Items; }
    int Count() const { return static_cast<int>(Items.size()); }
    bool Empty() const { return Items.empty(); }
    // Null when Index is negative or not below Count().
    const std::string* ItemAt(int Index) const
    {
        return Index >= 0 && Index < Count() ? &Items[static_cast<size_t>(Index)] : nullptr;
    }

    ItemList Items;
};
