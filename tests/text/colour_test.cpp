// GLColor: the default, the stored components and independent copies.
#include <gtest/gtest.h>

#include "text/glcolor.h"

namespace {

TEST(colour, DefaultIsOpaqueGreen)
{
    const GLColor Colour;
    EXPECT_EQ(Colour.R, 0.0f);
    EXPECT_EQ(Colour.G, 0.75f);
    EXPECT_EQ(Colour.B, 0.0f);
    EXPECT_EQ(Colour.Alpha, 1.0f);
}

TEST(colour, ComponentsAreStoredUnclamped)
{
    const GLColor Colour(1.5f, -0.25f, 0.5f, 0.0f);
    EXPECT_EQ(Colour.R, 1.5f);
    EXPECT_EQ(Colour.G, -0.25f);
    EXPECT_EQ(Colour.B, 0.5f);
    EXPECT_EQ(Colour.Alpha, 0.0f);
}

TEST(colour, CopiesAreIndependent)
{
    GLColor Source(0.1f, 0.2f, 0.3f, 0.4f);
    GLColor Copy = Source;
    Source.R = 0.9f;
    Source.Alpha = 1.0f;
    EXPECT_EQ(Copy.R, 0.1f);
    EXPECT_EQ(Copy.G, 0.2f);
    EXPECT_EQ(Copy.B, 0.3f);
    EXPECT_EQ(Copy.Alpha, 0.4f);
    GLColor Assigned;
    Assigned = Copy;
    Copy.G = 0.0f;
    EXPECT_EQ(Assigned.G, 0.2f);
    // Polymorphic: deleting through the type is safe for derived colour objects.
    EXPECT_TRUE(std::has_virtual_destructor_v<GLColor>);
}

} // namespace
