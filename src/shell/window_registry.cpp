/*
 * Keeps the window types in three parallel vectors, where one index gives a type's name, factory
 * and fixed id. Register checks everything first and then appends to all three, and the lookups
 * scan the names in order without regard to case. Any change that removes or reorders types must
 * treat the three alike.
 */
#include "shell/window_registry.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameName(const std::string& A, const std::string& B)
{
    if (A.size() != B.size())
        return false;
    for (size_t Index = 0; Index < A.size(); ++Index) {
        // The casts matter: tolower is undefined for a negative char other than EOF.
        if (std::tolower(static_cast<unsigned char>(A[Index])) != std::tolower(static_cast<unsigned char>(B[Index])))
            return false;
    }
    return true;
}

} // namespace

bool WindowRegistry::Register(const std::string& Name, Factory Make, std::uint64_t FixedWindowId)
{
    // Find returns an empty string for an unknown name, which is unambiguous because empty names
    // are refused here.
    if (Name.empty() || !Make || !Find(Name).empty())
        return false;
    if (FixedWindowId != 0 && IsReservedWindowId(FixedWindowId))
        return false;
    Ordered.push_back(Name);
    Factories.push_back(std::move(Make));
    FixedIds.push_back(FixedWindowId);
    return true;
}

std::uint64_t WindowRegistry::FixedWindowId(const std::string& Name) const
{
    for (size_t Index = 0; Index < Ordered.size(); ++Index) {
        if (SameName(Ordered[Index], Name))
            return FixedIds[Index];
    }
    return 0;
}

bool WindowRegistry::IsReservedWindowId(std::uint64_t WindowId) const
{
    // Types without a fixed id store 0, so 0 must be ruled out before the search.
    return WindowId != 0 && std::find(FixedIds.begin(), FixedIds.end(), WindowId) != FixedIds.end();
}

std::string WindowRegistry::Find(const std::string& Name) const
{
    for (const std::string& Known : Ordered) {
        if (SameName(Known, Name))
            return Known;
    }
    return {};
}

GLWindow* WindowRegistry::Create(const std::string& Name, Tarvik& App, std::uint64_t WindowId) const
{
    for (size_t Index = 0; Index < Ordered.size(); ++Index) {
        // WindowId goes to the factory as given; a type's fixed id is not applied here, so the
        // caller has to ask FixedWindowId first.
        if (SameName(Ordered[Index], Name))
            return Factories[Index](App, WindowId);
    }
    return nullptr;
}

std::vector<std::string> SplitWindowList(const std::string& Spec)
{
    std::vector<std::string> Names;
    size_t Start = 0;
    // Start may equal the size, after a trailing comma or for an empty text; that last item is
    // empty and dropped. " Log, ,Text Edit" gives "Log" and "Text Edit".
    while (Start <= Spec.size()) {
        size_t End = Spec.find(',', Start);
        if (End == std::string::npos)
            End = Spec.size();
        size_t First = Start, Last = End;
        while (First < Last && std::isspace(static_cast<unsigned char>(Spec[First])))
            ++First;
        while (Last > First && std::isspace(static_cast<unsigned char>(Spec[Last - 1])))
            --Last;
        if (Last > First)
            Names.push_back(Spec.substr(First, Last - First));
        Start = End + 1;
    }
    return Names;
}
