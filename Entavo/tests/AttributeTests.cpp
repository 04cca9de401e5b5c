/*
 * Checks what an attribute makes of its external type and value class: predicates, width, base
 * type, and the conversion of values read from outside. Most tests walk a table of cases, building
 * each attribute with attributeOfType or with the stored and derived helpers. Later tests write
 * attributes as property lists and read them back, and place them in entities where the result
 * depends on the parents. The last ones cover joins and the free function valueForKey, which
 * converts dictionary entries by the attributes of an entity. LogCapture objects are created
 * before the call whose messages they are to catch.
 */
#include "Entavo/Model/OVAttribute.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/Model/OVDictionaryExtraction.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/TimeZone.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Null for either argument leaves that property nil, which the predicate table uses for an
// attribute without external type.
Ref<OVAttribute> attributeOfType(const char* externalType, const char* valueClassName = "NSString")
{
    auto attribute = make<OVAttribute>();
    attribute->setExternalType(externalType ? text(externalType).get() : nullptr);
    attribute->setValueClassName(valueClassName ? text(valueClassName).get() : nullptr);
    return attribute;
}

// The expected dates are built with a null zone, so they match texts read without a zone of their
// own; a text with a zone needs an expected date with that zone.
Ref<Date> midnight(int year, int month, int day) { return Date::dateWithYear(year, month, day, 0, 0, 0, nullptr); }

} // namespace

TEST(OVAttributeTest, ColumnTypePredicatesFollowTheExternalType)
{
    struct Case {
        const char* externalType;
        bool isString, isInteger, isFloat, isLarge, isBlob;
    };
    // The kinds overlap and have gaps: CLOB is both text and large, BLOB is large but not text,
    // and DOUBLE PRECISION and NUMERIC are none of the five. INTERVAL counts as integer, so the
    // type name is not compared as a whole.
    const Case cases[] = {
        {"VARCHAR", true, false, false, false, false},
        {"NCHAR", true, false, false, false, false},
        {"CLOB", true, false, false, true, false},
        {"BLOB", false, false, false, true, true},
        {"INTEGER", false, true, false, false, false},
        {"INT", false, true, false, false, false},
        {"INTERVAL", false, true, false, false, false},
        {"FLOAT", false, false, true, false, false},
        {"DOUBLE PRECISION", false, false, false, false, false},
        {"NUMERIC", false, false, false, false, false},
        {nullptr, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.externalType ? c.externalType : "nil");
        auto attribute = attributeOfType(c.externalType);
        EXPECT_EQ(attribute->isStringObject(), c.isString);
        EXPECT_EQ(attribute->isIntegerObject(), c.isInteger);
        EXPECT_EQ(attribute->isFloatObject(), c.isFloat);
        EXPECT_EQ(attribute->isLargeObject(), c.isLarge);
        EXPECT_EQ(attribute->isBlobObject(), c.isBlob);
    }
}

TEST(OVAttributeTest, ValueClassPredicates)
{
    // Both conditions are needed: NSData as value class and a column that is not itself a BLOB.
    // With BLOB the attribute is still a data type, but no longer a remote one.
    EXPECT_TRUE(attributeOfType("VARCHAR", "NSData")->isRemoteBlobType());
    EXPECT_FALSE(attributeOfType("BLOB", "NSData")->isRemoteBlobType());
    EXPECT_FALSE(attributeOfType("VARCHAR", "NSString")->isRemoteBlobType());
    EXPECT_TRUE(attributeOfType("BLOB", "NSData")->isDataType());
    EXPECT_TRUE(attributeOfType("DATE", "NSCalendarDate")->isDateType());
    EXPECT_FALSE(attributeOfType("DATE", "NSString")->isDateType());
}

TEST(OVAttributeTest, LargeObjectsHaveNoWidth)
{
    auto blob = attributeOfType("BLOB");
    blob->setWidth(255);
    // The width given is dropped without a complaint, so a caller cannot count on reading back
    // what it set.
    EXPECT_EQ(blob->width(), 0u);

    // This local hides the helper text(), which is why the call further down is written ::text.
    auto text = attributeOfType("VARCHAR");
    text->setWidth(255);
    EXPECT_EQ(text->width(), 255u);

    // The width is decided when it is set, not when the type changes later.
    text->setExternalType(::text("CLOB").get());
    EXPECT_EQ(text->width(), 255u);
}

TEST(OVAttributeTest, DerivedAndConcrete)
{
    struct Case {
        bool hasColumn, cached;
        bool derived, concrete;
    };
    // A missing column or caching makes an attribute derived; a column or caching makes it
    // concrete. Both can hold at once: a cached attribute is derived and concrete whether it has a
    // column or not.
    const Case cases[] = {
        {true, false, false, true},
        {true, true, true, true},
        {false, false, true, false},
        {false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.hasColumn << " cached " << c.cached);
        auto attribute = c.hasColumn ? storedAttribute("total") : derivedAttribute("total");
        attribute->setIsCached(c.cached);
        EXPECT_EQ(attribute->isDerived(), c.derived);
        EXPECT_EQ(attribute->isConcrete(), c.concrete);
    }
}

TEST(OVAttributeTest, BaseTypeIsDerivedFromValueClassAndExternalType)
{
    struct Case {
        const char* valueClassName;
        const char* externalType;
        int baseType;
        const char* logged;
    };
    // The value class decides first, then the external type. For NSNumber, FLOAT gives 11 while
    // DOUBLE PRECISION and NUMERIC give 1, and SMALLINT is not treated like INT: it gives -1 and a
    // message. -1 means no base type was found, and it is not always logged: a calendar date in a
    // VARCHAR column gives it silently.
    const Case cases[] = {
        {"NSString", "CLOB", 5, nullptr},
        {"NSNumber", "FLOAT", 11, nullptr},
        {"NSNumber", "NUMERIC", 1, nullptr},
        {"NSNumber", "DOUBLE PRECISION", 1, nullptr},
        {"NSNumber", "INT", 13, nullptr},
        {"NSNumber", "INTEGER", 13, nullptr},
        {"NSNumber", "SMALLINT", -1, "don't know which one to choose for amount SMALLINT _width 0 _precision 0 _scale 0"},
        {"NSData", "BLOB", 17, nullptr},
        {"NSCalendarDate", "DATE", 2, nullptr},
        {"NSCalendarDate", "TIMESTAMP", 4, nullptr},
        {"NSCalendarDate", "TIME WITH TIME ZONE", 3, nullptr},
        {"NSCalendarDate", "VARCHAR", -1, nullptr},
        {"NSDecimalNumber", "NUMERIC", -1, "We should set a baseType for NSDecimalNumber here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.valueClassName) + " " + c.externalType);
        auto attribute = attributeOfType(c.externalType, c.valueClassName);
        // The name appears in the message expected for SMALLINT, so it has to be set before the
        // base type is asked for.
        attribute->setName(text("amount").get());
        LogCapture log;
        EXPECT_EQ(attribute->baseType(), c.baseType);
        if (c.logged)
            EXPECT_TRUE(log.contains(c.logged));
        else
            EXPECT_TRUE(log.lines.empty());
    }
}

TEST(OVAttributeTest, TypingFromABaseTypeAppliesTheTypeInformation)
{
    auto attribute = make<OVAttribute>();
    // The remark is there before the type is applied, to show that the alignment from the type
    // information is merged into the user info and does not replace it.
    attribute->setUserInfo(Dictionary::withEntries({{"remark"_s, "kept"_s}}));
    attribute->setTypeInfoForType(*text("Money"));

    EXPECT_TRUE(attribute->type()->isEqual(text("Money").get()));
    EXPECT_EQ(attribute->baseType(), 1);
    EXPECT_TRUE(attribute->externalType()->isEqual(text("NUMERIC").get()));
    EXPECT_TRUE(attribute->valueClassName()->isEqual(text("NSDecimalNumber").get()));
    EXPECT_EQ(attribute->scale(), 2);
    ASSERT_TRUE(attribute->userInfo());
    EXPECT_TRUE(attribute->userInfo()->objectForKey("alignment"));
    EXPECT_TRUE(attribute->userInfo()->objectForKey("remark")->isEqual(text("kept").get()));

    // The key type: an integer column of numbers.
    auto key = make<OVAttribute>();
    key->setTypeInfoForType(*text("Integer"));
    // The expected index is looked up by name, so this check holds even if the list of base types
    // is reordered.
    EXPECT_EQ(key->baseType(), TXBaseTypes::indexOfBaseType(*text("Integer")));
    EXPECT_TRUE(key->isIntegerObject());
    EXPECT_TRUE(key->valueClassName()->isEqual(text("NSNumber").get()));
}

TEST(OVAttributeTest, BaseTypeIndexesFollowTheListOfNames)
{
    const std::pair<int, const char*> indexes[] = {{TXBaseTypes::LongType, "Long"}, {TXBaseTypes::MoneyType, "Money"},
        {TXBaseTypes::DateTimeType, "DateTime"}, {TXBaseTypes::TextType, "Text"}, {TXBaseTypes::IntegerType, "Integer"},
        {TXBaseTypes::DataType, "Data"}, {TXBaseTypes::BlobType, "Blob"}, {TXBaseTypes::ByteType, "Byte"}};
    for (const auto& [index, name] : indexes)
        EXPECT_EQ(TXBaseTypes::indexOfBaseType(*text(name)), index) << name;
    // ByteType has to be the last index: a name added behind it, or one missing from the list,
    // breaks this count even if the pairs above still agree.
    EXPECT_EQ(TXBaseTypes::baseTypeNames().count(), static_cast<size_t>(TXBaseTypes::ByteType) + 1);
}

TEST(OVAttributeTest, TypeInformationReplacesExternalTypeAndValueClassEvenWhenAbsent)
{
    auto attribute = attributeOfType("VARCHAR", "NSString");
    attribute->setWidth(80);
    // The dictionary names only a width, and the external type and value class set before are
    // cleared, not kept. The width comes as text and is read as the number 12.
    attribute->setTypeInfo(Dictionary::withEntries({{"width"_s, "12"_s}}).get());
    EXPECT_FALSE(attribute->externalType());
    EXPECT_FALSE(attribute->valueClassName());
    EXPECT_EQ(attribute->width(), 12u);
    EXPECT_FALSE(attribute->userInfo());

    // A large object gets no width from the type information either.
    attribute->setTypeInfo(Dictionary::withEntries({{"externalType"_s, "BLOB"_s}, {"width"_s, "12"_s}}).get());
    // The width is judged when it is set, so the external type of the dictionary has to be applied
    // before its width; in the other order 12 would remain.
    EXPECT_EQ(attribute->width(), 0u);

    auto unknown = attributeOfType("VARCHAR");
    // An unknown type name does not leave the attribute as it was: the VARCHAR is gone, and no
    // base type can be derived any more.
    unknown->setTypeInfoForType(*text("NoSuchType"));
    EXPECT_FALSE(unknown->externalType());
    EXPECT_EQ(unknown->baseType(), -1);
}

TEST(OVAttributeTest, ValueCorrection)
{
    const Ref<Object> decimal = DecimalNumber::decimalNumberWithString(*text("7.25"));
    struct Case {
        const char* label;
        int baseType;
        const char* valueClassName;
        const char* externalType;
        Ref<Object> value;
        Ref<Object> expected;
        const Class* expectedClass;
    };
    // Texts are converted by the base type given: "12abc" yields the leading 12, a day without
    // time becomes midnight, and a text that is no date is returned unchanged instead of nil. The
    // rows with -1 are steered by value class and column type. There 0.0000004 becomes a plain
    // number 0 instead of a decimal, and a DATE column cuts 17:45 off the date.
    const Case cases[] = {
        {"Long from digits and letters", 0, "NSNumber", "INTEGER", "12abc"_s, Number::numberWithLongLong(12), &Number::staticClass()},
        {"Byte", 18, "NSNumber", "INTEGER", "-7"_s, Number::numberWithInt(-7), &Number::staticClass()},
        {"Money from digits and letters", 1, "NSNumber", "NUMERIC", "12abc"_s, Number::numberWithDouble(12.0), &Number::staticClass()},
        {"Money as decimal", 1, "NSDecimalNumber", "NUMERIC", "3.5"_s, DecimalNumber::decimalNumberWithString(*text("3.5")), &DecimalNumber::staticClass()},
        {"DateTime from a day", 4, "NSCalendarDate", "TIMESTAMP", "2024-03-05"_s, midnight(2024, 3, 5), &Date::staticClass()},
        {"Date with zone", 2, "NSCalendarDate", "TIMESTAMP", "2024-03-05 10:11:12 +0100"_s, Date::dateWithYear(2024, 3, 5, 10, 11, 12, TimeZone::timeZoneForSecondsFromGMT(3600).get()), &Date::staticClass()},
        {"Time stays text", 3, "NSCalendarDate", "TIME WITH TIME ZONE", "2024-03-05"_s, "2024-03-05"_s, &String::staticClass()},
        {"unreadable date stays text", 4, "NSCalendarDate", "TIMESTAMP", "soon"_s, "soon"_s, &String::staticClass()},
        {"text for a text attribute", 5, "NSString", "VARCHAR", "42"_s, "42"_s, &String::staticClass()},
        {"tiny number for a decimal", -1, "NSDecimalNumber", "NUMERIC", Number::numberWithDouble(0.0000004), Number::numberWithFloat(0), &Number::staticClass()},
        {"number for a decimal", -1, "NSDecimalNumber", "NUMERIC", Number::numberWithDouble(3.5), DecimalNumber::decimalNumberWithString(*text("3.5")), &DecimalNumber::staticClass()},
        {"date-time in a DATE column", -1, "NSCalendarDate", "DATE", Date::dateWithYear(2024, 3, 5, 17, 45, 0, nullptr), midnight(2024, 3, 5), &Date::staticClass()},
        {"nil", 0, "NSNumber", "INTEGER", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto attribute = attributeOfType(c.externalType, c.valueClassName);
        attribute->setBaseType(c.baseType);
        LogCapture log;
        auto corrected = attribute->correctedValue(c.value.get());
        EXPECT_TRUE(isEqual(corrected, c.expected)) << (corrected ? corrected->description()->utf8() : "nil");
        if (c.expectedClass) {
            // Equal values can be of different number classes, so the class is checked apart: 3.5
            // has to arrive as a DecimalNumber, while the tiny value has to be a plain Number. The
            // nil case has no class to check.
            EXPECT_TRUE(corrected && corrected->isMemberOf(*c.expectedClass)) << (corrected ? corrected->className() : "nil");
        }
    }

    // The zone of the text counts.
    auto withZone = attributeOfType("TIMESTAMP", "NSCalendarDate");
    withZone->setBaseType(4);
    LogCapture log;
    auto zoned = as<Date>(withZone->correctedValue("2024-03-05 10:11:12 +0100"_s.get()));
    ASSERT_TRUE(zoned);
    // 10:11:12 at +0100 is 09:11:12 in GMT. The day begins at 1709596800, and 33072 seconds later
    // gives the expected value.
    EXPECT_EQ(zoned->timeIntervalSince1970(), 1709629872.0);

    // A decimal number is answered as it is.
    auto attribute = attributeOfType("NUMERIC", "NSDecimalNumber");
    EXPECT_EQ(attribute->correctedValue(decimal.get()), decimal);
}

TEST(OVAttributeTest, PropertyListWritesOnlyWhatIsSet)
{
    auto amount = attributeOfType("INTEGER", "NSNumber");
    amount->setName(text("amount").get());
    amount->setColumnName(text("AMOUNT").get());
    amount->setWidth(10);
    amount->setAllowsNull(false);
    amount->setIsCached(true);
    // The base type is written although it was never set, as it is derived from INTEGER and
    // NSNumber. The width of 10 is left out here, whereas the VARCHAR attribute below has its
    // width written, as text and not as a number. Flags that are set appear as "Y"; those not set
    // have no entry at all.
    auto list = amount->propertyList();
    EXPECT_FALSE(list->objectForKey("width"));
    EXPECT_FALSE(list->objectForKey("isForeignKey"));
    EXPECT_FALSE(list->objectForKey("isNumberOfAttribute"));
    EXPECT_FALSE(list->objectForKey("allowsNull"));
    EXPECT_FALSE(list->objectForKey("isCached"));
    EXPECT_FALSE(list->objectForKey("userInfo"));
    EXPECT_TRUE(list->objectForKey("baseType")->isEqual(Number::numberWithInt(13).get()));

    auto title = attributeOfType("VARCHAR", "NSString");
    title->setName(text("title").get());
    title->setWidth(255);
    title->setIsForeignKey(true);
    title->setIsNumberOfAttribute(true);
    list = title->propertyList();
    EXPECT_TRUE(list->objectForKey("width")->isEqual(text("255").get()));
    EXPECT_TRUE(list->objectForKey("isForeignKey")->isEqual(text("Y").get()));
    EXPECT_TRUE(list->objectForKey("isNumberOfAttribute")->isEqual(text("Y").get()));
    EXPECT_FALSE(list->objectForKey("columnName"));

    LogCapture log;
    auto unknown = attributeOfType("NUMERIC", "NSDecimalNumber");
    // A base type of -1 is not written, so a reader finds no entry instead of an invalid index.
    EXPECT_FALSE(unknown->propertyList()->objectForKey("baseType"));
}

TEST(OVAttributeTest, ReadingAnAttributeEntry)
{
    auto entry = [](std::initializer_list<Dictionary::Entry> entries) { return Dictionary::withEntries(entries); };
    // Numbers may come as text, like the width, or as number objects, like the base type. The
    // stated base type 6 is taken over as it is.
    auto base = entry({{"name"_s, "title"_s}, {"columnName"_s, "TITLE"_s}, {"externalType"_s, "VARCHAR"_s},
        {"valueClassName"_s, "NSString"_s}, {"width"_s, "80"_s}, {"isForeignKey"_s, "Y"_s}, {"baseType"_s, Number::numberWithInt(6)},
        {"allowsNull"_s, "N"_s}});
    auto attribute = OVAttribute::attributeWithPropertyList(*base);
    ASSERT_TRUE(attribute);
    EXPECT_TRUE(attribute->name()->isEqual(text("title").get()));
    EXPECT_EQ(attribute->width(), 80u);
    EXPECT_TRUE(attribute->isForeignKey());
    EXPECT_FALSE(attribute->isNumberOfAttribute());
    EXPECT_FALSE(attribute->allowsNull());
    EXPECT_EQ(attribute->baseType(), 6);

    // Written and read again, the entry is the same.
    EXPECT_TRUE(OVAttribute::attributeWithPropertyList(*attribute->propertyList())->propertyList()->isEqual(attribute->propertyList().get()));

    struct Case {
        const char* allowsNull;
        bool expected;
    };
    // Only the exact text "N" forbids null. "NO" and a small "n" are not recognised and leave null
    // allowed.
    for (const Case& c : {Case {"N", false}, Case {"NO", true}, Case {"n", true}, Case {"Y", true}}) {
        SCOPED_TRACE(c.allowsNull);
        auto read = OVAttribute::attributeWithPropertyList(*entry({{"name"_s, "a"_s}, {"columnName"_s, "A"_s}, {"allowsNull"_s, text(c.allowsNull)}}));
        EXPECT_EQ(read->allowsNull(), c.expected);
        EXPECT_EQ(read->width(), 0u);
    }
    // An entry without a column name gives no attribute, and an empty column name counts as none,
    // so a caller has to check for nil.
    EXPECT_FALSE(OVAttribute::attributeWithPropertyList(*entry({{"name"_s, "total"_s}})));
    EXPECT_FALSE(OVAttribute::attributeWithPropertyList(*entry({{"name"_s, "total"_s}, {"columnName"_s, ""_s}})));
}

TEST(OVAttributeTest, RootAttributeIsTheHighestDeclaration)
{
    // B lies between A and C and declares no title, so the search for the root must not stop at
    // the first parent lacking the attribute. count has no declaration above C and is its own
    // root.
    auto a = entityNamed("A");
    auto b = entityNamed("B", a.get());
    auto c = entityNamed("C", b.get());
    auto titleOfA = storedAttribute("title", "VARCHAR", "NSString");
    auto titleOfC = storedAttribute("title", "VARCHAR", "NSString");
    auto countOfC = storedAttribute("count");
    a->addAttribute(titleOfA.get());
    c->addAttribute(titleOfC.get());
    c->addAttribute(countOfC.get());
    EXPECT_EQ(titleOfC->rootAttribute(), titleOfA.get());
    EXPECT_EQ(countOfC->rootAttribute(), countOfC.get());
    // An attribute that belongs to no entity is its own root as well, so the result can be used
    // without a check for nil.
    EXPECT_EQ(derivedAttribute("loose")->rootAttribute()->name()->utf8(), "loose");
}

TEST(OVAttributeTest, SnapshotTypeLeavesOutLargeDerivedAndBlackListedAttributes)
{
    auto parent = entityNamed("Document");
    auto child = entityNamed("Invoice", parent.get());
    // The name is black-listed on the parent while the attribute is added to the child, so the
    // list has to apply to the entities below as well.
    parent->addOptimisticLockingBlackListAttribute(*text("printed"));
    struct Case {
        Ref<OVAttribute> attribute;
        bool expected;
    };
    // Being derived does not exclude an attribute as such: the cached total is part of the
    // snapshot, the uncached one is not. The CLOB is left out for its size class although it is an
    // ordinary stored column.
    const Case cases[] = {
        {storedAttribute("amount"), true},
        {storedAttribute("body", "CLOB", "NSString"), false},
        {derivedAttribute("total"), false},
        {derivedAttribute("cachedTotal", true), true},
        {storedAttribute("printed"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute->name()->utf8());
        // The attribute joins the entity before it is asked, because the black list is reached
        // through the entity.
        child->addAttribute(c.attribute.get());
        EXPECT_EQ(c.attribute->isSnapshotType(), c.expected);
    }
}

TEST(OVJoinTest, NeedsBothAttributes)
{
    auto source = storedAttribute("customerId");
    auto destination = storedAttribute("id");
    EXPECT_FALSE(OVJoin::joinWithSourceAttribute(source.get(), nullptr));
    EXPECT_FALSE(OVJoin::joinWithSourceAttribute(nullptr, destination.get()));

    auto join = OVJoin::joinWithSourceAttribute(source.get(), destination.get());
    ASSERT_TRUE(join);
    EXPECT_TRUE(join->propertyList()->isEqual(
        Dictionary::withEntries({{"sourceAttribute"_s, "customerId"_s}, {"destinationAttribute"_s, "id"_s}}).get()));

    // An attribute without a name still makes a join, but the property list then has no entry for
    // that side.
    auto unnamed = OVJoin::joinWithSourceAttribute(make<OVAttribute>().get(), destination.get());
    EXPECT_TRUE(unnamed->propertyList()->isEqual(Dictionary::withEntries({{"destinationAttribute"_s, "id"_s}}).get()));
}

TEST(OVDictionaryExtractionTest, EntriesAreConvertedByTheAttributeType)
{
    auto parent = entityNamed("Record");
    auto entity = entityNamed("Note", parent.get());
    // count is declared on the parent only, so converting it for a Note needs the inherited
    // attributes too.
    parent->addAttribute(storedAttribute("count", "INTEGER", "NSNumber").get());
    entity->addAttribute(storedAttribute("weight", "DOUBLE PRECISION", "NSNumber").get());
    entity->addAttribute(storedAttribute("picture", "BLOB", "NSData").get());
    entity->addAttribute(storedAttribute("title", "VARCHAR", "NSString").get());
    entity->addAttribute(storedAttribute("price", "NUMERIC", "NSDecimalNumber").get());
    auto day = storedAttribute("day", "DATE", "NSCalendarDate");
    // The format in the user info governs how this attribute's text is read: "05.03.2024" becomes
    // 5 March 2024. stamp has no format and takes its text year first.
    day->setUserInfo(Dictionary::withEntries({{"format"_s, "%d.%m.%Y"_s}}));
    entity->addAttribute(day.get());
    entity->addAttribute(storedAttribute("stamp", "TIMESTAMP", "NSCalendarDate").get());
    auto existingDate = midnight(2020, 1, 2);

    auto record = Dictionary::withEntries({
        {"count"_s, "42"_s},
        {"weight"_s, "1,5"_s},
        {"picture"_s, "aGVsbG8="_s},
        {"title"_s, "12"_s},
        {"price"_s, "3.50"_s},
        {"day"_s, "05.03.2024"_s},
        {"stamp"_s, "2024-03-05 10:11:12"_s},
        {"unknown"_s, "7"_s},
        {"existing"_s, existingDate},
    });
    entity->addAttribute(storedAttribute("existing", "DATE", "NSCalendarDate").get());
    struct Case {
        const char* key;
        Ref<Object> expected;
    };
    // A decimal comma is accepted, so "1,5" becomes 1.5, but the text for a decimal number
    // attribute stays the text "3.50". A key unknown to the entity gives its value unchanged, a
    // value that is already a date is passed through, and a key missing from the record gives nil.
    const Case cases[] = {
        {"count", Number::numberWithInt(42)},
        {"weight", Number::numberWithDouble(1.5)},
        {"picture", Data::withString("hello")},
        {"title", "12"_s},
        {"price", "3.50"_s},
        {"day", midnight(2024, 3, 5)},
        {"stamp", Date::dateWithYear(2024, 3, 5, 10, 11, 12, nullptr)},
        {"unknown", "7"_s},
        {"existing", existingDate},
        {"missing", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto value = valueForKey(*record, *text(c.key), *entity);
        EXPECT_TRUE(isEqual(value, c.expected)) << (value ? value->description()->utf8() : "nil");
    }

    LogCapture log;
    auto unreadable = Dictionary::withEntries({{"stamp"_s, "tomorrow"_s}});
    // Unlike correctedValue, which hands an unreadable date text back, this function answers nil
    // and logs the key and the text.
    EXPECT_FALSE(valueForKey(*unreadable, *text("stamp"), *entity));
    EXPECT_TRUE(log.contains("key: stamp value: tomorrow date (null)"));
}
