#pragma once
// Which battle each user is in, by the user's name exactly as the server sent it, with the
// members of every battle beside it: a battle's counts come from its own members, where a
// busy server would otherwise have every seated user walked for each room line. Reads and
// iteration are those of the map; changes go through the operations below, so both stay in
// step.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace springlobby {

class LobbyUserBattles
{
public:
    using Map = std::unordered_map<std::string, int>;
    using Members = std::unordered_set<std::string>;

    // What operator[] gives: reads as the battle id, and assigning to it moves the user.
    class Slot
    {
    public:
        Slot& operator=(int Id)
        {
            Owner.Set(Name, Id);
            return *this;
        }
        operator int() const { return Owner.Ids.find(Name)->second; }

    private:
        friend class LobbyUserBattles;
        Slot(LobbyUserBattles& InOwner, const std::string& InName) : Owner(InOwner), Name(InName) {}
        LobbyUserBattles& Owner;
        const std::string& Name;
    };

    LobbyUserBattles() = default;
    LobbyUserBattles& operator=(std::initializer_list<Map::value_type> List)
    {
        Ids = List;
        Reindex();
        return *this;
    }

    Map::const_iterator begin() const { return Ids.begin(); }
    Map::const_iterator end() const { return Ids.end(); }
    Map::const_iterator find(const std::string& User) const { return Ids.find(User); }
    std::size_t count(const std::string& User) const { return Ids.count(User); }
    int at(const std::string& User) const { return Ids.at(User); }
    std::size_t size() const { return Ids.size(); }
    bool empty() const { return Ids.empty(); }

    // As the map's: a user not listed is added in battle 0.
    Slot operator[](const std::string& User)
    {
        if (Ids.find(User) == Ids.end())
            Set(User, 0);
        return Slot(*this, Ids.find(User)->first);
    }
    void Set(const std::string& User, int Id)
    {
        const auto [Entry, bNew] = Ids.try_emplace(User, Id);
        if (!bNew) {
            if (Entry->second == Id)
                return;
            Leave(Entry->first, Entry->second);
            Entry->second = Id;
        }
        ByBattle[Id].insert(User);
    }
    void clear()
    {
        Ids.clear();
        ByBattle.clear();
    }
    // Every entry Matches (user name, battle id) accepts is erased, in iteration order.
    template <typename Predicate> std::size_t EraseIf(Predicate&& Matches)
    {
        std::size_t Erased = 0;
        for (auto It = Ids.begin(); It != Ids.end();) {
            if (Matches(It->first, It->second)) {
                Leave(It->first, It->second);
                It = Ids.erase(It);
                ++Erased;
            } else {
                ++It;
            }
        }
        return Erased;
    }
    // The users in battle Id; null when none is.
    const Members* MembersOf(int Id) const
    {
        const auto Found = ByBattle.find(Id);
        return Found == ByBattle.end() ? nullptr : &Found->second;
    }

private:
    void Leave(const std::string& User, int Id)
    {
        const auto Found = ByBattle.find(Id);
        if (Found == ByBattle.end())
            return;
        Found->second.erase(User);
        if (Found->second.empty())
            ByBattle.erase(Found);
    }
    void Reindex()
    {
        ByBattle.clear();
        for (const auto& [User, Id] : Ids)
            ByBattle[Id].insert(User);
    }

    Map Ids;
    std::unordered_map<int, Members> ByBattle;
};

} // namespace springlobby
