#include "Platform/Core/Values/AttributedString.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

TEST(AttributedString, OneRunCoversTheWholeText)
{
    auto bold = Dictionary::withEntries({{"font"_s, "Helvetica-Bold"_s}});
    auto text = make<AttributedString>("Summe"_s, bold.get());
    EXPECT_EQ(text->length(), 5u);
    Range run {9, 9};
    EXPECT_TRUE(text->attributesAtIndex(4, &run)->isEqual(bold.get()));
    EXPECT_EQ(run, (Range {0, 5}));
    EXPECT_THROW(text->attributesAtIndex(5, &run), RangeException);
    EXPECT_EQ(text->description()->utf8(), "Summe{\n    font = Helvetica-Bold;\n}");
    EXPECT_EQ(as<Number>(text->valueForKey(*"length"_s))->intValue(), 5);

    auto empty = make<AttributedString>(""_s, bold.get());
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_THROW(empty->attributesAtIndex(0, nullptr), RangeException);
    EXPECT_THROW(make<AttributedString>(nullptr, bold.get()), InvalidArgumentException);
}

TEST(AttributedString, IsEqualForTheSameTextAndAttributes)
{
    auto bold = Dictionary::withEntries({{"font"_s, "Helvetica-Bold"_s}});
    auto text = make<AttributedString>("Summe"_s, bold.get());
    EXPECT_TRUE(text->isEqual(make<AttributedString>("Summe"_s, Dictionary::withEntries({{"font"_s, "Helvetica-Bold"_s}}).get()).get()));
    EXPECT_EQ(text->hash(), make<AttributedString>("Summe"_s, nullptr)->hash());
    EXPECT_FALSE(text->isEqual(make<AttributedString>("Summe"_s, nullptr).get()));
    EXPECT_FALSE(text->isEqual(make<AttributedString>("Summen"_s, bold.get()).get()));
    EXPECT_FALSE(text->isEqual("Summe"_s.get()));
}
