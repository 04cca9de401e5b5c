// Forms → Contacts → Contact Classes on a real SQLite file: classes assigned to a profit centre
// belong to its business, not without a centre or to a centre of no business; Remove deletes them.

#include "Entavo/Fetching/OVFetchSpecification.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

class ContactsContactClassesForm : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        if (HasFatalFailure())
            return;
        form = openContactsForm("Contact Classes", ContactsFormIdentifiers::contactClasses);
        ASSERT_TRUE(form);
        centres = listOf("Contacts_ProfitCenter");
        classes = listOf("Contacts_ContactClass");
        ASSERT_TRUE(centres && classes);
        OVEditingContext* context = classes->dataSource()->editingContext();
        auto business = insertObject(*context, "Contacts_Business", {{"name", text("Holzhof")}});
        forest = insertObject(*context, "Contacts_ProfitCenter", {{"name", text("Forst")}});
        business->addObjectToBothSidesOfRelationshipWithKey(forest.get(), *text("profitCenters"));
        loose = insertObject(*context, "Contacts_ProfitCenter", {{"name", text("Lose")}});
        for (const char* name : {"Kunde", "Lieferant", "Presse"})
            insertObject(*context, "Contacts_ContactClass", {{"name", text(name)}});
        context->saveChanges();
        centres->fetch();
        classes->fetch();
    }

    void select(OVDisplayGroup& group, std::initializer_list<const char*> names)
    {
        auto chosen = MutableArray::array();
        for (const auto& each : group.displayedObjects().elements())
            for (const char* name : names)
                if (valueText(static_cast<OVObject*>(each.get()), "name") == name)
                    chosen->addObject(each.get());
        ASSERT_EQ(chosen->count(), names.size());
        group.selectObjects(*chosen);
        endOfEvent();
    }

    // Each class stored with its profit centre and business, "name centre business", sorted.
    std::vector<std::string> storedClasses()
    {
        auto stored = readingLogOn();
        std::vector<std::string> found;
        if (!stored) {
            ADD_FAILURE() << "no log-on";
            return found;
        }
        auto rows = stored->editingContext()->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_ContactClass").get(), nullptr, nullptr));
        for (const auto& each : rows->elements()) {
            auto* row = static_cast<OVObject*>(each.get());
            found.push_back(valueText(row, "name") + " " + valueText(row, "backTo_ProfitCenter_contactClasses.name") + " "
                + valueText(row, "backTo_Business_assignedContactClasses.name"));
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    FBMarkupController* form = nullptr;
    OVDisplayGroup* centres = nullptr;
    OVDisplayGroup* classes = nullptr;
    Ref<OVObject> forest;
    Ref<OVObject> loose;
};

// Assign gives the selected classes the profit centre and its business; a centre of no business, or
// none selected, assigns nothing; Remove deletes the selected class; Save stores it all.
TEST_F(ContactsContactClassesForm, ClassesAreAssignedToProfitCentresOfABusinessAndRemoved)
{
    select(*classes, {"Kunde", "Lieferant"});
    click("Assign");
    EXPECT_EQ(valueText(as<OVObject>(classes->selectedObject()), "backTo_ProfitCenter_contactClasses.name"), "(nil)") << "no centre selected";
    select(*centres, {"Lose"});
    select(*classes, {"Kunde", "Lieferant"});
    click("Assign");
    EXPECT_EQ(valueText(as<OVObject>(classes->selectedObject()), "backTo_ProfitCenter_contactClasses.name"), "(nil)") << "a centre of no business";
    select(*centres, {"Forst"});
    select(*classes, {"Kunde", "Lieferant"});
    click("Assign");
    select(*classes, {"Presse"});
    click("Remove");
    click("Save");
    EXPECT_EQ(storedClasses(), (std::vector<std::string> {"Kunde Forst Holzhof", "Lieferant Forst Holzhof"}));
}
