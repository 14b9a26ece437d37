/*
 * Checks that a JsonBox acts as a plain value around one JSON document: null while empty, copied
 * deeply, null again once moved from.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/json_box.h"

using tarvik_io::JsonBox;

TEST(JsonBox, EmptyReadsNullAndMakesItsValueOnWrite)
{
    const JsonBox Empty;
    EXPECT_TRUE(Empty->is_null());
    JsonBox Box;
    (*Box)["key"] = 1;
    EXPECT_EQ(Box->at("key"), 1);
}

TEST(JsonBox, CopiesAreDeepAndMovesLeaveNull)
{
    // A string paired with a list makes an object, {"a": [1, 2]}, not nested arrays.
    JsonBox Original(nlohmann::json{{"a", {1, 2}}});
    JsonBox Copy = Original;
    (*Copy)["a"].push_back(3);
    EXPECT_EQ(Original->at("a").size(), 2u) << "a copy must not share the value";

    JsonBox Assigned;
    Assigned = Copy;
    EXPECT_EQ(*Assigned, *Copy);
    Assigned = JsonBox();
    EXPECT_TRUE(Assigned->is_null()) << "assigning an empty box clears the value";

    JsonBox Moved = std::move(Copy);
    EXPECT_EQ(Moved->at("a").size(), 3u);
    // Copy is not const, so as_const is what keeps this check on the read-only access, as with
    // Empty above.
    EXPECT_TRUE(std::as_const(Copy)->is_null());

    // A vector of boxes grows by moving, and every value survives it.
    std::vector<JsonBox> Many;
    for (int i = 0; i < 50; ++i)
        Many.emplace_back(nlohmann::json(i));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(*Many[size_t(i)], i);
}
