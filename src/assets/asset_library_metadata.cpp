// Metadata merged from JSON objects (sidecars and pack manifests). A member of another type
// than expected counts as absent, so no document can make a merge fail.
#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"

namespace tarvik::asset_library {
namespace {

using nlohmann::json;

// The string elements of an array member, in order; anything else gives an empty list.
std::vector<std::string> JsonStrings(const json& Object, const char* Key)
{
    std::vector<std::string> Values;
    const auto It = Object.find(Key);
    if (It == Object.end() || !It->is_array())
        return Values;
    for (const json& Element : *It)
        if (Element.is_string())
            Values.push_back(Element.get<std::string>());
    return Values;
}

// The snake-case member replaces the field whenever it is a string; the camel-case spelling
// only fills a field that is still empty after that.
void ApplyTwoSpellings(const json& Object, const char* Snake, const char* Camel, std::string& Field)
{
    Field = JsonString(Object, Snake, Field);
    if (Field.empty())
        Field = JsonString(Object, Camel, Field);
}

} // namespace

std::string JsonString(const json& Object, const char* Key, const std::string& Fallback)
{
    if (!Object.is_object())
        return Fallback;
    const auto It = Object.find(Key);
    return It != Object.end() && It->is_string() ? It->get<std::string>() : Fallback;
}

void ApplyMetadata(const json& Object, AssetMetadata& Metadata)
{
    if (!Object.is_object())
        return;
    Metadata.name = JsonString(Object, "name", Metadata.name);
    Metadata.category = JsonString(Object, "category", Metadata.category);
    Metadata.creator = JsonString(Object, "creator", Metadata.creator);
    Metadata.source = JsonString(Object, "source", Metadata.source);
    ApplyTwoSpellings(Object, "source_url", "sourceUrl", Metadata.sourceUrl);
    Metadata.license = JsonString(Object, "license", Metadata.license);
    ApplyTwoSpellings(Object, "download_date", "downloadDate", Metadata.downloadDate);
    Metadata.notes = JsonString(Object, "notes", Metadata.notes);
    std::vector<std::string> Tags = JsonStrings(Object, "tags");
    if (!Tags.empty())
        Metadata.tags = std::move(Tags);
}

} // namespace tarvik::asset_library
