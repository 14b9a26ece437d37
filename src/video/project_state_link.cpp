#include "video/project_state_link.h"

#include <nlohmann/json.hpp>

namespace {

nlohmann::json SerializedBy(const std::function<void(nlohmann::json&)>& Serialize)
{
    nlohmann::json State = nlohmann::json::object();
    Serialize(State);
    return State;
}

} // namespace

void ProjectStateLink::Attach(std::function<void(nlohmann::json&)> Serializer)
{
    Serialize = std::move(Serializer);
    HeldText = Serialize ? SerializedBy(Serialize).dump() : std::string();
}

void ProjectStateLink::Offer()
{
    if (!Linked() || bApplying)
        return;
    const nlohmann::json State = SerializedBy(Serialize);
    std::string Text = State.dump();
    if (Text == HeldText)
        return;
    HeldText = std::move(Text);
    OnChanged(State);
}

void ProjectStateLink::Apply(const std::function<void()>& Apply)
{
    const bool bWasApplying = bApplying;
    bApplying = true;
    Apply();
    bApplying = bWasApplying;
    if (Serialize)
        HeldText = SerializedBy(Serialize).dump();
}
