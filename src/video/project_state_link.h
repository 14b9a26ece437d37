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

    // The window's panel, through what writes its project keys into the object it is given
    // and what applies them; the state it has now counts as held, so a panel left as it was
    // built writes nothing.
    void Attach(std::function<void(nlohmann::json& State)> Serializer,
                std::function<void(const nlohmann::json& State)> Applier);
    // Before the panel goes.
    void Detach();
    bool Linked() const { return OnChanged && Serializer; }

    // The panel's project keys as an object; an empty one while detached.
    nlohmann::json State() const;
    // The owner's state into the panel, not handed back, and held as the owner's.
    void Apply(const nlohmann::json& Given);
    // Hands the panel's state to the owner when it differs from the one last handed or
    // applied. Costs one serialisation and a text comparison, so it runs on actions, not frames.
    void Offer();
    // The panel's state was handed since it was attached, or differs now from the one last
    // handed or applied: a person changed it in this run, so an owner's save may write it.
    bool Touched() const;

private:
    std::function<void(nlohmann::json& State)> Serializer;
    std::function<void(const nlohmann::json& State)> Applier;
    // The last state handed or applied, as dumped.
    std::string HeldText;
    bool bApplying = false;
    bool bHanded = false;
};
