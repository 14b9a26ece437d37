#include "video/project_state_link.h"

#include <nlohmann/json.hpp>

void ProjectStateLink::Attach(std::function<void(nlohmann::json&)> NewSerializer,
                              std::function<void(const nlohmann::json&)> NewApplier)
{
    Serializer = std::move(NewSerializer);
    Applier = std::move(NewApplier);
    HeldText = Held();
}

void ProjectStateLink::Detach()
{
    Serializer = nullptr;
    Applier = nullptr;
}

void ProjectStateLink::Serialize(nlohmann::json& State) const
{
    if (!State.is_object())
        State = nlohmann::json::object();
    if (Serializer)
        Serializer(State);
}

std::string ProjectStateLink::Held() const
{
    nlohmann::json State = nlohmann::json::object();
    Serialize(State);
    return State.dump();
}

void ProjectStateLink::Apply(const nlohmann::json& State)
{
    if (!Applier)
        return;
    const bool bWasApplying = bApplying;
    bApplying = true;
    Applier(State);
    bApplying = bWasApplying;
    HeldText = Held();
}

void ProjectStateLink::Offer()
{
    if (!Linked() || bApplying)
        return;
    nlohmann::json State = nlohmann::json::object();
    Serialize(State);
    std::string Text = State.dump();
    if (Text == HeldText)
        return;
    HeldText = std::move(Text);
    OnChanged(State);
}
