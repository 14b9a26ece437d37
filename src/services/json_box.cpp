/*
 * Holds the members that create, copy or destroy the JSON value, because the unique_ptr needs
 * nlohmann::json to be a complete type there.
 */
#include "services/json_box.h"

#include <nlohmann/json.hpp>

namespace tarvik_io
{
namespace
{
const nlohmann::json& NullJson()
{
    // Static, so the reference that the const operator* returns for an empty box outlives the
    // call.
    static const nlohmann::json Null;
    return Null;
}
} // namespace

JsonBox::JsonBox() noexcept = default;
JsonBox::JsonBox(const nlohmann::json& Value) : pValue(std::make_unique<nlohmann::json>(Value)) {}
JsonBox::JsonBox(nlohmann::json&& Value) : pValue(std::make_unique<nlohmann::json>(std::move(Value))) {}
JsonBox::JsonBox(const JsonBox& Other)
    : pValue(Other.pValue ? std::make_unique<nlohmann::json>(*Other.pValue) : nullptr)
{
}
JsonBox::JsonBox(JsonBox&& Other) noexcept = default;
JsonBox::~JsonBox() = default;

// Assigns through operator* on both sides: an empty target allocates first, and an empty Other
// leaves it holding an allocated null.
JsonBox& JsonBox::operator=(const JsonBox& Other)
{
    if (this != &Other)
        **this = *Other;
    return *this;
}

JsonBox& JsonBox::operator=(JsonBox&& Other) noexcept = default;

nlohmann::json& JsonBox::operator*()
{
    if (!pValue)
        pValue = std::make_unique<nlohmann::json>();
    return *pValue;
}

const nlohmann::json& JsonBox::operator*() const
{
    return pValue ? *pValue : NullJson();
}
} // namespace tarvik_io
