#pragma once
// ProjectStateLink: a window's hold on an owner that keeps its panel's list (the clips, the
// media bin's assets) in a project of its own, apart from the window state: closing the
// window then loses nothing, and every window session sees the same list. The owner is handed
// the panel's project state once per change; what it applied is not handed back.

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class ProjectStateLink
{
public:
    // The owner's keeping of a new state; empty while no owner keeps one.
    std::function<void(const nlohmann::json& State)> OnChanged;

    // The window's panel, through what writes its project keys into the object it is given;
    // the state it has now counts as held, so a panel left as it was built writes nothing.
    void Attach(std::function<void(nlohmann::json& State)> Serializer);
    // Before the panel goes.
    void Detach() { Serialize = nullptr; }
    bool Linked() const { return OnChanged && Serialize; }
    // Hands the panel's state to the owner when it differs from the one last handed or
    // applied. Costs one serialisation and a text comparison, so it runs on actions, not frames.
    void Offer();
    // Runs Apply (the owner's state going into the panel) without handing anything back, then
    // takes what the panel holds as what the owner holds.
    void Apply(const std::function<void()>& Apply);

private:
    std::function<void(nlohmann::json& State)> Serialize;
    // The last state handed or applied, as dumped.
    std::string HeldText;
    bool bApplying = false;
};
