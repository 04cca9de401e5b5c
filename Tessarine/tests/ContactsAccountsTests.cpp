/*
 * Checks the rules for countries, debitors, creditors and revenue records by running them on rows
 * in a real editing context, mostly on values read back by key. The fixture loads the business
 * bundle, logs on and offers helpers that insert rows without saving them, so each test decides
 * when its rows reach storage. Where the stored state matters, a test saves first and then logs on
 * a second time, reading the rows through that log-on's own context. Rules that depend on age run
 * under a fixed clock at their exact limits.
 */
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsAccounts.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Country.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <map>
#include <optional>

namespace {

// Without an hour the moment is noon, so a test of a day's edge must pass the time: momentOf(2000,
// 1, 1, 0) is midnight and momentOf(1999, 12, 31, 23, 59, 59) the second before it.
Ref<Date> momentOf(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return Date::dateWithYear(year, month, day, hour, minute, second, nullptr);
}

// A nil value, or one that is not an array, also counts as 0, so an expected 0 does not tell an
// empty list from a missing one.
size_t countAt(OVObject& object, const char* key)
{
    Ref<Array> list = as<Array>(object.valueForKey(*text(key)));
    return list ? list->count() : 0;
}

// The fetch has no qualifier, so the count covers the entity's rows from every earlier step of the
// test, not just the latest one.
size_t rowCount(OVEditingContext& context, const char* entity)
{
    return context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text(entity).get(), nullptr, nullptr))->count();
}

// The refusal of the context's save, empty when it saved.
std::string saveRefusal(OVEditingContext& context)
{
    // Only the platform's Exception becomes a text; anything else thrown leaves the helper and
    // fails the test.
    try {
        context.saveChanges();
    } catch (const Exception& refusal) {
        // The reason is the message itself, which lets a test compare the whole sentence,
        // including the party's name in it.
        return refusal.reason().utf8();
    }
    return {};
}

} // namespace

// The helpers work in the context inherited from the log-on fixture and never save, so a test can
// still change the rows before the first save judges them.
class ContactsAccounts : public ContactsLoggedOnTest {
protected:
    void SetUp() override
    {
        // The messages come from the business bundle, which the program loads at log-on.
        ASSERT_TRUE(loadBundleNamed(*text("TessarineBundle")));
        // A failed assertion above returns from SetUp at once, so the log-on is reached only with
        // the bundle loaded, and the test body is skipped otherwise.
        ContactsLoggedOnTest::SetUp();
    }

    // A company with a location, and its debitor account.
    Ref<OVObject> insertDebitor(const char* name, std::initializer_list<std::pair<const char*, Ref<Object>>> contactValues = {})
    {
        // The extra contact values go to the company, not to the debitor: limit, overdraft
        // permission, dubious flag and short name are all kept on the contact.
        auto company = insertRow(*context, "Contacts_Company", {{"name", text(name)}});
        // Set while no debitor is linked to the company yet, so a value such as creditLimit has no
        // debitor to judge at this point.
        for (const auto& [key, value] : contactValues)
            company->takeValueForKey(value.get(), *text(key));
        // The location has a city but no country; the test of the business's country on save
        // depends on that gap.
        company->addObjectToBothSidesOfRelationshipWithKey(insertRow(*context, "Contacts_Location", {{"city", text("Essen")}}).get(), *text("location"));
        auto debitor = insertRow(*context, "Contacts_Debitor", {});
        // A debitor reaches its party through "contact", a creditor through "company". Setting
        // both sides keeps the inverse relationship in step before anything is saved.
        debitor->addObjectToBothSidesOfRelationshipWithKey(company.get(), *text("contact"));
        return debitor;
    }

    // Callers set off the judging themselves afterwards, through validateDubiosityOfDebitor or by
    // changing the contact's limit or permission.
    void addOpenItem(OVObject& debitor, double total)
    {
        auto item = insertRow(*context, "Contacts_OpenInvoiceRecord", {{"total", Number::numberWithDouble(total)}});
        debitor.addObjectToBothSidesOfRelationshipWithKey(item.get(), *text("openInvoiceRecords"));
    }
};

// Countries by code and by name: one found is the answer, none or several are nil (a name may
// make a new one); on letters Germany is written as nothing.
TEST_F(ContactsAccounts, CountriesAreFoundByCodeAndNameAndWrittenOnLettersWhenForeign)
{
    // The five rows cover each outcome: DE is unique by code and name, AT is one code with two
    // names, and Georgia is one name with the two codes GE and US-GA.
    auto germany = insertRow(*context, "Contacts_Country", {{"name", text("Deutschland")}, {"countryCode", text("DE")}});
    insertRow(*context, "Contacts_Country", {{"name", text("Österreich")}, {"countryCode", text("AT")}});
    insertRow(*context, "Contacts_Country", {{"name", text("Austria")}, {"countryCode", text("AT")}});
    insertRow(*context, "Contacts_Country", {{"name", text("Georgia")}, {"countryCode", text("GE")}});
    insertRow(*context, "Contacts_Country", {{"name", text("Georgia")}, {"countryCode", text("US-GA")}});
    context->saveChanges();

    EXPECT_EQ(valueText(germany.get(), "letterRepresentation"), "");
    // The name Georgia occurs twice, but the code GE only once, so the search by code still has a
    // single answer.
    EXPECT_EQ(valueText(Contacts_Country::countryForCountryCode(*text("GE"), *context).get(), "letterRepresentation"), "Georgia");
    EXPECT_EQ(Contacts_Country::countryForCountryCode(*text("DE"), *context).get(), germany.get());
    EXPECT_FALSE(Contacts_Country::countryForCountryCode(*text("FR"), *context));
    // Capturing starts after the search for FR, so the message looked for below can only come from
    // the ambiguous code AT.
    LogCapture log;
    EXPECT_FALSE(Contacts_Country::countryForCountryCode(*text("AT"), *context));
    EXPECT_TRUE(log.contains("Multiple Countries with code AT"));

    // The last argument permits making a missing country; a single match is returned as it is,
    // even with the permission.
    EXPECT_EQ(Contacts_Country::countryNamed(*text("Deutschland"), *context, true).get(), germany.get());
    // The permission covers only a name that is not found. Two matches give nil and must not lead
    // to a third Georgia.
    EXPECT_FALSE(Contacts_Country::countryNamed(*text("Georgia"), *context, true)) << "two of the name";
    EXPECT_FALSE(Contacts_Country::countryNamed(*text("Frankreich"), *context, false));
    EXPECT_EQ(rowCount(*context, "Contacts_Country"), 5u) << "nothing made";
    // The new country is made in the context passed in and is stored only by that context's save,
    // which brings the count from 5 to 6.
    auto made = Contacts_Country::countryNamed(*text("Frankreich"), *context, true);
    EXPECT_EQ(valueText(made.get(), "name"), "Frankreich");
    context->saveChanges();
    EXPECT_EQ(rowCount(*context, "Contacts_Country"), 6u);
}

// A country stored with the former plain membership and no history gets it from 1 January 2000
// when fetched; one with a history keeps it.
TEST_F(ContactsAccounts, TheFormerMembershipMovesIntoTheHistoryWhenFetched)
{
    auto old = insertRow(*context, "Contacts_Country", {{"name", text("Belgien")}, {"europeanUnionOld", Number::numberWithInt(1)}});
    auto kept = insertRow(*context, "Contacts_Country", {{"name", text("Irland")}, {"europeanUnionOld", Number::numberWithInt(1)}});
    // Irland gets a history row of its own from 1973 besides the former value, so the migration
    // has something it must leave alone.
    takeValueForKeyValidFrom(*kept, Number::numberWithInt(1).get(), *text("europeanUnion"), momentOf(1973, 1, 1, 0).get());
    insertRow(*context, "Contacts_Country", {{"name", text("Schweiz")}, {"europeanUnionOld", Number::numberWithInt(0)}});
    context->saveChanges();

    // The move happens on fetching, so the rows are read in the context of another log-on, which
    // does not hold the objects inserted above.
    auto later = logOnWithApplication();
    ASSERT_TRUE(later);
    auto& fetching = *later->editingContext();
    auto countries = fetching.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Country").get(), nullptr, nullptr));
    std::map<std::string, OVObject*> byName;
    for (const auto& country : countries->elements())
        byName[valueText(static_cast<OVObject*>(country.get()), "name")] = static_cast<OVObject*>(country.get());
    // Also guards the table below: looking up a missing name in the map would add a null pointer,
    // which is then dereferenced.
    ASSERT_EQ(byName.size(), 3u);
    struct Case {
        const char* name;
        size_t rows;
        Ref<Date> at;
        const char* member;
    };
    // The Belgien cases sit on both sides of the start: midnight of 1 January 2000 has the value,
    // one second earlier has none. Irland is asked for 1990, where a history begun in 2000 would
    // give nil, so "1" shows that the row from 1973 was kept. Schweiz, stored with 0, gets no
    // history at all.
    for (const Case& c : {Case {"Belgien", 1, momentOf(2000, 1, 1, 0), "1"}, {"Belgien", 1, momentOf(1999, 12, 31, 23, 59, 59), "(nil)"},
             {"Irland", 1, momentOf(1990, 1, 1), "1"}, {"Schweiz", 0, nullptr, "(nil)"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countAt(*byName[c.name], "europeanUnionHistory"), c.rows);
        EXPECT_EQ(textOfValue(valueForKeyAtTime(*byName[c.name], *text("europeanUnion"), c.at.get()).get()), c.member);
    }
    // Fetching only made the history row in memory; this save stores it for the third log-on.
    fetching.saveChanges();
    auto third = logOnWithApplication();
    ASSERT_TRUE(third);
    // One row made for Belgien and the one Irland had from the start; Schweiz adds none.
    EXPECT_EQ(rowCount(*third->editingContext(), "Contacts_Country_europeanUnion"), 2u) << "the migration was saved, once";
}

// Open items above the credit limit make the debitor dubious unless it may overdraw; a new limit
// or permission judges again. A dubious debitor and one made less than 20 days ago pay in advance.
TEST_F(ContactsAccounts, OpenItemsAboveTheLimitMakeTheDebitorDubious)
{
    // A missing limit leaves creditLimit unset, which is a different case from a limit of 0.
    struct Case {
        const char* title;
        std::vector<double> openItems;
        std::optional<double> limit;
        bool overdraft;
        const char* dubious;
    };
    // In the first case 250 + 100 = 350 lies above 300 and the debitor is dubious. A total of
    // exactly 300 is not above the limit, so the comparison is strict. The cleared flag reads as
    // nil, not as 0.
    const Case cases[] = {
        {"250 and 100 above 300", {250, 100}, 300, false, "1"},
        {"overdraft allowed", {250, 100}, 300, true, "(nil)"},
        {"exactly the limit", {300}, 300, false, "(nil)"},
        {"no limit", {250, 100}, std::nullopt, false, "(nil)"},
        {"no open items", {}, 300, false, "(nil)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        // Each debitor starts out flagged as dubious, so the cases expecting nil show that judging
        // also takes the flag away.
        auto debitor = insertDebitor(test.title, {{"debitorDubios", Number::numberWithInt(1)}});
        for (double total : test.openItems)
            addOpenItem(*debitor, total);
        auto contact = as<OVObject>(debitor->valueForKey(*text("contact")));
        contact->takeValueForKey(Number::numberWithInt(test.overdraft ? 1 : 0).get(), *text("allowOverdraft"));
        if (test.limit)
            contact->takeValueForKey(Number::numberWithDouble(*test.limit).get(), *text("creditLimit"));
        // These debitors are not saved, so the judging is called on the debitor directly instead
        // of relying on the contact to find it.
        Contacts_Debitor::validateDubiosityOfDebitor(*debitor);
        EXPECT_EQ(valueText(debitor.get(), "contact.debitorDubios"), test.dubious);
    }

    // Saved, the contact's debitor is found by the contact's key: a lower limit judges it again.
    auto debitor = insertDebitor("Spät GmbH", {{"creditLimit", Number::numberWithInt(1000)}});
    // 250.004 + 100 gives 350.004, and the total is expected as "350.00", so it is shown with two
    // decimals.
    addOpenItem(*debitor, 250.004);
    addOpenItem(*debitor, 100);
    context->saveChanges();
    EXPECT_EQ(valueText(debitor.get(), "openInvoiceTotal"), "350.00");
    auto contact = as<OVObject>(debitor->valueForKey(*text("contact")));
    EXPECT_EQ(Contacts_Debitor::debitorForContact(*contact).get(), debitor.get());
    EXPECT_EQ(valueText(debitor.get(), "advancedPaymentOnly"), "1") << "made just now";
    // The clock is not fixed yet, so a creation date years back takes the age rule out of play and
    // leaves only the dubious flag to decide.
    debitor->takeValueForKey(momentOf(2020, 1, 1).get(), *text("creation"));
    EXPECT_EQ(valueText(debitor.get(), "advancedPaymentOnly"), "(nil)");
    // Nobody calls the judging here: setting the limit to 300, below the open 350, is enough to
    // raise the flag.
    contact->takeValueForKey(Number::numberWithInt(300).get(), *text("creditLimit"));
    EXPECT_EQ(valueText(contact.get(), "debitorDubios"), "1");
    EXPECT_EQ(valueText(debitor.get(), "advancedPaymentOnly"), "1") << "dubious";
    // Besides clearing the flag, the permission keeps the debitor from being dubious for the rest
    // of the test, so the ages below are decided by the creation date alone.
    contact->takeValueForKey(Number::numberWithInt(1).get(), *text("allowOverdraft"));
    EXPECT_EQ(valueText(contact.get(), "debitorDubios"), "(nil)");

    // Ages in seconds, so a change of the clock between the two days moves nothing.
    const Ref<Date> today = momentOf(2024, 3, 21);
    ContactsClock::Fixed now(*today);
    const auto daysBefore = [&](double days) { return Date::dateWithTimeIntervalSince1970(today->timeIntervalSince1970() - days * 86400); };
    struct Age {
        Ref<Date> creation;
        const char* advanced;
    };
    // 20 - 1.0 / 86400 days is one second short of 20 days, 1,727,999 seconds, and still means
    // payment in advance; the full 1,728,000 seconds no longer do. A debitor without a creation
    // date does not count as new.
    for (const Age& age : {Age {daysBefore(19), "1"}, {daysBefore(20 - 1.0 / 86400), "1"}, {daysBefore(20), "(nil)"}, {nullptr, "(nil)"}}) {
        debitor->takeValueForKey(age.creation.get(), *text("creation"));
        EXPECT_EQ(valueText(debitor.get(), "advancedPaymentOnly"), age.advanced) << (age.creation ? age.creation->description()->utf8() : "no date");
    }
}

// Covers two rules: a solvency check older than 365 days, or none at all, looks bad; and entering
// a solvency record withdraws the permission to pay by invoice.
TEST_F(ContactsAccounts, ASolvencyCheckIsOutdatedAfter365Days)
{
    auto debitor = insertDebitor("Prüfbar AG");
    ContactsClock::Fixed now(*momentOf(2024, 6, 30));
    EXPECT_TRUE(Contacts_Debitor::solvencyLooksBadForDebitor(*debitor)) << "never checked";
    // Counted in seconds from the fixed clock, 365 days before 30 June 2024 is 1 July 2023,
    // because 29 February lies between. Exactly that age still passes; one second more does not.
    auto yearAgo = Date::dateWithTimeIntervalSince1970(ContactsClock::now()->timeIntervalSince1970() - 365 * 86400.0);
    debitor->takeValueForKey(yearAgo.get(), *text("solvencyCheckedDate"));
    EXPECT_FALSE(Contacts_Debitor::solvencyLooksBadForDebitor(*debitor));
    debitor->takeValueForKey(Date::dateWithTimeIntervalSince1970(yearAgo->timeIntervalSince1970() - 1).get(), *text("solvencyCheckedDate"));
    EXPECT_TRUE(Contacts_Debitor::solvencyLooksBadForDebitor(*debitor));

    // The permission is granted first, so that the two steps after it can show which of them takes
    // it away: a nil record leaves it, a text removes it.
    debitor->takeValueForKey(Number::numberWithInt(1).get(), *text("invoicePaymentAllowed"));
    debitor->takeValueForKey(nullptr, *text("solvencyRecord"));
    EXPECT_EQ(valueText(debitor.get(), "invoicePaymentAllowed"), "1") << "no record withdraws nothing";
    debitor->takeValueForKey(text("Bonität 2").get(), *text("solvencyRecord"));
    EXPECT_EQ(valueText(debitor.get(), "invoicePaymentAllowed"), "(nil)");
}

// assignRevenue keeps one figure for each year of a debitor: the second call for 2023 turns 1000
// into 1200 and leaves the 1500 of 2024 untouched.
TEST_F(ContactsAccounts, TheRevenueOfAYearIsReplacedOrAdded)
{
    auto debitor = insertDebitor("Umsatz KG");
    Contacts_Debitor::assignRevenue(Number::numberWithInt(1000).get(), Number::numberWithInt(2023).get(), *debitor);
    Contacts_Debitor::assignRevenue(Number::numberWithInt(1500).get(), Number::numberWithInt(2024).get(), *debitor);
    Contacts_Debitor::assignRevenue(Number::numberWithInt(1200).get(), Number::numberWithInt(2023).get(), *debitor);
    context->saveChanges();
    // Read through a second log-on, so the figures compared are the stored ones and not those
    // still held by the first context.
    auto later = logOnWithApplication();
    ASSERT_TRUE(later);
    auto records = later->editingContext()->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_RevenueRecord").get(), nullptr, nullptr));
    std::map<std::string, std::string> revenues;
    for (const auto& record : records->elements())
        revenues[valueText(static_cast<OVObject*>(record.get()), "year")] = valueText(static_cast<OVObject*>(record.get()), "revenue");
    EXPECT_EQ(revenues, (std::map<std::string, std::string> {{"2023", "1200"}, {"2024", "1500"}}));
}

// While contacts must be qualified, an account without the party's number is not saved, with the
// message naming it; otherwise a party without a country gets the business's on save.
TEST_F(ContactsAccounts, AnAccountWithoutNumberIsRefusedWhileQualificationIsRequired)
{
    auto home = insertRow(*context, "Contacts_Country", {{"name", text("Deutschland")}});
    auto business = insertRow(*context, "Contacts_Business", {{"name", text("Nordhandel")}});
    business->addObjectToBothSidesOfRelationshipWithKey(insertRow(*context, "Contacts_Location", {{"city", text("Kiel")}}).get(), *text("location"));
    // The country is set on the business's location, the place from which a party without a
    // country takes it on save.
    as<OVObject>(business->valueForKey(*text("location")))->takeValueForKey(home.get(), *text("country"));
    context->saveChanges();

    auto debitor = insertDebitor("Ohne Nummer GmbH");
    debitor->addObjectToBothSidesOfRelationshipWithKey(business.get(), *text("business"));
    auto creditor = insertRow(*context, "Contacts_Creditor", {});
    // The creditor shares the debitor's company, so both refusals name the same party and differ
    // only in the kind of account.
    creditor->addObjectToBothSidesOfRelationshipWithKey(as<OVObject>(debitor->valueForKey(*text("contact"))).get(), *text("company"));
    creditor->addObjectToBothSidesOfRelationshipWithKey(business.get(), *text("business"));
    {
        // The setting applies only inside this block. The refused save keeps the changes in the
        // context, so the same rows can be corrected and saved again.
        ScopedUserDefault required("ContactQualificationRequired", text("YES").get());
        EXPECT_EQ(saveRefusal(*context), "The debitor Ohne Nummer GmbH has no debitor number and cannot be saved.");
        // The debitor number belongs to the contact. With it in place the debitor passes, and the
        // next save gets as far as the creditor.
        as<OVObject>(debitor->valueForKey(*text("contact")))->takeValueForKey(text("4711").get(), *text("debitorIdent"));
        EXPECT_EQ(saveRefusal(*context), "The creditor Ohne Nummer GmbH has no creditor number and cannot be saved.");
    }
    // The creditor still has no number; the save succeeds because the requirement ended with the
    // block.
    EXPECT_EQ(saveRefusal(*context), "");
    auto later = logOnWithApplication();
    ASSERT_TRUE(later);
    auto stored = later->editingContext()->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Debitor").get(), nullptr, nullptr));
    ASSERT_EQ(stored->count(), 1u);
    // insertDebitor gave the location only a city, so this country can only have been filled in by
    // the save.
    EXPECT_EQ(valueText(as<OVObject>(stored->firstObject()), "contact.location.country.name"), "Deutschland") << "the business's country, saved";
}

TEST_F(ContactsAccounts, TheCatchAllDebitorAndTheUsersCreditorAreFound)
{
    // The catch-all debitor is recognised by its name. "Diversity Partners" shares the first six
    // letters and must not count, while "Diverser Lieferant" further down does.
    auto anyone = insertDebitor("Diverser Kunde", {{"shortName", text("DIV")}});
    insertDebitor("Diversity Partners");
    auto creditor = insertRow(*context, "Contacts_Creditor", {});
    auto supplier = insertRow(*context, "Contacts_Company", {{"name", text("Holz & Co")}});
    creditor->addObjectToBothSidesOfRelationshipWithKey(supplier.get(), *text("company"));
    context->saveChanges();
    EXPECT_EQ(Contacts_Debitor::diverserDebitorWithEditingContext(*context).get(), anyone.get());
    EXPECT_EQ(valueText(anyone.get(), "name"), "Diverser Kunde");
    // With a short name the form is "short - name"; without one it is the plain name, as the
    // creditor shows before and after its company gets one.
    EXPECT_EQ(valueText(anyone.get(), "namePreferringShort"), "DIV - Diverser Kunde");
    EXPECT_EQ(valueText(creditor.get(), "namePreferringShort"), "Holz & Co");
    supplier->takeValueForKey(text("HOLZ").get(), *text("shortName"));
    EXPECT_EQ(valueText(creditor.get(), "namePreferringShort"), "HOLZ - Holz & Co");

    EXPECT_FALSE(Contacts_Creditor::currentCreditorWithEditingContext(*context)) << "no creditor of ROOT yet";
    auto root = context->currentUser();
    ASSERT_TRUE(root);
    // The current creditor is found through its link to the logged-on user, so the same creditor
    // that was not found above is the answer once linked and saved.
    creditor->addObjectToBothSidesOfRelationshipWithKey(root.get(), *text("user"));
    context->saveChanges();
    EXPECT_EQ(Contacts_Creditor::currentCreditorWithEditingContext(*context).get(), creditor.get());

    // A second match makes the answer nil instead of an arbitrary one of the two.
    insertDebitor("Diverser Lieferant");
    context->saveChanges();
    EXPECT_FALSE(Contacts_Debitor::diverserDebitorWithEditingContext(*context)) << "two catch-all debitors";
}
