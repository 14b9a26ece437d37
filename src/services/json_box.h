#pragma once
// A JSON value held by pointer, so that a struct in a header can carry one with only
// json_fwd.hpp. Copies are deep. An empty box (default or moved from) reads as null and
// makes its value on first write.

#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace tarvik_io
{
class JsonBox
{
public:
    JsonBox() noexcept;
    explicit JsonBox(const nlohmann::json& Value);
    explicit JsonBox(nlohmann::json&& Value);
    JsonBox(const JsonBox& Other);
    JsonBox(JsonBox&& Other) noexcept;
    JsonBox& operator=(const JsonBox& Other);
    JsonBox& operator=(JsonBox&& Other) noexcept;
    ~JsonBox();

    nlohmann::json& operator*();
    const nlohmann::json& operator*() const;
    nlohmann::json* operator->() { return &**this; }
    const nlohmann::json* operator->() const { return &**this; }

private:
    std::unique_ptr<nlohmann::json> pValue;
};
} // namespace tarvik_io
