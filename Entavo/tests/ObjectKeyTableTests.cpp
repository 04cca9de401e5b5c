// Keys of every kind read from enterprise objects: the same answers for a key named in code
// (interned) and for the same text arriving as a plain string, on a first and a repeated read,
// on objects of entities that place the same attribute differently, and after the model changes.

#include "Entavo/tests/ObjectTestSupport.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string answerOf(const Ref<Object>& value)
{
    if (!value)
        return "(nil)";
    if (auto* object = as<OVObject>(value.get()))
        return "object " + descriptionOf(object->valueForKey(*text("name")).get())->utf8();
    return descriptionOf(value.get())->utf8();
}

std::string describeStored(OVObject& object, const char* key)
{
    Object* value = object.rawValueDic().objectForKey(*text(key));
    return value ? descriptionOf(value)->utf8() : "(nil)";
}

class KeyTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedTranslations = SRInfoCenter::infoCenter().languageDic();
        SRInfoCenter::infoCenter().setLanguageDic(Dictionary::withEntries({{text("Miller"), text("Müller")}, {text("R-7"), text("Rechnung 7")}}).get());
        ASSERT_TRUE(fixture.invoiceLogic);
        fixture.invoiceLogic->derivedValues["total"] = Number::numberWithInt(42);
        customer = fixture.insert("Test_Customer", {{"name", text("Miller")}, {"privileges", Number::numberWithInt(3)}});
        invoice = fixture.insert("Test_Invoice",
            {{"number", text("R-7")}, {"amount", DecimalNumber::decimalNumberWithString(*text("1234.5"))}, {"customer", customer},
                {"note", text("first\nsecond")}, {"privileges", Number::numberWithInt(5)}});
        invoice->setIVarObject(text("kept aside").get(), *text("scratch"));
    }

    void TearDown() override { SRInfoCenter::infoCenter().setLanguageDic(savedTranslations.get()); }

    // The answer to the text as a plain string and as an interned key, each asked twice; all four
    // must agree.
    static std::string answerFor(OVObject& object, const char* keyText)
    {
        const std::string first = answerOf(object.valueForKey(*text(keyText)));
        const Key& key = Key::named(keyText);
        for (const std::string& again : {answerOf(object.valueForKey(key)), answerOf(object.valueForKey(key)),
                 answerOf(object.valueForKey(*text(keyText)))}) {
            EXPECT_EQ(again, first) << keyText;
        }
        return first;
    }

    Ref<Dictionary> savedTranslations;
    ObjectFixture fixture;
    Ref<OVObject> customer;
    Ref<OVObject> invoice;
};

TEST_F(KeyTable, EveryKindOfKeyAnswersAsBefore)
{
    struct Case {
        const char* key;
        std::string invoiceAnswer;
        std::string customerAnswer;
    };
    const std::string money = descriptionOf(FBFormatter::stringForObjectValue(
        DecimalNumber::decimalNumberWithString(*text("1234.5")).get(), *text("moneyString")).get())->utf8();
    const Case cases[] = {
        // Plain: stored attributes, an inherited one placed differently per entity, an unset one,
        // the derived one, a relationship, a registered accessor, unknown keys, a transient value.
        {"number", "R-7", "(nil)"},
        {"name", "(nil)", "Miller"},
        {"privileges", "5", "3"},
        {"creation@noSuchFormat", "(nil)", "(nil)"},
        {"groupId", "(nil)", "(nil)"},
        {"total", "42", "(nil)"},
        {"customer", "object Miller", "(nil)"},
        {"entity", descriptionOf(fixture.invoice.get())->utf8(), descriptionOf(fixture.customer.get())->utf8()},
        {"nothingByThisName", "(nil)", "(nil)"},
        {"", "(nil)", "(nil)"},
        {"scratch", "kept aside", "(nil)"},
        // Paths.
        {"customer.name", "Miller", "(nil)"},
        {"customer.privileges", "3", "(nil)"},
        {"customer.nothingByThisName", "(nil)", "(nil)"},
        {"customer.name@translated", "Müller", "(nil)"},
        {"customer.name@uppercaseString", "MILLER", "(nil)"},
        // Format suffixes.
        // A formatter formats nil too.
        {"amount@moneyString", money, ""},
        {"number@uppercaseString", "R-7", "(nil)"},
        {"name@uppercaseString", "(nil)", "MILLER"},
        {"customer@uppercaseString", "object Miller", "(nil)"},
        // Text suffixes.
        {"number@translated", "Rechnung 7", "(nil)"},
        {"name@translated", "(nil)", "Müller"},
        {"note@linebrokenLaTeX", R"(first \\ second \\ )", "(nil)"},
        {"nothingByThisName@translated", "(nil)", "(nil)"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(answerFor(*invoice, testCase.key), testCase.invoiceAnswer) << "invoice " << testCase.key;
        EXPECT_EQ(answerFor(*customer, testCase.key), testCase.customerAnswer) << "customer " << testCase.key;
    }
}

TEST_F(KeyTable, AssumedValuesWinOverEveryResolvedKey)
{
    EXPECT_EQ(answerFor(*invoice, "number"), "R-7");
    invoice->assumeValue(text("assumed").get(), text("number").get());
    EXPECT_EQ(answerFor(*invoice, "number"), "assumed");
    EXPECT_EQ(answerFor(*invoice, "number@uppercaseString"), "ASSUMED");
    invoice->discardAssumptionForProperty(*text("number"));
    EXPECT_EQ(answerFor(*invoice, "number"), "R-7");
}

// A path's head read from its relationship's carrier gives way as the head key itself does: to an
// assumed value, and to a changed or emptied relationship.
TEST_F(KeyTable, APathFollowsItsHeadThroughEveryChange)
{
    auto other = fixture.insert("Test_Customer", {{"name", text("Baker")}});
    EXPECT_EQ(answerFor(*invoice, "customer.name"), "Miller");
    invoice->assumeValue(other.get(), text("customer").get());
    EXPECT_EQ(answerFor(*invoice, "customer.name"), "Baker");
    invoice->discardAssumptionForProperty(*text("customer"));
    EXPECT_EQ(answerFor(*invoice, "customer.name"), "Miller");
    ASSERT_TRUE(invoice->takeValueForKey(other.get(), text("customer").get()));
    EXPECT_EQ(answerFor(*invoice, "customer.name"), "Baker");
    ASSERT_TRUE(other->takeValueForKey(text("Carter").get(), text("name").get()));
    EXPECT_EQ(answerFor(*invoice, "customer.name"), "Carter");
    ASSERT_TRUE(invoice->takeValueForKey(nullptr, text("customer").get()));
    EXPECT_EQ(answerFor(*invoice, "customer.name"), "(nil)");
}

// A key read before the model knows its attribute, and again after.
TEST_F(KeyTable, ResolutionsFollowTheModel)
{
    invoice->setIVarObject(text("transient").get(), *text("rating"));
    EXPECT_EQ(answerFor(*invoice, "rating"), "transient");
    EXPECT_EQ(answerFor(*invoice, "rating@uppercaseString"), "TRANSIENT");

    fixture.invoice->addAttribute(storedAttribute("rating", "VARCHAR", "NSString").get());
    EXPECT_EQ(answerFor(*invoice, "rating"), "(nil)");
    ASSERT_TRUE(invoice->takeValueForKey(text("good").get(), text("rating").get()));
    EXPECT_EQ(answerFor(*invoice, "rating"), "good");
    EXPECT_EQ(answerFor(*invoice, "rating@uppercaseString"), "GOOD");
    auto later = fixture.insert("Test_Invoice", {{"rating", text("fair")}});
    EXPECT_EQ(answerFor(*later, "rating"), "fair");
    EXPECT_EQ(answerFor(*later, "number"), "(nil)");

    // The attribute gone, the key is a transient value again.
    fixture.invoice->removeAttribute(*text("rating"));
    EXPECT_EQ(answerFor(*invoice, "rating"), "transient");
    EXPECT_EQ(answerFor(*invoice, "number"), "R-7");

    // A change of the parent entity reaches what the keys of its sub-entities resolve to.
    invoice->setIVarObject(text("aside").get(), *text("region"));
    customer->setIVarObject(text("aside").get(), *text("region"));
    EXPECT_EQ(answerFor(*invoice, "region"), "aside");
    EXPECT_EQ(answerFor(*customer, "region"), "aside");
    fixture.txObject->addAttribute(storedAttribute("region", "VARCHAR", "NSString").get());
    ASSERT_TRUE(invoice->takeValueForKey(text("north").get(), text("region").get()));
    EXPECT_EQ(answerFor(*invoice, "region"), "north");
    EXPECT_EQ(answerFor(*customer, "region"), "(nil)");
    fixture.txObject->removeAttribute(*text("region"));
    EXPECT_EQ(answerFor(*invoice, "region"), "aside");
    EXPECT_EQ(answerFor(*customer, "region"), "aside");

    // The key read last, read again after a change that listing the entity's slots noticed first:
    // the attribute again, its slot still holding what was stored there.
    fixture.invoice->addAttribute(storedAttribute("region", "VARCHAR", "NSString").get());
    EXPECT_FALSE(fixture.invoice->valueSlotKeys().empty());
    EXPECT_EQ(answerOf(invoice->valueForKey("region"_key)), "north");
}

} // namespace

// Rows are laid out per entity: an object given another entity keeps its stored values by name.
TEST_F(KeyTable, AnObjectGivenAnotherEntityKeepsItsValuesByName)
{
    invoice->setEntity(fixture.customer.get());
    EXPECT_EQ(answerFor(*invoice, "privileges"), "5");
    EXPECT_EQ(answerFor(*invoice, "name"), "(nil)");
    EXPECT_EQ(describeStored(*invoice, "number"), "R-7");
    ASSERT_TRUE(invoice->takeValueForKey(text("Smith").get(), text("name").get()));

    invoice->setEntity(fixture.invoice.get());
    EXPECT_EQ(answerFor(*invoice, "number"), "R-7");
    EXPECT_EQ(answerFor(*invoice, "privileges"), "5");
    EXPECT_EQ(describeStored(*invoice, "name"), "Smith");
}

// One attribute added to two entities: a later change of its traits reaches what the key resolves
// to in both, not only in the entity it was added to last.
TEST_F(KeyTable, AnAttributeSharedByTwoEntitiesStampsBoth)
{
    auto shared = storedAttribute("grade", "VARCHAR", "NSString");
    fixture.customer->addAttribute(shared.get());
    fixture.invoice->addAttribute(shared.get());
    for (OVEntity* entity : {fixture.customer.get(), fixture.invoice.get()})
        ASSERT_FALSE(entity->resolutionForKey("grade"_key).has(OVKeyResolution::HasOperands)) << entity->name()->utf8();
    shared->setHasOperands(true);
    for (OVEntity* entity : {fixture.customer.get(), fixture.invoice.get()})
        EXPECT_TRUE(entity->resolutionForKey("grade"_key).has(OVKeyResolution::HasOperands)) << entity->name()->utf8();
}
