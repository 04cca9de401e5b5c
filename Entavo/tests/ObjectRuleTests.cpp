/*
 * Checks the rules that decide whether a property may be changed and whether an object may be
 * saved or deleted. A rule carries a list of properties that must be unset and one of properties
 * that must be set for it to decide, plus the answer it then gives. The tests ask it through the
 * leave methods, which return whether it decided and can fill in a message with the refusal.
 * Objects are built with their stored values put in directly, and display text, user language and
 * log output are arranged around the calls.
 */
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVDeleteObjectRule.h"
#include "Entavo/Objects/OVSaveObjectRule.h"
#include "Entavo/tests/ObjectTestSupport.h"

#include "Platform/Core/Values/DecimalNumber.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Values = std::vector<std::pair<const char*, Ref<Object>>>;

// Keeps the order of the names, which counts because the messages repeat a list as it was given.
Ref<Array> keys(std::initializer_list<const char*> names)
{
    auto list = MutableArray::array();
    for (const char* name : names)
        list->addObject(text(name).get());
    return list;
}

// Turns a missing message into "nil", so allowed and undecided cases can be compared as text.
std::string messageText(const Ref<String>& message) { return message ? message->utf8() : "nil"; }

// The invoices' meta class, whose property "displayName" (a transient value here) gives the
// display text the rule messages name.
class DisplayNamedInvoiceClass : public TestClassRow {
public:
    DisplayNamedInvoiceClass() : TestClassRow(true, "Test_Invoice") {}
    bool hasStringRepresentationProperty() const override { return true; }
    TXPropertyDescription* stringRepresentationProperty() const override { return displayName_.get(); }

private:
    // Holds just the key. The text itself is put on the object by the tests through setIVarObject.
    Ref<TestPropertyRow> displayName_ = make<TestPropertyRow>("displayName");
};

class ObjectRules : public ::testing::Test {
public:
    // The members are ready when this body runs, so the class row can be attached to the fixture's
    // entity before any invoice exists.
    ObjectRules() { fixture.invoice->setTXClass(invoiceClass.get()); }

    // A saved object in the context whose stored values are put in place directly, bypassing the
    // change sequence (which itself asks the rules). Being saved, its relationships are read from
    // the context's objects.
    Ref<OVObject> objectWith(const char* entityName, const Values& values)
    {
        // The entity name must be known to the model, as the result is used without a check.
        auto object = fixture.context->createObjectForEntity(fixture.model->entityNamed(*text(entityName)).get());
        fixture.context->insertObject(*object);
        for (const auto& [key, value] : values)
            object->rawValueDic().setObjectForKey(value.get(), key);
        // Comes last so that the values put in above belong to the saved state.
        object->transactionDidCommitOrFail();
        return object;
    }

    Ref<OVObject> invoiceWith(const Values& values) { return objectWith("Test_Invoice", values); }

    // A customer named "ACME" with the given number of invoices.
    Ref<OVObject> customerWithInvoices(int count)
    {
        auto customer = objectWith("Test_Customer", {{"name", text("ACME")}});
        // The invoices point to the customer by its key alone. Nothing is stored on the customer,
        // whose list has to be found through the context. A count of 0 gives a customer with an
        // empty list.
        for (int index = 0; index < count; ++index)
            invoiceWith({{"customerId", customer->primaryKey()}});
        return customer;
    }

    // Declared before the fixture and therefore destroyed after it, so the class row exists for as
    // long as the fixture's entities do.
    Ref<DisplayNamedInvoiceClass> invoiceClass = make<DisplayNamedInvoiceClass>();
    ObjectFixture fixture;
};

TEST_F(ObjectRules, SetAndUnsetPropertiesDecideEveryKindOfRule)
{
    struct Case {
        const char* name;
        const char* key;
        // A function and not a finished object, so that each case builds its object in the running
        // test's fixture and only when its turn comes.
        std::function<Ref<OVObject>(ObjectRules&)> subject;
        // The three answers are kept apart because they are not opposites: a value can count as
        // neither unset nor set, and the rule kinds differ in what they call set.
        bool unset;
        bool setForChange;
        bool setForSaveAndDelete;
    };
    // The values are copied into the inner function, since the outer parameter is gone by the time
    // the case runs.
    auto invoice = [](Values values) { return [values](ObjectRules& rules) { return rules.invoiceWith(values); }; };
    // Numbers follow their own scale. 0 and -3 are neither unset nor set, 0.5 is set for change
    // rules but not for save and delete rules, and 1 is set for all. An empty array held in an
    // attribute counts as set, while an empty to-many relationship counts as unset.
    const std::vector<Case> cases = {
        {"nil attribute", "note", invoice({}), true, false, false},
        {"text", "note", invoice({{"note", text("paid")}}), false, true, true},
        {"empty array in an attribute", "note", invoice({{"note", Array::array()}}), false, true, true},
        {"number 0", "amount", invoice({{"amount", Number::numberWithInt(0)}}), false, false, false},
        {"negative number", "amount", invoice({{"amount", Number::numberWithInt(-3)}}), false, false, false},
        {"0.5", "amount", invoice({{"amount", Number::numberWithDouble(0.5)}}), false, true, false},
        {"decimal 0.5", "amount", invoice({{"amount", DecimalNumber::decimalNumberWithString(*text("0.5"))}}), false,
            true, false},
        {"number 1", "amount", invoice({{"amount", Number::numberWithInt(1)}}), false, true, true},
        {"nil to-one relationship", "customer", invoice({}), true, false, false},
        {"empty to-many relationship", "invoices", [](ObjectRules& rules) { return rules.customerWithInvoices(0); },
            true, false, false},
        {"to-many relationship with one member", "invoices",
            [](ObjectRules& rules) { return rules.customerWithInvoices(1); }, false, true, true},
        {"key path through a nil relationship", "customer.name", invoice({}), true, false, false},
        {"key path to a text", "customer.name",
            [](ObjectRules& rules) {
                // The customer is made first, because the invoice needs its key.
                auto customer = rules.customerWithInvoices(0);
                return rules.invoiceWith({{"customerId", customer->primaryKey()}});
            },
            false, true, true},
    };

    auto list = [](const Case& testCase) { return keys({testCase.key}); };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto object = testCase.subject(*this);
        // This is just the property the change rules are asked about. They have no name of their
        // own and so speak about each one. The property that decides is the one in the list.
        auto property = text("note");
        auto nothing = Array::array();
        // Each question fills one of the two lists and leaves the other empty or null, so the
        // answer depends on a single entry. The not-set list comes first and the set list second.
        EXPECT_EQ(OVChangePropertyRule::ruleWithPropertyName(nullptr, list(testCase).get(), nothing.get(), false)
                      ->leaveForPropertyName(*property, *object, nullptr),
            testCase.unset);
        EXPECT_EQ(OVChangePropertyRule::ruleWithPropertyName(nullptr, nothing.get(), list(testCase).get(), false)
                      ->leaveForPropertyName(*property, *object, nullptr),
            testCase.setForChange);
        EXPECT_EQ(OVSaveObjectRule::ruleWithIsNotSet(list(testCase).get(), nullptr, false)->leaveWithObject(*object, nullptr),
            testCase.unset);
        // Save and delete rules share one expected value for the set list, unlike the change rule
        // above: with 0.5 they do not decide.
        EXPECT_EQ(OVSaveObjectRule::ruleWithIsNotSet(nullptr, list(testCase).get(), false)->leaveWithObject(*object, nullptr),
            testCase.setForSaveAndDelete);
        EXPECT_EQ(OVDeleteObjectRule::ruleWithIsNotSet(list(testCase).get(), nullptr, false)->leaveWithObject(*object, nullptr),
            testCase.unset);
        EXPECT_EQ(OVDeleteObjectRule::ruleWithIsNotSet(nullptr, list(testCase).get(), false)->leaveWithObject(*object, nullptr),
            testCase.setForSaveAndDelete);
    }
}

TEST_F(ObjectRules, ChangeRulesApplyToTheirPropertiesAndExplainRefusals)
{
    // An invoice with a number but without customer, amount or note.
    auto object = invoiceWith({{"number", text("R-1")}});
    // Put in as an instance value, so it does not count as a change of the invoice. It shows up in
    // the messages as "Invoice R-1".
    object->setIVarObject(text("Invoice R-1").get(), *text("displayName"));

    auto none = Array::array();
    auto number = keys({"number"});
    auto customer = keys({"customer"});
    // Separates whether the rule decides from what it says. A rule can decide and still give no
    // message, namely when it allows the change.
    struct Case {
        const char* name;
        Ref<OVChangePropertyRule> rule;
        const char* property;
        bool decides;
        const char* message; // nullptr: the rule allows or does not decide
    };
    // A rule first looks whether it speaks about the property at all and then consults its lists.
    // Two empty or null lists let it decide at once. Otherwise the not-set list goes first: for
    // "number, amount" the set number does not decide but the missing amount does, and the message
    // still names both. When a set entry decides, the display text is put in front.
    const std::vector<Case> cases = {
        {"one property, empty lists, forbidden", OVChangePropertyRule::ruleWithPropertyName(text("number").get(), none.get(), none.get(), false),
            "number", true, "Test_Invoice::number cannot be changed."},
        {"one property says nothing about another", OVChangePropertyRule::ruleWithPropertyName(text("number").get(), none.get(), none.get(), false),
            "note", false, nullptr},
        {"nil name speaks about every property", OVChangePropertyRule::ruleWithPropertyName(nullptr, nullptr, nullptr, false),
            "note", true, "Test_Invoice::note cannot be changed."},
        {"all except: another property, relationship unset",
            OVChangePropertyRule::ruleForAllPropertyNamesExcept(number.get(), customer.get(), none.get(), false), "note",
            true, "Test_Invoice::note cannot be changed while customer is not set."},
        {"all except: the relationship itself",
            OVChangePropertyRule::ruleForAllPropertyNamesExcept(number.get(), customer.get(), none.get(), false),
            "customer", true, "Test_Invoice::customer cannot be changed while customer is not set."},
        {"all except: the excepted property",
            OVChangePropertyRule::ruleForAllPropertyNamesExcept(number.get(), customer.get(), none.get(), false),
            "number", false, nullptr},
        {"all attributes except: an attribute",
            OVChangePropertyRule::ruleForAllAttributeNamesExcept(number.get(), customer.get(), none.get(), false),
            "note", true, "Test_Invoice::note cannot be changed while customer is not set."},
        {"all attributes except: a relationship is no attribute",
            OVChangePropertyRule::ruleForAllAttributeNamesExcept(number.get(), customer.get(), none.get(), false),
            "customer", false, nullptr},
        {"named attributes only: a relationship is no attribute",
            OVChangePropertyRule::initWithAttributeNames(customer.get(), false, nullptr, nullptr, false), "customer",
            false, nullptr},
        {"inverted names", OVChangePropertyRule::initWithPropertyNames(number.get(), true, nullptr, nullptr, false), "note",
            true, "Test_Invoice::note cannot be changed."},
        {"first unset entry decides, the whole list is named",
            OVChangePropertyRule::ruleWithPropertyNames(keys({"note"}).get(), keys({"number", "amount"}).get(), nullptr, false),
            "note", true, "Test_Invoice::note cannot be changed while number, amount is not set."},
        {"set entry decides after the not-set list",
            OVChangePropertyRule::ruleWithPropertyNames(keys({"note"}).get(), keys({"number"}).get(),
                keys({"amount", "number"}).get(), false),
            "note", true, "(Invoice R-1) Test_Invoice::note cannot be changed while amount, number is set."},
        {"lists with entries that do not decide",
            OVChangePropertyRule::ruleWithPropertyNames(keys({"note"}).get(), number.get(), keys({"amount"}).get(), false),
            "note", false, nullptr},
        {"deciding allowed rule leaves the message nil",
            OVChangePropertyRule::ruleWithPropertyNames(keys({"note"}).get(), customer.get(), nullptr, true), "note", true,
            nullptr},
    };

    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Starts with an old text, so a rule that leaves the message untouched is noticed. Allowed
        // and undecided cases must reset it to null.
        Ref<String> message = text("left from before");
        EXPECT_EQ(testCase.rule->leaveForPropertyName(*text(testCase.property), *object, &message), testCase.decides);
        EXPECT_EQ(messageText(message), testCase.message ? testCase.message : "nil");
        // Asked again without a place for the message. The decision must not depend on whether
        // someone wants the text.
        EXPECT_EQ(testCase.rule->leaveForPropertyName(*text(testCase.property), *object, nullptr), testCase.decides);
    }

    // The language is set outside the fixture and would reach later tests, so it is put back to 0
    // right after the one call that needs it.
    setUserLanguage(1);
    Ref<String> german;
    OVChangePropertyRule::ruleWithPropertyName(text("number").get(), none.get(), none.get(), false)
        ->leaveForPropertyName(*text("number"), *object, &german);
    setUserLanguage(0);
    EXPECT_EQ(messageText(german), "Test_Invoice::number kann nicht geändert werden.");
}

TEST_F(ObjectRules, SaveAndDeleteRulesExplainRefusals)
{
    auto object = invoiceWith({{"number", text("R-1")}});
    object->setIVarObject(text("Invoice R-1").get(), *text("displayName"));
    // Read after the display name is set, so the expected messages contain the same description
    // that the rules will see.
    const std::string shown = object->description()->utf8();
    // The key differs from run to run of the fixture's setup, so it is read here. It appears in
    // the message for saving with an unset property, which is built from display text, key and
    // entity name in place of the description.
    const std::string key = descriptionOf(object->valueForKey(*text("txobjectId")).get())->utf8();

    auto number = keys({"number"});
    // Both properties are unset on this invoice. The first one is enough for a decision, but the
    // message names the two.
    auto unsetKeys = keys({"customer", "note"});
    struct Case {
        const char* name;
        // Wraps rule and question in one call, so save and delete rules fit the same table and can
        // be asked twice, with and without a message.
        std::function<bool(Ref<String>*)> leave;
        bool decides;
        std::string message; // "nil": allowed or not decided
    };
    // The functions hold references to the object and lists above, which therefore must live as
    // long as this table. In the case where nothing decides, the lists are swapped: "number" is
    // set although it is listed as not set, and the other two are unset although they are listed
    // as set.
    const std::vector<Case> cases = {
        {"save, unset property",
            [&](Ref<String>* message) { return OVSaveObjectRule::ruleWithIsNotSet(unsetKeys.get(), nullptr, false)->leaveWithObject(*object, message); },
            true, "The object Invoice R-1 (" + key + ") of the entity Test_Invoice cannot be saved while customer, note is not set."},
        {"save, set property",
            [&](Ref<String>* message) { return OVSaveObjectRule::ruleWithIsNotSet(nullptr, number.get(), false)->leaveWithObject(*object, message); },
            true, "The object " + shown + " cannot be saved while number is set."},
        {"save, empty lists",
            [&](Ref<String>* message) { return OVSaveObjectRule::ruleWithIsNotSet(nullptr, nullptr, false)->leaveWithObject(*object, message); },
            true, "The object " + shown + " cannot be saved."},
        {"save, allowed",
            [&](Ref<String>* message) { return OVSaveObjectRule::ruleWithIsNotSet(nullptr, number.get(), true)->leaveWithObject(*object, message); },
            true, "nil"},
        {"save, nothing decides",
            [&](Ref<String>* message) { return OVSaveObjectRule::ruleWithIsNotSet(number.get(), unsetKeys.get(), false)->leaveWithObject(*object, message); },
            false, "nil"},
        {"delete, unset property",
            [&](Ref<String>* message) { return OVDeleteObjectRule::ruleWithIsNotSet(unsetKeys.get(), nullptr, false)->leaveWithObject(*object, message); },
            true, "The object " + shown + " cannot be deleted while customer, note is not set."},
        {"delete, set property",
            [&](Ref<String>* message) { return OVDeleteObjectRule::ruleWithIsNotSet(nullptr, number.get(), false)->leaveWithObject(*object, message); },
            true, "The object " + shown + " cannot be deleted while number is set."},
        {"delete, empty lists",
            [&](Ref<String>* message) { return OVDeleteObjectRule::ruleWithIsNotSet(nullptr, nullptr, false)->leaveWithObject(*object, message); },
            true, "The object " + shown + " cannot be deleted."},
        {"delete, allowed",
            [&](Ref<String>* message) { return OVDeleteObjectRule::ruleWithIsNotSet(unsetKeys.get(), nullptr, true)->leaveWithObject(*object, message); },
            true, "nil"},
    };

    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Filled beforehand for the same reason as with the change rules: an old text must not
        // survive an allowed or undecided answer.
        Ref<String> message = text("left from before");
        EXPECT_EQ(testCase.leave(&message), testCase.decides);
        EXPECT_EQ(messageText(message), testCase.message);
        // The same rule must reach the same decision when no message is wanted.
        EXPECT_EQ(testCase.leave(nullptr), testCase.decides);
    }
}

TEST_F(ObjectRules, DiagnosticsNameTheDecidingPropertyAndBuildNoUnaskedMessage)
{
    auto object = invoiceWith({{"number", text("R-1")}});
    object->setIVarObject(text("Invoice R-1").get(), *text("displayName"));
    // Forbids changing the note while the number is set, which it is on this invoice, so each call
    // below decides.
    auto changeRule = OVChangePropertyRule::ruleWithPropertyName(text("note").get(), nullptr, keys({"number"}).get(), false);
    Ref<String> message;
    // The first message lookup finds the resources bundle and logs where.
    changeRule->leaveForPropertyName(*text("note"), *object, &message);
    std::vector<std::string> lines;
    // The sink writes into the local list by reference. It is installed after the first lookup, so
    // the line about the bundle is not counted.
    setLogSink([&](const String& line) { lines.push_back(line.utf8()); });

    OVSaveObjectRule::ruleWithIsNotSet(keys({"customer"}).get(), nullptr, false)->leaveWithObject(*object, nullptr);
    // Differs from the next call only in asking for the message, which makes the two log lines
    // comparable.
    changeRule->leaveForPropertyName(*text("note"), *object, &message);
    changeRule->leaveForPropertyName(*text("note"), *object, nullptr);
    // Must happen before the list goes out of scope, or later log lines would be written to a dead
    // object. It also keeps the checks below from adding lines.
    setLogSink(nullptr);

    ASSERT_TRUE(message);
    // Three calls must give exactly three lines. ASSERT is used because the lines are read by
    // index next.
    ASSERT_EQ(lines.size(), 3u);
    // Names the property that decided and its value. The customer is unset, so the value reads
    // "(null)".
    EXPECT_EQ(lines[0], "object " + object->description()->utf8() + " name customer value (null)");
    EXPECT_EQ(lines[1], "change rule for note decided by the set property number: " + messageText(message));
    // The decision is logged as before, but "(null)" in place of the text shows that no message
    // was built for a caller who did not ask for one.
    EXPECT_EQ(lines[2], "change rule for note decided by the set property number: (null)");
}

} // namespace
