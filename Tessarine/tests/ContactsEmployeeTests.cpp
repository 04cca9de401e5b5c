/*
 * Checks which employee the Contacts logic takes for a user and how absences are counted in
 * working days and set against the vacation entitlement. Each test logs on to a scratch database,
 * inserts its own rows through the shared context and compares what the employee, business and
 * holiday logic answers with values worked out by hand. The fixture's connection, context and root
 * belong together: a test that logs on again must take all three anew. Rows are saved before
 * another log-on or session is asked about them, since that one reads the database and not this
 * context's unsaved objects. The absence tests add dated rows to the same fixture and read their
 * day counts both from the static functions and from the objects' own keys.
 */
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Values/Date.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Absences.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"
#include "Webbara/Sessions/SRWebSession.h"
#include "Webbara/Sessions/SRWebSessionManager.h"

class ContactsEmployees : public ContactsLoggedOnTest {
protected:
    // Leaves root as the user object of the logged-on context, which insertEmployee can relate to
    // an employee directly.
    void SetUp() override
    {
        ContactsLoggedOnTest::SetUp();
        // A failed ASSERT in the base leaves only the base's SetUp, so without this check the next
        // line would use a context that may not exist.
        if (HasFatalFailure())
            return;
        root = context->currentUser();
        ASSERT_TRUE(root);
    }

    // An employee: the person of the name, working for the business, logging on as the user.
    Ref<OVObject> insertEmployee(const char* name, OVObject* business, OVObject* user)
    {
        // The name goes to the person and not to the employee; tests that read the employee's
        // "name" therefore also check that it is taken from the person.
        auto person = insertRow(*context, "Contacts_Person", {{"name", text(name)}});
        auto employee = insertRow(*context, "Contacts_Employee", {});
        // Setting both sides keeps the person's and the employee's ends of the relationship in
        // step in memory, before anything is saved.
        employee->addObjectToBothSidesOfRelationshipWithKey(person.get(), *text("person"));
        // Null leaves the relationship empty: an employee without a user is not found by user
        // name, one without a business matches no default business.
        if (business)
            employee->addObjectToBothSidesOfRelationshipWithKey(business, *text("business"));
        if (user)
            employee->addObjectToBothSidesOfRelationshipWithKey(user, *text("user"));
        // Nothing is saved here; the caller saves once its rows are complete.
        return employee;
    }

    // An object of the current context. After another log-on it has to be read again from the new
    // context, as the tests that log on twice do.
    Ref<OVObject> root;
};

TEST_F(ContactsEmployees, AnEmployeeIsNamedByItsPersonAndCountsFromTheYearItIsMadeIn)
{
    // The clock has to be fixed before the employee is inserted, because the year is taken when
    // the row is made. With 1 July 2023 the expected year is 2023 whenever the test runs.
    ContactsClock::Fixed now(*Date::dateWithYear(2023, 7, 1, 12, 0, 0, nullptr));
    auto employee = insertEmployee("Erika Mustermann", nullptr, nullptr);
    EXPECT_EQ(valueText(employee.get(), "name"), "Erika Mustermann");
    EXPECT_EQ(valueText(employee.get(), "remainingVacationEntitlementCurrentYear"), "2023");
}

// The employee of a user name, letter case ignored; among several those of the default business,
// else the last; the current one is the logged-on user's, remembered per database.
TEST_F(ContactsEmployees, TheEmployeeOfAUserIsTheDefaultBusinesssAndRememberedPerDatabase)
{
    auto north = insertRow(*context, "Contacts_Business", {{"name", text("Nordhandel")}});
    auto south = insertRow(*context, "Contacts_Business", {{"name", text("Südhandel")}});
    // Both employees belong to the same user, so the user name alone cannot decide and the default
    // business has to.
    insertEmployee("Erika Nord", north.get(), root.get());
    insertEmployee("Erika Süd", south.get(), root.get());
    context->saveChanges();
    struct Case {
        const char* defaultBusiness;
        const char* found;
    };
    // The fetch has no sort order, so the test reads which employee comes last instead of assuming
    // that it is the one inserted last.
    auto all = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Employee").get(), nullptr, nullptr));
    // Kept in a variable that outlives the loop, because the cases hold bare pointers into its
    // characters.
    const std::string lastFetched = valueText(as<OVObject>(all->lastObject()), "name");
    // The default names a part of the business name: "Süd" finds Südhandel and "Nord" finds
    // Nordhandel, while "Ost" fits neither and falls back to the last employee fetched.
    for (const Case& c : {Case {"Süd", "Erika Süd"}, {"Nord", "Erika Nord"}, {"Ost", lastFetched.c_str()}, {"", lastFetched.c_str()}}) {
        ScopedUserDefault business("Default_Business", text(c.defaultBusiness).get());
        // The user logged on as ROOT is asked for as "root", which covers the letter case in every
        // round.
        EXPECT_EQ(valueText(Contacts_Employee::employeeWithEditingContext(*context, *text("root")).get(), "name"), c.found) << c.defaultBusiness;
    }
    // An unknown user name gives null; the fallback to the last employee applies among the user's
    // own employees, not among all.
    EXPECT_FALSE(Contacts_Employee::employeeWithEditingContext(*context, *text("nobody")));

    ScopedUserDefault business("Default_Business", text("Süd").get());
    auto current = Contacts_Employee::currentEmployeeWithEditingContext(*context);
    EXPECT_EQ(valueText(current.get(), "name"), "Erika Süd");
    // The pointers are compared, not the names: both classes must answer the same object.
    EXPECT_EQ(Contacts_Business::currentEmployeeWithEditingContext(*context).get(), current.get());
    auto ofUser = Contacts_Employee::employeeForUser(*root);
    ASSERT_TRUE(ofUser) << "by the user's key";
    EXPECT_EQ(ofUser->valueForKey(*text("user")).get(), root.get());

    // Another database of the same process has none: nothing of this one is answered there.
    ScratchFolder otherFolder;
    // A second file with the application imported but no employee, so any employee answered there
    // would have to come from the first database.
    auto otherFile = otherFolder.path->stringByAppendingPathComponent(*text("Other.sqlite"));
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(1).get(), *text("forceUpdate"));
    ASSERT_TRUE(importAsRootIntoFile(*otherFile, programResourcePaths()).applicationImported);
    auto other = logOnToFile(*otherFile, "ROOT");
    ASSERT_TRUE(other);
    other->editingContext()->loadApplication(text("Tessarine").get());
    // The default business is still "Süd" here, so only the database differs between the two
    // questions.
    EXPECT_FALSE(Contacts_Employee::currentEmployeeWithEditingContext(*other->editingContext()));
    // Asked again after the other database was: a single remembered employee for the whole process
    // would have been replaced by the empty answer.
    EXPECT_EQ(Contacts_Employee::currentEmployeeWithEditingContext(*context).get(), current.get());
}

// An employee in a profit centre sees only that centre's business, whatever the default business;
// the centre is selected among all, or alone shown.
TEST_F(ContactsEmployees, AnEmployeesProfitCenterDecidesTheBusinessOfTheForms)
{
    auto north = insertRow(*context, "Contacts_Business", {{"name", text("Nordhandel")}});
    auto south = insertRow(*context, "Contacts_Business", {{"name", text("Südhandel")}});
    auto sales = insertRow(*context, "Contacts_ProfitCenter", {{"name", text("Süd Verkauf")}});
    south->addObjectToBothSidesOfRelationshipWithKey(sales.get(), *text("profitCenters"));
    north->addObjectToBothSidesOfRelationshipWithKey(insertRow(*context, "Contacts_ProfitCenter", {{"name", text("Nord Lager")}}).get(), *text("profitCenters"));
    // The logged-on user's employee works in the centre "Süd Verkauf", which belongs to Südhandel.
    // This is the chain that has to lead from the user to the business.
    sales->addObjectToBothSidesOfRelationshipWithKey(insertEmployee("Erika Süd", south.get(), root.get()).get(), *text("employees"));
    context->saveChanges();

    // The default points to the other business on purpose: if it still counted, Nordhandel would
    // be shown.
    ScopedUserDefault business("Default_Business", text("Nord").get());
    for (bool selectOnly : {false, true}) {
        SCOPED_TRACE(selectOnly ? "select only" : "restrict");
        // Fresh display groups for each round, since the call narrows and selects in the groups it
        // is given.
        auto businesses = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Contacts_Business"), context);
        auto profitCenters = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Contacts_ProfitCenter"), context);
        Contacts_Business::forceBusinessOnDisplayGroup(*businesses, *profitCenters, selectOnly);
        ASSERT_EQ(businesses->displayedObjects().count(), 1u);
        EXPECT_EQ(valueText(as<OVObject>(businesses->displayedObjects().firstObject()), "name"), "Südhandel");
        // Selecting leaves both centres on display, restricting leaves the employee's own; in both
        // rounds the businesses shrink to one and the same centre is selected.
        EXPECT_EQ(profitCenters->displayedObjects().count(), selectOnly ? 2u : 1u);
        EXPECT_EQ(valueText(as<OVObject>(profitCenters->selectedObject()), "name"), "Süd Verkauf");
    }
}

namespace {

// Midnight unless an hour is given, so that a plain day as the last day means its start, while an
// hour can set the exact end of an absence.
Ref<Date> dayAt(int year, int month, int day, int hour = 0) { return Date::dateWithYear(year, month, day, hour, 0, 0, nullptr); }

} // namespace

class ContactsAbsences : public ContactsEmployees {
protected:
    // Inserts an absence of the named entity without saving it. A null last day is allowed and
    // stands for an absence whose end is not entered yet.
    Ref<OVObject> insertAbsence(const char* entity, OVObject& employee, Ref<Date> first, Ref<Date> last, bool halfFirst = false, bool halfLast = false)
    {
        auto absence = insertRow(*context, entity, {{"date", first}, {"toDate", last}});
        // Noon in "time" makes the first day a half one. The date part is a fixed 1 January 2024
        // whatever the absence's own days are, so the hour is what counts.
        if (halfFirst)
            absence->takeValueForKey(dayAt(2024, 1, 1, 12).get(), *text("time"));
        if (halfLast)
            absence->takeValueForKey(dayAt(2024, 1, 1, 12).get(), *text("toTime"));
        absence->addObjectToBothSidesOfRelationshipWithKey(&employee, *text("employee"));
        return absence;
    }
};

// Working days of a vacation: weekends and general holidays left out, Saturdays counted for those
// who work on them, half first and last days, only the days of the year asked; the clock changes
// of March and October count each day once.
TEST_F(ContactsAbsences, AVacationCountsItsWorkingDaysInTheYear)
{
    auto employee = insertEmployee("Erika Mustermann", nullptr, root.get());
    auto saturdays = insertEmployee("Sam Samstag", nullptr, nullptr);
    // The flag is the only difference that matters between the two employees: the same Friday to
    // Monday gives 2 days for one and 3 for the other.
    saturdays->takeValueForKey(Number::numberWithInt(1).get(), *text("workingSaturdays"));
    // Dated 2019 but with an iteration, so it must also take 1 May 2024 out of the third case.
    insertRow(*context, "Contacts_GeneralHoliday", {{"date", dayAt(2019, 5, 1)}, {"iteration", Number::numberWithInt(4)}, {"subject", text("Maifeiertag")}});
    // Without an iteration, and outside every range in the table, so it must not change any of the
    // counts.
    insertRow(*context, "Contacts_GeneralHoliday", {{"date", dayAt(2023, 12, 26)}, {"subject", text("Zweiter Weihnachtstag 2023")}});
    context->saveChanges();
    struct Case {
        const char* why;
        OVObject* who;
        Ref<Date> first;
        Ref<Date> last;
        bool halfFirst;
        bool halfLast;
        int year;
        const char* days;
    };
    // Worked through: 7 June 2024 is a Friday, so up to Monday the 10th two working days remain.
    // 29 April to 3 May has five, less 1 May. Three days with two halves give 3 - 0.5 - 0.5 = 2,
    // but a single day marked half at both ends loses one half, not two. 28 December to 3 January
    // has Thursday and Friday in 2023 and Monday to Wednesday in 2024; New Year's Day counts
    // because no holiday row names it. The clock change cases are two full weeks each, hence 10.
    const Case cases[] = {
        {"Friday to Monday", employee.get(), dayAt(2024, 6, 7), dayAt(2024, 6, 10), false, false, -1, "2"},
        {"Friday to Monday, Saturdays worked", saturdays.get(), dayAt(2024, 6, 7), dayAt(2024, 6, 10), false, false, -1, "3"},
        {"a week over the yearly 1 May", employee.get(), dayAt(2024, 4, 29), dayAt(2024, 5, 3), false, false, -1, "4"},
        {"three days, half first and last", employee.get(), dayAt(2024, 6, 11), dayAt(2024, 6, 13), true, true, -1, "2"},
        {"one day, both halves", employee.get(), dayAt(2024, 6, 11), dayAt(2024, 6, 11), true, true, -1, "0.5"},
        {"one day", employee.get(), dayAt(2024, 6, 11), dayAt(2024, 6, 11), false, false, -1, "1"},
        {"over the year's end, all", employee.get(), dayAt(2023, 12, 28), dayAt(2024, 1, 3), false, false, -1, "5"},
        {"over the year's end, 2023", employee.get(), dayAt(2023, 12, 28), dayAt(2024, 1, 3), false, false, 2023, "2"},
        {"over the year's end, 2024", employee.get(), dayAt(2023, 12, 28), dayAt(2024, 1, 3), false, false, 2024, "3"},
        {"the week of the March clock change", employee.get(), dayAt(2024, 3, 25), dayAt(2024, 4, 5), false, false, -1, "10"},
        {"the week of the October clock change", employee.get(), dayAt(2024, 10, 21), dayAt(2024, 11, 1), false, false, -1, "10"},
        {"last before first", employee.get(), dayAt(2024, 6, 12), dayAt(2024, 6, 11), false, false, -1, "0"},
        {"no last day", employee.get(), dayAt(2024, 6, 12), nullptr, false, false, -1, "(nil)"},
    };
    // The vacations stay in the context and overlap for the same employee; each count must depend
    // on its own row alone.
    for (const Case& c : cases) {
        auto vacation = insertAbsence("Contacts_Holiday", *c.who, c.first, c.last, c.halfFirst, c.halfLast);
        // A last day before the first, as an older row may hold it: entered, it would move the first.
        if (c.last && c.last->compare(*c.first) == ComparisonResult::Ascending)
            vacation->takeStoredValueForKey(c.first.get(), *text("date"));
        // The year -1 asks for the days of all years. A missing last day gives null, shown as
        // "(nil)", while a last day before the first gives a real 0.
        EXPECT_EQ(textOfValue(Contacts_Holiday::vacationDaysInYear(c.year, *vacation).get()), c.days) << c.why;
        // The object's own key has no year to pass, so it can be compared only where the whole
        // vacation was asked for.
        if (c.year == -1)
            EXPECT_EQ(valueText(vacation.get(), "vacationDays"), c.days) << c.why;
    }
    // The last day is filled in by the save, so the check has to come after it; before, the row
    // has none.
    auto unfinished = insertAbsence("Contacts_Illness", *employee, dayAt(2024, 2, 5), nullptr);
    context->saveChanges();
    EXPECT_EQ(valueText(unfinished.get(), "toDate"), valueText(unfinished.get(), "date")) << "saved without last day, it ends on its first";
}

// The remaining entitlement: the entitlement valid at the year's end, the carry-over in the current
// year only, less the approved vacations; approving rewrites the stored value; illnesses make the
// employee unavailable without costing entitlement.
TEST_F(ContactsAbsences, ApprovedVacationsCostEntitlementAndAbsencesMakeUnavailable)
{
    auto employee = insertEmployee("Erika Mustermann", nullptr, root.get());
    // Replaces the year set when the employee was made, so the carry-over belongs to 2024 whatever
    // the clock says.
    employee->takeValueForKey(Number::numberWithInt(2024).get(), *text("remainingVacationEntitlementCurrentYear"));
    employee->takeValueForKey(Number::numberWithFloat(3).get(), *text("remainingVacationEntitlementForLastYear"));
    // Three days of carry-over are stored already, yet the answer is 0 because no entitlement is
    // valid.
    EXPECT_EQ(textOfValue(Contacts_Employee::remainingVacationEntitlementForEmployee(*employee, 2024).get()), "0") << "no entitlement: carry-over or not";
    // Two values with different starting days: 28 from 2020 and 30 from 1 July 2024. The end of
    // 2024 falls under the second, so the whole year gets 30 and is not split at July.
    takeValueForKeyValidFrom(*employee, Number::numberWithInt(28).get(), *text("vacationEntitlement"), dayAt(2020, 1, 1).get());
    takeValueForKeyValidFrom(*employee, Number::numberWithInt(30).get(), *text("vacationEntitlement"), dayAt(2024, 7, 1).get());
    EXPECT_EQ(textOfValue(Contacts_Employee::remainingVacationEntitlementForEmployee(*employee, 2024).get()), "30");
    // Until this flag is set the 3 carried-over days are ignored; with it 2024 has 30 + 3 = 33,
    // and the stored value follows without a save.
    employee->takeValueForKey(Number::numberWithInt(1).get(), *text("honorLastYearVacationEntitlement"));
    EXPECT_EQ(textOfValue(Contacts_Employee::remainingVacationEntitlementForEmployee(*employee, 2024).get()), "33");
    EXPECT_EQ(textOfValue(Contacts_Employee::remainingVacationEntitlementForEmployee(*employee, 2023).get()), "28") << "carried over into 2024 only";
    EXPECT_EQ(valueText(employee.get(), "remainingVacationEntitlementForCurrentYear"), "33") << "stored when the carry-over began to count";

    // Monday to Friday, five working days, which will cost entitlement once approved.
    auto vacation = insertAbsence("Contacts_Holiday", *employee, dayAt(2024, 6, 10), dayAt(2024, 6, 14));
    // Monday to Wednesday, ending at 18:00 on the last day; the hour matters for availability
    // below but not for the count of 3 days.
    insertAbsence("Contacts_Illness", *employee, dayAt(2024, 9, 2), dayAt(2024, 9, 4, 18));
    context->saveChanges();
    EXPECT_EQ(textOfValue(Contacts_Employee::remainingVacationEntitlementForEmployee(*employee, 2024).get()), "33") << "not approved";
    EXPECT_TRUE(Contacts_Employee::employeeAvailableAtDate(*employee, *dayAt(2024, 6, 12))) << "an application does not keep from work";
    // Setting the approver is what turns the application into an approved vacation; the stored
    // remainder is read after the save.
    vacation->takeValueForKey(root.get(), *text("approvedBy"));
    context->saveChanges();
    // 33 - 5 = 28. That this equals the older entitlement is chance; the illness of September is
    // not taken off.
    EXPECT_EQ(valueText(employee.get(), "remainingVacationEntitlementForCurrentYear"), "28") << "the approval rewrote it";
    EXPECT_FALSE(Contacts_Employee::employeeAvailableAtDate(*employee, *dayAt(2024, 6, 12)));
    // The end itself still belongs to the absence: unavailable at 18:00, available again at 19:00.
    EXPECT_FALSE(Contacts_Employee::employeeAvailableAtDate(*employee, *dayAt(2024, 9, 4, 18))) << "the end at its stored time";
    EXPECT_TRUE(Contacts_Employee::employeeAvailableAtDate(*employee, *dayAt(2024, 9, 4, 19)));
    EXPECT_EQ(textOfValue(Contacts_Employee::illnessDaysForEmployee(*employee, 2024).get()), "3");
    // Year 0 gives null and not a count of 0.
    EXPECT_FALSE(Contacts_Employee::illnessDaysForEmployee(*employee, 0));
    EXPECT_EQ(textOfValue(valueForKeyAtTime(*employee, *text("vacationEntitlement"), dayAt(2024, 12, 31).get()).get()), "30");

    // A vacation without last day is not approved; an approved one is not deleted.
    auto open = insertAbsence("Contacts_Holiday", *employee, dayAt(2024, 8, 5), nullptr);
    // The approval is refused by leaving the value empty rather than by an error, so the test
    // reads it back.
    open->takeValueForKey(root.get(), *text("approvedBy"));
    EXPECT_EQ(valueText(open.get(), "approvedBy"), "(nil)");
    // An answer other than null is the reason against deleting; null means the deletion may go
    // ahead.
    EXPECT_TRUE(vacation->validateForDelete()) << "approved";
    EXPECT_FALSE(open->validateForDelete()) << "applied for only";
}

// A list's days are counted with one fetch of the general holidays and remembered: drawn again they
// cost no fetch; other days count anew, a new general holiday only when counted again (Recalculate).
TEST_F(ContactsAbsences, AListCountsItsDaysWithOneHolidayFetchAndRemembersThem)
{
    auto employee = insertEmployee("Erika Mustermann", nullptr, root.get());
    auto list = MutableArray::array();
    // Five weeks from Monday, 3 June 2024, in turn vacation and illness. The last asks for 31 to
    // 35 June, which the date has to carry over to 1 to 5 July for its count to be 5.
    for (int week = 0; week < 5; ++week)
        list->addObject(insertAbsence(week % 2 ? "Contacts_Illness" : "Contacts_Holiday", *employee, dayAt(2024, 6, 3 + 7 * week), dayAt(2024, 6, 7 + 7 * week)).get());
    context->saveChanges();
    // Vacations and illnesses keep their count under different keys, so the entity decides which
    // one is read.
    auto daysOf = [](Object* absence) {
        return valueText(as<OVObject>(absence), as<OVObject>(absence)->isKindOfEntityNamed(*text("Contacts_Illness")) ? "illnessDays" : "vacationDays");
    };

    // The counter only grows, so the difference to a value noted before gives the fetches of the
    // step between.
    uint32_t before = context->fetchCounter();
    // Has to run before the rows are read: it counts the whole list in one go, and the reads below
    // then find the results remembered.
    Contacts_Holiday::countDaysOfAbsences(*list);
    EXPECT_LE(context->fetchCounter() - before, 2u) << "the general holidays (and the employee) once for the list, not once a row";
    // Noted anew, so that the reads are measured without the fetches the counting itself was
    // allowed.
    before = context->fetchCounter();
    for (const auto& absence : list->elements())
        EXPECT_EQ(daysOf(absence.get()), "5");
    EXPECT_EQ(context->fetchCounter(), before) << "remembered";

    auto* first = as<OVObject>(list->firstObject());
    // 4 June is a Tuesday in the first vacation's week, so a fresh count of that week would give
    // 4; the remembered 5 shows that a new holiday alone does not discard it.
    insertRow(*context, "Contacts_GeneralHoliday", {{"date", dayAt(2024, 6, 4)}, {"subject", text("Betriebsfeier")}});
    context->saveChanges();
    EXPECT_EQ(daysOf(first), "5") << "until counted again";
    // Changing the last day makes the remembered count invalid: 3 to 6 June are four working days,
    // less the new holiday on the 4th, which leaves 3.
    first->takeValueForKey(dayAt(2024, 6, 6).get(), *text("toDate"));
    EXPECT_EQ(daysOf(first), "3") << "other days count anew, with the new holiday";
    // The second argument has the days counted again even where a count is remembered. The two
    // rows read afterwards lie in other weeks, so they must stay at 5.
    Contacts_Holiday::countDaysOfAbsences(*list, true);
    EXPECT_EQ(daysOf(list->objectAtIndex(2)), "5");
    auto* second = as<OVObject>(list->objectAtIndex(1));
    EXPECT_EQ(daysOf(second), "5") << "no holiday in its week";
}

// The current employee belongs to the log-on: users logged on one after the other in one process
// each get their own, and a log-off forgets it, so that the next log-on finds the user's employee
// as it is then.
TEST_F(ContactsEmployees, TheCurrentEmployeeIsTheLogOnsAndForgottenAtLogOff)
{
    ASSERT_TRUE(addDatabaseUsers(*file, {{"ANNA", "a"}}));
    auto logOnAgain = [this] {
        // The old connection is given up before the new one is made. With a single assignment the
        // new log-on would take place while the old one still stood, and nothing would have been
        // forgotten in between.
        connection = nullptr;
        connection = logOnWithApplication();
        // Context and root came from the old connection and must not be used after it is gone.
        context = connection->editingContext();
        root = context->currentUser();
    };
    logOnAgain();
    auto first = insertEmployee("Erika Erst", nullptr, root.get());
    insertEmployee("Anna Eigen", nullptr, context->userForUserName(*text("ANNA")).get());
    context->saveChanges();
    EXPECT_EQ(valueText(Contacts_Employee::currentEmployeeWithEditingContext(*context).get(), "name"), "Erika Erst");
    // The second round logs ANNA on after her first connection ended with the round, so her
    // employee has to be found again and not just once.
    for (int round = 0; round < 2; ++round) {
        auto anna = logOnToFile(*file, "ANNA", false, "a");
        ASSERT_TRUE(anna);
        anna->editingContext()->loadApplication(text("Tessarine").get());
        EXPECT_EQ(valueText(Contacts_Employee::currentEmployeeWithEditingContext(*anna->editingContext()).get(), "name"), "Anna Eigen");
        // Asked while ANNA is still logged on: her log-on must not replace the employee remembered
        // for ROOT's context.
        EXPECT_EQ(valueText(Contacts_Employee::currentEmployeeWithEditingContext(*context).get(), "name"), "Erika Erst");
    }

    // ROOT works as another employee from now on: the next log-on finds that one.
    first->removeObjectFromBothSidesOfRelationshipWithKey(root.get(), *text("user"));
    insertEmployee("Erika Zweit", nullptr, root.get());
    // The save must come before the log-on, because the new context reads the change from the
    // file.
    context->saveChanges();
    logOnAgain();
    EXPECT_EQ(valueText(Contacts_Employee::currentEmployeeWithEditingContext(*context).get(), "name"), "Erika Zweit");
}

// In a web session the current employee is the visitor's: a database user's employee, a website
// user's through its website-user row; a session without either has none, and the host's own
// log-on keeps its own employee.
TEST_F(ContactsEmployees, AWebSessionsEmployeeIsTheVisitors)
{
    ASSERT_TRUE(addDatabaseUsers(*file, {{"ANNA", "a"}}));
    addWebsiteUsers({{"clara", "secret"}});
    connection = logOnWithApplication();
    context = connection->editingContext();
    root = context->currentUser();
    // Clara exists as a website user and not as a database user, so her row is looked up in the
    // entity that is named to the session manager below.
    auto clara = context->objectForEntityName(*text("Demo_WebUser"), *text("username"), text("clara").get());
    ASSERT_TRUE(clara);
    insertEmployee("Robert Wurzel", nullptr, root.get());
    insertEmployee("Anna Eigen", nullptr, context->userForUserName(*text("ANNA")).get());
    // She gets no database user; the key of her website-user row is the one link between her and
    // her employee.
    auto claras = insertEmployee("Clara Netz", nullptr, nullptr);
    claras->takeValueForKey(clara->primaryKey().get(), *text("websiteuserId"));
    context->saveChanges();
    EXPECT_EQ(valueText(Contacts_Employee::employeeForWebsiteUser(*clara).get(), "name"), "Clara Netz");

    // The web host's settings for these sessions, given up again however the test ends.
    struct WebService {
        // The manager is shared by the whole process, so settings left behind would reach later
        // tests.
        SRWebSessionManager& manager = SRWebSessionManager::sharedManager();
        explicit WebService(OVEditingContext& context)
        {
            // The cast is unchecked: the context passed in must really be an application context.
            manager.setApplicationContext(static_cast<OVApplicationContext*>(&context));
            SRWebSessionManager::setUserEntityName(text("Demo_WebUser").get());
            // Website users work as ANNA, who has an employee of her own. If the database user
            // decided, clara and nobody would both be answered "Anna Eigen".
            SRWebSessionManager::setWebsiteUsersDatabaseUser(text("ANNA").get());
        }
        ~WebService()
        {
            // The sessions go first, while the application context and the user settings they were
            // made with are still in place.
            manager.removeAllSessions();
            manager.setApplicationContext(nullptr);
            SRWebSessionManager::setUserEntityName(nullptr);
            SRWebSessionManager::setWebsiteUsersDatabaseUser(nullptr);
        }
    } service(*context);
    auto& manager = service.manager;
    struct Visitor {
        const char* name;
        SRWebSession::LogOnKind kind;
        const char* employee;
    };
    // The visitor "nobody" has no website-user row and so no employee; "no object" is the text for
    // a null object.
    for (const Visitor& v : {Visitor {"ANNA", SRWebSession::LogOnKind::databaseUser, "Anna Eigen"},
             {"clara", SRWebSession::LogOnKind::websiteUser, "Clara Netz"}, {"nobody", SRWebSession::LogOnKind::websiteUser, "no object"}}) {
        SCOPED_TRACE(v.name);
        SRWebSession* session = manager.sessionForUser(*text(v.name), true, static_cast<int>(v.kind));
        ASSERT_TRUE(session);
        // The session's context is used between prepareForRequest and finishRequest, as one
        // request of the web host would do it.
        session->prepareForRequest();
        OVEditingContext& sessions = *session->formContext();
        auto employee = Contacts_Employee::currentEmployeeWithEditingContext(sessions);
        EXPECT_EQ(valueText(employee.get(), "name"), v.employee);
        // An employee from the host's context would have the right name too, so the context it
        // belongs to is checked as well.
        if (employee)
            EXPECT_EQ(employee->editingContext(), &sessions) << "registered in the session's context";
        session->finishRequest();
    }
    // Asked last, after three visitors in the same process, so none of them may have replaced the
    // host's employee.
    EXPECT_EQ(valueText(Contacts_Employee::currentEmployeeWithEditingContext(*context).get(), "name"), "Robert Wurzel");
}
