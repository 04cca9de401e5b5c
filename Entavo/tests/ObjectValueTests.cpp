/*
 * Exercises how an object answers a key: which source wins when an assumed value, a stored value,
 * a relationship, an accessor or custom logic could reply, and what an @ suffix does to the
 * result. Most tests insert an invoice through ObjectFixture, change its row, entity or logic and
 * read it again with valueForKey; others cover related reads such as readStoredValue,
 * proposedValueForKey and derivedDataForKey. Tests that need a subclass set the entity's class
 * name before inserting, because the object takes its class when it is made. The translation
 * dictionary is shared state, so a scope object swaps it and puts it back.
 */
#include "Entavo/tests/ObjectTestSupport.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>

namespace {

// An object class with registered accessors, one of them named like the invoice's relationship,
// and one operation that must stay out of reach of keys.
class ValueTestsInvoice : public OVObject {
    OBJECT_CLASS(ValueTestsInvoice)
public:
    // Registered under the key "customer", so its text would surface if accessors were asked
    // before relationships.
    Ref<String> customerMethod() const { return text("the method"); }
    Ref<String> summary() const { return text("summary text"); }
    // Registered as a method and not as a key accessor. The counter exposes a call even if its
    // result were dropped.
    Ref<String> wipeNote()
    {
        ++wipes;
        return text("wiped");
    }
    // The application kit's operations for values of other databases and of a history.
    Ref<String> remoteObject(Object* databaseId, Object* entityName, Object* primaryKey)
    {
        // Counting the lookups lets a test tell a remembered remote object from one that is
        // fetched again.
        ++remoteLookups;
        return String::format("%@/%@/%@", databaseId, entityName, primaryKey);
    }
    // Answers nil without a time, so a result such as "price then" also proves that a time was
    // passed.
    Ref<String> valueAtTime(const String& key, Date* time) { return time ? String::format("%@ then", &key) : nullptr; }
    // The roles this object has taken on.
    Ref<Object> role(const String& name) { return name.isEqualToString(text("Agent").get()) ? nullptr : text("role row"); }
    int wipes = 0;
    int remoteLookups = 0;
};

// A meta class row offering roles, out of order.
class RolesClassRow : public Object, public TXClassDescription {
    OBJECT_CLASS(RolesClassRow)
public:
    bool isTableClass() const override { return true; }
    Ref<String> entityNameWithModulePrefix() const override { return text("Test_Invoice"); }
    Ref<Array> roles() const override
    {
        auto role = [](const char* name, int classId) -> Ref<Object> {
            return Dictionary::withEntries({{text("name"), text(name)}, {text("txclassId"), Number::numberWithInt(classId)}});
        };
        // Class ids 5, 3, 4 in list order: neither the order given nor its reverse is sorted, so a
        // correct result needs a real sort by txclassId.
        return Array::withObjects({role("Supplier", 5), role("Customer", 3), role("Agent", 4)});
    }
};

// Makes a nil value printable and distinct from an empty string.
std::string describeValue(const Ref<Object>& value)
{
    return value ? descriptionOf(value.get())->utf8() : "(nil)";
}

// Replaces the shared translation dictionary for one test.
class TranslationScope {
public:
    // The initialiser saves the current dictionary before the body replaces it; the other way
    // round it would be lost.
    explicit TranslationScope(Ref<Dictionary> dic) : saved_(SRInfoCenter::infoCenter().languageDic())
    {
        SRInfoCenter::infoCenter().setLanguageDic(dic.get());
    }
    // Runs on an early return from a failed ASSERT too, so later tests find the former dictionary.
    ~TranslationScope() { SRInfoCenter::infoCenter().setLanguageDic(saved_.get()); }

private:
    Ref<Dictionary> saved_;
};

} // namespace

// Registration decides what a key can reach: keyAccessor entries answer valueForKey, while method
// entries can be called by selector but stay closed to keys. The selector strings must match what
// the caller sends, with one colon for each argument, so three for remoteObject, two for
// valueAtTime and one for role.
DEFINE_CLASS(ValueTestsInvoice, OVObject,
    c.keyAccessor("customer", &ValueTestsInvoice::customerMethod);
    c.keyAccessor("summary", &ValueTestsInvoice::summary);
    c.method("wipeNote", &ValueTestsInvoice::wipeNote);
    c.method("remoteObjectForDatabaseId:entityName:primaryKey:", &ValueTestsInvoice::remoteObject);
    c.method("valueForKey:atTime:", &ValueTestsInvoice::valueAtTime);
    c.method("role:", &ValueTestsInvoice::role););
DEFINE_CLASS(RolesClassRow, Object);

TEST(ObjectValues, FormatSuffixFormatsAttributeValues)
{
    ObjectFixture fixture;
    auto amount = DecimalNumber::decimalNumberWithString(*text("1234.5"));
    auto invoice = fixture.insert("Test_Invoice", {{"amount", amount}});

    auto money = invoice->valueForKey(*text("amount@moneyString"));
    ASSERT_TRUE(as<String>(money));
    // The expected text comes from the formatter itself, so the test does not depend on how money
    // is written. The next check rules out that the suffix was simply ignored.
    EXPECT_EQ(describeValue(money), describeValue(FBFormatter::stringForObjectValue(invoice->valueForKey(*text("amount")).get(), *text("moneyString"))));
    EXPECT_NE(describeValue(money), describeValue(invoice->valueForKey(*text("amount"))));

    // A format name the registry does not know: the whole key goes on and ends as a transient value.
    EXPECT_FALSE(invoice->valueForKey(*text("amount@noSuchFormat")));
    // The transient value is stored under the full key including the suffix, which shows that an
    // unknown format is not cut off.
    invoice->setIVarObject(text("transient").get(), *text("amount@noSuchFormat"));
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("amount@noSuchFormat"))), "transient");
}

TEST(ObjectValues, RelationshipValuesAreNeverFormatted)
{
    ObjectFixture fixture;
    auto customer = fixture.insert("Test_Customer", {{"name", text("Miller")}});
    auto invoice = fixture.insert("Test_Invoice", {{"customer", customer}});
    // Identity is compared: the suffix is dropped and the customer itself comes back, not a text
    // made from it.
    EXPECT_EQ(invoice->valueForKey(*text("customer@uppercaseString")).get(), customer.get());
}

TEST(ObjectValues, KeyPathsAndTranslation)
{
    // Declared before the fixture and so destroyed after it: the translation stays in place for as
    // long as the fixture lives.
    TranslationScope translations(Dictionary::withEntries({{text("Miller"), text("Müller")}}));
    ObjectFixture fixture;
    auto customer = fixture.insert("Test_Customer", {{"name", text("Miller")}});
    auto invoice = fixture.insert("Test_Invoice", {{"customer", customer}});

    EXPECT_EQ(describeValue(invoice->valueForKey(*text("customer.name"))), "Miller");
    // The path is walked first and gives "Miller"; the suffix then works on that final value.
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("customer.name@translated"))), "Müller");
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("customer.name@uppercaseString"))), "MILLER");
    // A path through a missing object ends in nil.
    auto lonely = fixture.insert("Test_Invoice");
    EXPECT_FALSE(lonely->valueForKey(*text("customer.name@translated")));
}

TEST(ObjectValues, LaTeXSuffixes)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    struct Case {
        const char* note;
        const char* key;
        std::string expected;
    };
    // A single line is merely escaped, without a list or a line break. Two or more lines become a
    // list, where a leading bullet is stripped with or without the no-break space, and a line
    // holding nothing but a bullet is dropped, so three lines give two items. The line-broken form
    // keeps empty lines and ends each one with a break, the last included.
    const Case cases[] = {
        {"plain & simple", "note@itimizedLaTeX", describeValue(latexRepresentation(*text("plain & simple")))},
        {"", "note@itimizedLaTeX", ""},
        {"first\nsecond", "note@itimizedLaTeX", R"(\begin{itemize} \item first \item second \end{itemize})"},
        {"\u2022\u00A0first\n\u2022\u00A0\n\u2022second", "note@itimizedLaTeX",
            R"(\begin{itemize} \item first \item second \end{itemize})"},
        {"one line", "note@linebrokenLaTeX", describeValue(latexRepresentation(*text("one line")))},
        {"a\n\nb", "note@linebrokenLaTeX", R"(a \\  \\ b \\ )"},
    };
    for (const auto& testCase : cases) {
        invoice->takeValueForKey(text(testCase.note).get(), text("note").get());
        EXPECT_EQ(describeValue(invoice->valueForKey(*text(testCase.key))), testCase.expected) << testCase.note;
    }
    // Nil stays nil, unlike the empty note above, which gives an empty string.
    invoice->takeValueForKey(nullptr, text("note").get());
    EXPECT_FALSE(invoice->valueForKey(*text("note@itimizedLaTeX")));
}

TEST(ObjectValues, AssumedValuesHideStoredOnes)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice", {{"note", text("stored")}});
    // Assuming nil is an assumption in its own right and hides the stored text; it does not mean
    // that nothing is assumed.
    invoice->assumeValue(nullptr, text("note").get());
    EXPECT_FALSE(invoice->valueForKey(*text("note")));
    invoice->assumeValue(text("assumed").get(), text("note").get());
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("note"))), "assumed");
    // Without a key there is nothing to assume, and the call must leave the note's assumption
    // alone.
    invoice->assumeValue(text("ignored").get(), nullptr);
    // A single discard brings the stored value back although the note was assumed twice, so a
    // later assumption replaces the earlier one and does not stack on it.
    invoice->discardAssumptionForProperty(*text("note"));
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("note"))), "stored");
}

// A save reads its rows' values straight from the value row; it may do so only where valueForKey
// would answer the same, and must ask valueForKey for anything else.
TEST(ObjectValues, TheRowIsReadStraightOnlyWhereItIsWhatValueForKeyAnswers)
{
    ObjectFixture fixture;
    fixture.invoice->addAttribute(storedAttribute("photo", "BLOB", "NSData").get());
    auto invoice = fixture.insert("Test_Invoice", {{"note", text("stored")}, {"photo", Data::withBytes("bytes", 5)}});
    // Takes the steps in the order readStoredValue needs: intern the key, get the entity's
    // resolution for it, then try the row. The value means something just when the answer is true.
    auto readStraight = [](OVObject& object, const char* name, Object*& value) {
        const Key& key = Key::named(name);
        const OVKeyResolution resolution = object.entity()->resolutionForKey(key);
        return object.readStoredValue(resolution, key, value);
    };
    struct Case {
        const char* key;
        bool straight;
    };
    const Case cases[] = {
        {"note", true},
        // No value: nil, not the null value.
        {"amount", true},
        // Large values are the context's to import, derived ones the custom logic's.
        {"photo", false},
        {"total", false},
        {"nothing", false},
    };
    for (const auto& testCase : cases) {
        Object* value = text("untouched").get();
        EXPECT_EQ(readStraight(*invoice, testCase.key, value), testCase.straight) << testCase.key;
        if (testCase.straight) {
            // The very same object is required, not an equal one. For amount both sides must be
            // nil, which holds only if readStoredValue overwrote the start value.
            EXPECT_EQ(value, invoice->valueForKey(*text(testCase.key)).get()) << testCase.key;
        }
    }

    Object* value = nullptr;
    invoice->assumeValue(text("assumed").get(), text("amount").get());
    EXPECT_FALSE(readStraight(*invoice, "note", value)) << "an assumed value of any key is in force";
    // The assumption concerned amount, yet it barred note too. Discarding it opens the direct read
    // again.
    invoice->discardAssumptionForProperty(*text("amount"));
    EXPECT_TRUE(readStraight(*invoice, "note", value));

    // Affects objects made from now on. The assertion below makes sure that the insert produced
    // the subclass before its refusal is checked.
    fixture.invoice->setClassName(text("ValueTestsInvoice").get());
    auto typed = fixture.insert("Test_Invoice", {{"note", text("stored")}});
    ASSERT_TRUE(as<ValueTestsInvoice>(typed.get()));
    EXPECT_FALSE(readStraight(*typed, "note", value)) << "a subclass may answer keys itself";
}

TEST(ObjectValues, RelationshipWinsOverMethodAndOnlyAccessorsAreReached)
{
    ObjectFixture fixture;
    fixture.invoice->setClassName(text("ValueTestsInvoice").get());
    auto customer = fixture.insert("Test_Customer");
    auto invoice = fixture.insert("Test_Invoice", {{"customer", customer}});
    auto* typed = as<ValueTestsInvoice>(invoice.get());
    ASSERT_TRUE(typed);

    // The key names both a relationship and the accessor customerMethod; getting the customer
    // object back shows that the relationship wins.
    EXPECT_EQ(invoice->valueForKey(*text("customer")).get(), customer.get());
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("summary"))), "summary text");
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("summary@uppercaseString"))), "SUMMARY TEXT");

    // Operations are not key accessors: the keys end as (missing) transient values.
    EXPECT_FALSE(invoice->valueForKey(*text("wipeNote")));
    EXPECT_EQ(typed->wipes, 0);
    // Reading "refetch" or "invalidate" as a key must not run the operation. An unchanged fetch
    // count and a still valid object show that neither did.
    int fetches = fixture.context->fetchCount;
    EXPECT_FALSE(invoice->valueForKey(*text("refetch")));
    EXPECT_FALSE(invoice->valueForKey(*text("invalidate")));
    EXPECT_EQ(fixture.context->fetchCount, fetches);
    EXPECT_TRUE(invoice->isValid());
}

TEST(ObjectValues, DerivedAndCustomLogicValues)
{
    ObjectFixture fixture;
    ASSERT_TRUE(fixture.invoiceLogic);
    auto invoice = fixture.insert("Test_Invoice");
    fixture.invoiceLogic->derivedValues["total"] = Number::numberWithInt(42);

    // Uncached without operands: asked of the custom logic on every read, never stored.
    int before = fixture.invoiceLogic->calls.valueForKey;
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("total"))), "42");
    EXPECT_EQ(describeValue(invoice->calculatedValueForKey(*text("total"))), "42");
    EXPECT_EQ(fixture.invoiceLogic->calls.valueForKey, before + 2);
    // The raw row is inspected directly, because valueForKey would ask the logic again and hide a
    // stored copy.
    EXPECT_FALSE(invoice->rawValueDic().objectForKey("total"));

    // Custom-logic value keys reach only an instance that declares them.
    fixture.invoiceLogic->customLogicValues["rating"] = text("good");
    EXPECT_FALSE(invoice->valueForKey(*text("customLogicValue_rating")));
    EXPECT_EQ(fixture.invoiceLogic->calls.customLogicValueForKey, 0);
    fixture.invoiceLogic->answersCustomLogicValues = true;
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("customLogicValue_rating"))), "good");
    EXPECT_EQ(fixture.invoiceLogic->calls.customLogicValueForKey, 1);
}

TEST(ObjectValues, ValuesForKeysNeedEveryValue)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice", {{"number", text("A-1")}});
    auto keys = Array::withObjects({text("number"), text("note")});
    // The note has no value yet, and one gap voids the whole answer, so callers get nil and not a
    // shorter array.
    EXPECT_FALSE(invoice->valuesForKeys(*keys));
    invoice->takeValueForKey(text("paid").get(), text("note").get());
    // With both values present the result follows the order of the keys.
    auto values = invoice->objectsForKeys(*keys);
    ASSERT_TRUE(values);
    ASSERT_EQ(values->count(), 2u);
    EXPECT_EQ(describeValue(Ref<Object>(values->objectAtIndex(0))), "A-1");
    EXPECT_EQ(describeValue(Ref<Object>(values->objectAtIndex(1))), "paid");
}

TEST(ObjectValues, TripleValueRoundsHalfAwayFromZero)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    struct Case {
        Ref<Object> value;
        double expected;
    };
    // Rounds to three decimals. 2.0625 is exact in binary, so 2062.5 thousandths is a true tie: it
    // goes to 2063, where rounding to even would give 2062. The negative twin goes to -2063, where
    // rounding halves upwards would give -2062. Text is read as a number first, so "3.14159"
    // becomes 3.142.
    const Case cases[] = {
        {Number::numberWithDouble(2.0625), 2.063},
        {Number::numberWithDouble(-2.0625), -2.063},
        {Number::numberWithDouble(1.0004), 1.0},
        {text("3.14159"), 3.142},
    };
    for (const auto& testCase : cases) {
        invoice->setIVarObject(testCase.value.get(), *text("measure"));
        auto triple = as<Number>(invoice->tripleValueForKey(*text("measure")));
        ASSERT_TRUE(triple) << describeValue(testCase.value);
        EXPECT_DOUBLE_EQ(triple->doubleValue(), testCase.expected) << describeValue(testCase.value);
    }
    // A missing value stays nil and does not turn into 0.
    invoice->setIVarObject(nullptr, *text("measure"));
    EXPECT_FALSE(invoice->tripleValueForKey(*text("measure")));
}

TEST(ObjectValues, ProposedValueIsTheSnapshotOfAnUpdatedObject)
{
    ObjectFixture fixture;
    // An object nobody changed answers its current value.
    auto untouched = fixture.insert("TXGroup");
    // Writes to the raw row, past takeValueForKey, so the object gets a value without being marked
    // as updated.
    untouched->rawValueDic().setObjectForKey(text("Sales").get(), "name");
    ASSERT_FALSE(untouched->isUpdatedObject());
    EXPECT_EQ(describeValue(untouched->proposedValueForKey(*text("name"))), "Sales");

    auto invoice = fixture.insert("Test_Invoice", {{"number", text("A-1")}});
    // Ends the inserted state, so the change that follows counts as an update and leaves a
    // snapshot of the old number.
    invoice->transactionDidCommitOrFail();

    invoice->takeValueForKey(text("A-2").get(), text("number").get());
    ASSERT_TRUE(invoice->isUpdatedObject());
    // Despite its name the method answers the value from before the change, A-1, while valueForKey
    // already gives A-2.
    EXPECT_EQ(describeValue(invoice->proposedValueForKey(*text("number"))), "A-1");
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("number"))), "A-2");
}

TEST(ObjectValues, DerivedDataNeedsADataAttributeAndAResolution)
{
    ObjectFixture fixture;
    fixture.invoice->addAttribute(storedAttribute("photo", "BLOB", "NSData").get());
    auto bytes = Data::withBytes("not an image", 12);
    auto invoice = fixture.insert("Test_Invoice", {{"photo", bytes}, {"number", text("A-1")}});

    struct Case {
        const char* key;
        bool answers;
    };
    // The suffix must be a width and a height and nothing more: "64" lacks the height and
    // "64x48;rm" has a tail, so both get nil. A correct size does not help number, which holds no
    // data, or nothing, which is no attribute.
    const Case cases[] = {
        {"photo@64x48", true},
        {"photo@64", false},
        {"photo@64x48;rm", false},
        {"photo", false},
        {"number@64x48", false},
        {"nothing@64x48", false},
    };
    for (const auto& testCase : cases) {
        auto data = invoice->derivedDataForKey(*text(testCase.key));
        EXPECT_EQ(bool(data), testCase.answers) << testCase.key;
        // Data that is no known image comes back unchanged.
        if (data) {
            EXPECT_TRUE(isEqual(data, bytes)) << testCase.key;
        }
    }
}

TEST(ObjectValues, BlobIdentsAndRepresentedObject)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice", {{"note", text("blob-17")}});
    // The ident is the attribute's own stored value, so the blob accessors read and write the note
    // itself.
    EXPECT_EQ(describeValue(invoice->blobIdentForKey(*text("note"))), "blob-17");
    invoice->setBlobIdent(text("blob-18").get(), *text("note"));
    EXPECT_EQ(describeValue(invoice->blobIdentForKey(*text("note"))), "blob-18");
    EXPECT_FALSE(invoice->blobIdentForKey(*text("privileges")));

    // Without a care relationship an object represents itself; once the entity names one, the
    // object at its far end takes over.
    EXPECT_EQ(invoice->representedObject().get(), invoice.get());
    auto customer = fixture.insert("Test_Customer");
    invoice->takeValueForKey(customer.get(), text("customer").get());
    fixture.invoice->setCareRelationshipName(text("customer").get());
    EXPECT_EQ(invoice->representedObject().get(), customer.get());
}

TEST(ObjectValues, RemoteAndHistoryValues)
{
    ObjectFixture fixture;
    fixture.invoice->setClassName(text("ValueTestsInvoice").get());
    // A remote object is described by three attributes that share the key as prefix: partner has
    // all of them, half just its DatabaseId.
    for (const char* name : {"partnerDatabaseId", "partnerEntityName", "partnerPrimaryKey", "halfDatabaseId"})
        fixture.invoice->addAttribute(storedAttribute(name, "VARCHAR", "NSString").get());
    auto history = make<OVRelationship>();
    // The history is found by name: reading "price" leads to "priceHistory". No costHistory
    // exists, so "cost" ends in nil below.
    history->setName(text("priceHistory").get());
    history->setToMany(true);
    fixture.invoice->addRelationship(history.get());
    auto invoice = fixture.insert("Test_Invoice",
        {{"partnerDatabaseId", text("db2")}, {"partnerEntityName", text("Test_Order")}, {"partnerPrimaryKey", text("9")}});
    auto* typed = as<ValueTestsInvoice>(invoice.get());
    ASSERT_TRUE(typed);

    // The carrier is made once per key and keeps its remote object.
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("partner"))), "db2/Test_Order/9");
    // Remote values are not formatted, so the text keeps its case. This second read uses the
    // carrier made by the first, and the lookup count stays at 1.
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("partner@uppercaseString"))), "db2/Test_Order/9");
    EXPECT_EQ(typed->remoteLookups, 1);

    // A key whose three attributes are incomplete gets no carrier and falls through.
    EXPECT_FALSE(invoice->remoteObjectCarrierForKey(*text("half")));
    EXPECT_FALSE(invoice->valueForKey(*text("half")));

    // A key with a history relationship reads the value at the current time.
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("price"))), "price then");
    // Unlike a remote value, one read from a history does go through the format.
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("price@uppercaseString"))), "PRICE THEN");
    EXPECT_FALSE(invoice->valueForKey(*text("cost")));
}

TEST(ObjectValues, RolesStringJoinsTheTranslatedRolesInClassOrder)
{
    // Supplier has no translation on purpose: a role without an entry must appear under its own
    // name.
    TranslationScope translations(Dictionary::withEntries({{text("Customer"), text("Kunde")}}));
    ObjectFixture fixture;
    fixture.invoice->setClassName(text("ValueTestsInvoice").get());
    auto plain = fixture.insert("Test_Invoice");
    // Without a class row there are no roles, and the answer is an empty string, not nil.
    EXPECT_EQ(describeValue(plain->valueForKey(*text("rolesString"))), "");

    auto row = make<RolesClassRow>();
    fixture.invoice->setTXClass(row.get());
    auto invoice = fixture.insert("Test_Invoice");
    // Sorted by class id the roles are Customer 3, Agent 4 and Supplier 5. Agent drops out because
    // the object has not taken it on, Customer is translated, and the rest is joined with a comma.
    EXPECT_EQ(describeValue(invoice->valueForKey(*text("rolesString"))), "Kunde, Supplier");
}

// Reads of one interned key over several objects take the entity's remembered resolution; each
// object still answers its own value, and an assumption, a stored null or a change of the model
// is seen as the full resolution order sees it.
TEST(ObjectValues, RepeatedReadsOfOneKeyAnswerEachObjectsOwnValue)
{
    ObjectFixture fixture;
    auto first = fixture.insert("Test_Invoice", {{"note", text("first")}});
    auto second = fixture.insert("Test_Invoice", {{"note", text("second")}});
    const Key& note = "note"_key;
    EXPECT_EQ(describeValue(first->valueForKey(note)), "first");
    EXPECT_EQ(describeValue(second->valueForKey(note)), "second");

    // The resolution is shared through the entity but the assumption belongs to one object, so
    // first must go on answering its stored note.
    second->assumeValue(text("assumed").get(), &note);
    EXPECT_EQ(describeValue(second->valueForKey(note)), "assumed");
    EXPECT_EQ(describeValue(first->valueForKey(note)), "first");
    second->discardAssumptionForProperty(note);
    EXPECT_EQ(describeValue(second->valueForKey(note)), "second");

    // The null marker sits in the row, yet the reader gets nil; a leaked marker would not print as
    // "(nil)".
    first->takeStoredValueForKey(Null::null(), note);
    EXPECT_EQ(describeValue(first->valueForKey(note)), "(nil)");
    EXPECT_EQ(describeValue(second->valueForKey(note)), "second");

    // Once "note" is no attribute, the row's value is out of reach of the key.
    fixture.model->entityNamed(*text("Test_Invoice"))->removeAttribute(note);
    // Answering "second" here would mean that the remembered resolution had survived the change of
    // the model.
    EXPECT_EQ(describeValue(second->valueForKey(note)), "(nil)");
}
