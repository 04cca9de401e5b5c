// The vacations and illnesses forms of the contacts module, opened from Forms → Contacts: the
// lists by employee and first day, registering, approving and rejecting, the illness totals, and
// both prints through pdflatex read back with pdftotext.

#include "Appterra/Printing/PrintManager.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

Ref<Date> dayOf(int year, int month, int day, int hour = 0) { return Date::dateWithYear(year, month, day, hour, 0, 0, nullptr); }

// The text pdftotext reads from the PDF; "(no PDF)" when it cannot.
std::string textOfPrint(const std::string& path)
{
    Ref<Data> output;
    int status = Task::run(*"/usr/bin/pdftotext"_s, Array::withObjects({Ref<Object>(String::withUTF8(path)), "-"_s}).get(), nullptr, &output, nullptr);
    return status == 0 && output ? std::string(output->view()) : "(no PDF)";
}

} // namespace

class ContactsAbsenceForms : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        // An afternoon in March: the forms list from 1 January of this year on.
        clock.emplace(*dayOf(2024, 3, 5, 15));
        PrintManager::setSuppressOpenFile(true);
        printFolder = (std::filesystem::path(folder.path->utf8()) / "prints").string();
        std::filesystem::create_directories(printFolder);
        PrintManager::setTempDir(String::withUTF8(printFolder).get());
    }

    void TearDown() override
    {
        PrintManager::setTempDir(nullptr);
        PrintManager::setSuppressOpenFile(false);
        clock.reset();
        ContactsFormTest::TearDown();
    }

    // The employees Anna and Bert, working Monday to Friday, saved.
    void storeEmployees(OVEditingContext& context)
    {
        for (const char* name : {"Anna Urlaub", "Bert Krank"}) {
            auto employee = insertObject(context, "Contacts_Employee", {{"person", insertObject(context, "Contacts_Person", {{"name", text(name)}})}});
            employees.push_back(employee);
        }
        context.saveChanges();
    }

    Ref<OVObject> insertAbsence(OVEditingContext& context, const char* entity, OVObject& employee, Ref<Date> first, Ref<Date> last)
    {
        return insertObject(context, entity, {{"employee", Ref<Object>(&employee)}, {"date", first}, {"toDate", last}});
    }

    void typeInto(const char* label, const char* typed)
    {
        for (TextField* field : fieldsIn(*window))
            if (TextField* caption = labelOf(field); caption && caption->stringValue()->utf8() == label) {
                field->setStringValue(*text(typed));
                return;
            }
        ADD_FAILURE() << "no field " << label;
    }

    std::vector<std::string> listed(OVDisplayGroup& group, const char* key)
    {
        std::vector<std::string> values;
        for (const auto& object : group.displayedObjects().elements())
            values.push_back(textOfValue(static_cast<OVObject&>(*object).valueForKeyPath(*text(key)).get()));
        std::sort(values.begin(), values.end());
        return values;
    }

    std::optional<ContactsClock::Fixed> clock;
    std::vector<Ref<OVObject>> employees;
    std::string printFolder;
};

// The vacations applied for from 1 January on (one of that midnight too), by employee; registering
// needs an employee; approving needs the delete level and a last day, is done by the current user
// and rewrites the employee's remaining entitlement; the print lists names and days.
TEST_F(ContactsAbsenceForms, VacationsAreRegisteredApprovedByTheCurrentUserAndPrinted)
{
    ASSERT_TRUE(openContactsForm("Vacations", "CONTACTS-VACATIONS"));
    OVDisplayGroup* people = listOf("Contacts_Employee");
    OVDisplayGroup* vacations = listOf("Contacts_Holiday");
    ASSERT_TRUE(people && vacations);
    auto& context = *vacations->dataSource()->editingContext();
    storeEmployees(context);
    auto& anna = *employees[0];
    insertAbsence(context, "Contacts_Holiday", anna, dayOf(2024, 1, 1), dayOf(2024, 1, 2));
    insertAbsence(context, "Contacts_Holiday", anna, dayOf(2023, 12, 20), dayOf(2023, 12, 22));
    insertAbsence(context, "Contacts_Holiday", *employees[1], dayOf(2024, 2, 5), dayOf(2024, 2, 9));
    context.saveChanges();
    EXPECT_EQ(fieldLabelled("From:")->stringValue()->utf8(), "01.01.2024");
    click("Also approved");
    click("Also approved");
    EXPECT_EQ(listed(*vacations, "date@dateString"), (std::vector<std::string> {"01.01.2024", "05.02.2024"})) << "the first of January at midnight is listed";

    const unsigned long beeps = Application::beepCount();
    click("Register");
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "no employee selected";
    EXPECT_FALSE(context.hasChanges());

    people->fetch();
    people->selectObject(&anna);
    endOfEvent();
    EXPECT_EQ(listed(*vacations, "employee.name"), (std::vector<std::string> {"Anna Urlaub"}));
    typeInto("From:", "10.06.2024");
    typeInto("To:", "14.06.2024");
    click("Register");
    auto* registered = as<OVObject>(vacations->selectedObject());
    ASSERT_TRUE(registered);
    EXPECT_EQ(valueText(registered, "employee.name"), "Anna Urlaub");
    EXPECT_EQ(valueText(registered, "vacationDays"), "5");
    click("Save");
    EXPECT_FALSE(context.hasChanges());
    anna.takeValueForKey(Number::numberWithInt(2024).get(), *text("remainingVacationEntitlementCurrentYear"));
    takeValueForKeyValidFrom(anna, Number::numberWithInt(30).get(), *text("vacationEntitlement"), dayOf(2020, 1, 1).get());
    context.saveChanges();

    // Without the delete level: refused with the message.
    collectMessages();
    context.setAccesslevel(1);
    click("Approve");
    EXPECT_EQ(messages, (std::vector<std::string> {"Your access level does not allow approving or rejecting vacations."}));
    EXPECT_EQ(valueText(registered, "approvedBy"), "(nil)");
    context.setAccesslevel(2);

    // A vacation without last day is not approved.
    registered->forceValue(nullptr, text("toDate").get());
    const unsigned long before = Application::beepCount();
    click("Approve");
    EXPECT_EQ(Application::beepCount(), before + 1);
    EXPECT_EQ(valueText(registered, "approvedBy"), "(nil)");
    registered->forceValue(dayOf(2024, 6, 14).get(), text("toDate").get());

    click("Approve");
    EXPECT_EQ(valueText(registered, "approvedBy.username"), "ROOT");
    EXPECT_EQ(valueText(&anna, "remainingVacationEntitlementForCurrentYear"), "25") << "30 less the approved 5 days";
    click("Save");
    EXPECT_FALSE(context.hasChanges());
    click("Reject");
    EXPECT_EQ(valueText(registered, "approvedBy"), "(nil)");
    EXPECT_EQ(valueText(&anna, "remainingVacationEntitlementForCurrentYear"), "30");
    click("Save");

    // Printed with nothing selected: every listed vacation, with names and days.
    vacations->clearSelection();
    click("Print");
    const std::string printed = textOfPrint(printFolder + "/output.pdf");
    EXPECT_NE(printed.find("Anna Urlaub"), std::string::npos) << printed;
    EXPECT_NE(printed.find("10.06.2024"), std::string::npos) << printed;
    EXPECT_NE(printed.find("5"), std::string::npos) << printed;
    EXPECT_NE(printed.find("01.01.2024"), std::string::npos) << printed;

    // Delete asks about the selected vacation, as others may see it, and deletes it, not its employee.
    vacations->selectObject(registered);
    EXPECT_EQ(deleteAnsweringYes(), "Really delete Application for leave Anna Urlaub?");
    click("Save");
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(countInFile(("SELECT COUNT(*) FROM C" + std::to_string(countInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Employee'"))).c_str()), 2)
        << "the employees stay";
}

// The selected illnesses' working days are summed; one without days clears the total, none shows
// 0; adding needs an employee; the print lists names and days.
TEST_F(ContactsAbsenceForms, IllnessTotalsSumTheSelectedAndThePrintListsThem)
{
    ASSERT_TRUE(openContactsForm("Illnesses", "CONTACTS-ILLNESSES"));
    OVDisplayGroup* people = listOf("Contacts_Employee");
    OVDisplayGroup* illnesses = listOf("Contacts_Illness");
    ASSERT_TRUE(people && illnesses);
    auto& context = *illnesses->dataSource()->editingContext();
    storeEmployees(context);
    auto& bert = *employees[1];
    auto week = insertAbsence(context, "Contacts_Illness", bert, dayOf(2024, 2, 5), dayOf(2024, 2, 9));
    auto halfDay = insertAbsence(context, "Contacts_Illness", bert, dayOf(2024, 2, 12), dayOf(2024, 2, 12));
    halfDay->takeValueForKey(dayOf(2024, 2, 12, 12).get(), *text("time"));
    auto open = insertAbsence(context, "Contacts_Illness", bert, dayOf(2024, 2, 19), nullptr);
    context.saveChanges();
    people->fetch();
    people->selectObject(&bert);
    endOfEvent();
    ASSERT_EQ(illnesses->displayedObjects().count(), 3u);
    TextField* total = fieldLabelled("Total:");
    ASSERT_TRUE(total);

    illnesses->clearSelection();
    endOfEvent();
    EXPECT_EQ(total->stringValue()->utf8(), "0");
    illnesses->selectObjects(*Array::withObjects({Ref<Object>(week), Ref<Object>(halfDay)}));
    endOfEvent();
    EXPECT_EQ(total->stringValue()->utf8(), "5.5");
    // A row stored without last day (a save gives it one; older rows may lack it).
    open->takeStoredValueForKey(nullptr, *text("toDate"));
    illnesses->selectObjects(*Array::withObjects({Ref<Object>(week), Ref<Object>(open)}));
    endOfEvent();
    EXPECT_EQ(total->stringValue()->utf8(), "") << "one without last day has no days";

    people->clearSelection();
    endOfEvent();
    const unsigned long beeps = Application::beepCount();
    click("Add");
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_FALSE(context.hasChanges());

    illnesses->selectObject(week.get());
    click("Print");
    const std::string printed = textOfPrint(printFolder + "/output.pdf");
    EXPECT_NE(printed.find("Bert Krank"), std::string::npos) << printed;
    EXPECT_NE(printed.find("05.02.2024"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("12.02.2024"), std::string::npos) << "only the selected one: " << printed;
}
