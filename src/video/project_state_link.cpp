/*
 * Finds changes by comparing the panel's dumped state with HeldText, which Attach, Apply and Offer
 * renew.
 */
#include "video/project_state_link.h"

#include <nlohmann/json.hpp>

void ProjectStateLink::Attach(std::function<void(nlohmann::json&)> NewSerializer,
                              std::function<void(const nlohmann::json&)> NewApplier)
{
    Serializer = std::move(NewSerializer);
    Applier = std::move(NewApplier);
    HeldText = State().dump();
    bHanded = false;
}

void ProjectStateLink::Detach()
{
    Serializer = nullptr;
    Applier = nullptr;
}

nlohmann::json ProjectStateLink::State() const
{
    nlohmann::json Out = nlohmann::json::object();
    if (Serializer)
        Serializer(Out);
    return Out;
}

void ProjectStateLink::Apply(const nlohmann::json& Given)
{
    if (!Applier)
        return;
    // The earlier value is put back afterwards, so a nested Apply does not reopen Offer for the
    // outer one.
    const bool bWasApplying = bApplying;
    bApplying = true;
    Applier(Given);
    bApplying = bWasApplying;
    // Dumped from the panel, not from Given: whatever the panel made of it counts as held.
    HeldText = State().dump();
}

void ProjectStateLink::Offer()
{
    if (!Linked() || bApplying)
        return;
    const nlohmann::json Now = State();
    std::string Text = Now.dump();
    if (Text == HeldText)
        return;
    // Held before the call, so an Offer from inside OnChanged finds equal text.
    HeldText = std::move(Text);
    bHanded = true;
    OnChanged(Now);
}

bool ProjectStateLink::Touched() const
{
    return bHanded || (Serializer && State().dump() != HeldText);
}
