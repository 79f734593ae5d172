/*
 * Checks that KxColorValue3D packs its four channels into one integer with rounding and clamping,
 * and unpacks them back. Also checks that NerqVariant tracks which kind of value it holds.
 */
#include <base/KxColorValue3D.h>
#include <base/NerqVariant.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(KxColorValue3DTest, PacksRoundedClampedBytes)
{
    struct Case {
        KxColorValue3D color;
        unsigned int packed;
    };
    // The expected words put red in the lowest byte and alpha in the highest: red 1.0 with alpha
    // 1.0 gives 0xFF0000FF.
    const Case cases[] = {
        {{1.0, 0.0, 0.0, 1.0}, 0xFF0000FFu},
        {{0.0, 0.0, 1.0, 0.5}, 0x80FF0000u},          // 127.5 rounds up
        {{0.2, 0.4, 0.6, 0.8}, NERQRGBA(51, 102, 153, 204)},
        {{-0.5, 2.0, NAN, 1.0}, NERQRGBA(0, 255, 0, 255)},
    };
    // Below 0 clamps to 0 and above 1 clamps to 255, while NaN is expected to give 0.
    for (const Case& c : cases)
        EXPECT_EQ(c.color.GetValue(), c.packed) << std::hex << c.packed;

    KxColorValue3D color;
    color.SetValue(NERQRGBA(255, 51, 0, 102));
    // Unpacking divides by 255: 51 gives 0.2 and 102 gives 0.4, and repacking returns the same
    // word.
    EXPECT_DOUBLE_EQ(color.r, 1.0);
    EXPECT_DOUBLE_EQ(color.g, 0.2);
    EXPECT_DOUBLE_EQ(color.b, 0.0);
    EXPECT_DOUBLE_EQ(color.a, 0.4);
    EXPECT_EQ(color.GetValue(), NERQRGBA(255, 51, 0, 102));
}

TEST(NerqVariantTest, HoldsANameOrAnInteger)
{
    NerqVariant variant;
    EXPECT_EQ(variant.GetType(), NerqVariant::Null);
    variant.Set(NerqUnicodeString(u"影像"));
    EXPECT_EQ(variant.GetType(), NerqVariant::String);
    EXPECT_EQ(variant.GetString(), NerqUnicodeString(u"影像"));
    variant.Set(3);
    EXPECT_EQ(variant.GetType(), NerqVariant::Integer);
    EXPECT_EQ(variant.GetInteger(), 3);
    EXPECT_TRUE(variant.GetString().IsEmpty()) << "setting an integer drops the name";
    EXPECT_EQ(variant, NerqVariant(3));
    // The type takes part in equality, so integer 0 and an empty string differ.
    EXPECT_NE(NerqVariant(0), NerqVariant(NerqUnicodeString()));
}

} // namespace
