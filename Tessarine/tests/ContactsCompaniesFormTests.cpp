// The companies form of the contacts module in the program: opened from Forms → Contacts, New,
// a name and a city, Save, the quick search in the seek field, and Delete.

#include "Baserik/Errors/SRAlertPanel.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Tessarine/tests/ControllerTestSupport.h"

#include <string>
#include <vector>

namespace {

template <class ViewClass>
void collectCompanyFormViews(View& view, std::vector<ViewClass*>& found)
{
    if (auto* match = as<ViewClass>(&view))
        found.push_back(match);
    for (const auto& subview : view.subviews())
        collectCompanyFormViews(*subview, found);
}

template <class ViewClass>
std::vector<ViewClass*> companyFormViews(Window& window)
{
    std::vector<ViewClass*> found;
    collectCompanyFormViews(*window.contentView(), found);
    return found;
}

} // namespace

class ContactsCompaniesForm : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        ASSERT_TRUE(controller->databaseConnection());
        MenuItem* group = formMenu->itemWithTitle(*"Contacts"_s);
        MenuItem* item = group && group->submenu() ? group->submenu()->itemWithTitle(*"Companies"_s) : nullptr;
        ASSERT_TRUE(item) << "Forms, Contacts, Companies";
        controller->openForm(item);
        endOfEvent();
        form = as<FBMarkupController>(controller->formManager().controllerForFormWithIdentifier(text("CONTACTS-COMPANIES").get(), nullptr, false));
        ASSERT_TRUE(form);
        window = form->mainWin();
        for (FormTableView* table : companyFormViews<FormTableView>(*window))
            if (table->displayGroup()->dataSource()->entity()->name()->isEqualToString(text("Contacts_Company").get()))
                companies = table->displayGroup();
        ASSERT_TRUE(companies);
        // The seek field is the one whose Return runs the search.
        for (TextField* field : companyFormViews<TextField>(*window))
            if (field->action() && field->action()->name() == "fetch:")
                seekField = field;
        ASSERT_TRUE(seekField) << "the controller made the seek field search";
    }

    void click(const char* title)
    {
        for (Button* button : companyFormViews<Button>(*window))
            if (button->title()->utf8() == title) {
                button->performClick(nullptr);
                endOfEvent();
                return;
            }
        ADD_FAILURE() << "no button " << title;
    }

    void newCompany(const char* name, const char* city)
    {
        click("New");
        ASSERT_TRUE(companies->selectedObject());
        EXPECT_TRUE(companies->setSelectedObjectValue(text(name).get(), *text("name")));
        EXPECT_TRUE(companies->setSelectedObjectValue(text(city).get(), *text("location.city")));
        click("Save");
    }

    void search(const char* typed)
    {
        seekField->setStringValue(*text(typed));
        seekField->sendAction(seekField->action(), seekField->target());
        endOfEvent();
    }

    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        for (const auto& company : companies->displayedObjects().elements())
            names.push_back(textOfValue(static_cast<OVObject&>(*company).valueForKey(*text("name")).get()));
        return names;
    }

    FBMarkupController* form = nullptr;
    Window* window = nullptr;
    OVDisplayGroup* companies = nullptr;
    TextField* seekField = nullptr;
};

using StoredRows = std::vector<std::vector<std::string>>;

// The stored values of the class's attribute, sorted (the SQLite file read directly).
StoredRows storedValues(const String& file, const char* className, const char* attribute)
{
    auto ids = rowsInFile(file, (std::string("SELECT C.TXCLASSID, P.TXPROPERTYID FROM TXCLASS C JOIN TXPROPERTY P ON P.BACKTOTXCLASSPROPERTIESID = C.TXCLASSID "
                                             "WHERE C.NAME = '") + className + "' AND P.NAME = '" + attribute + "'")
                                 .c_str());
    if (ids.size() != 1)
        return {{"no attribute"}};
    return rowsInFile(file, ("SELECT A" + ids[0][1] + " FROM C" + ids[0][0] + " ORDER BY 1").c_str());
}

TEST_F(ContactsCompaniesForm, ANewCompanyIsSavedWithItsCityFoundByTheQuickSearchAndDeleted)
{
    newCompany("Müller & Söhne GmbH", "Köln");
    newCompany("Bäcker", "Aachen");
    EXPECT_EQ(storedValues(*databaseFile(), "Contact", "name"), (StoredRows {{"Bäcker"}, {"Müller & Söhne GmbH"}}));
    EXPECT_EQ(storedValues(*databaseFile(), "Location", "city"), (StoredRows {{"Aachen"}, {"Köln"}}));

    collectMessages();
    search("*ller");
    EXPECT_EQ(shownNames(), (std::vector<std::string> {"Müller & Söhne GmbH"}));
    EXPECT_TRUE(messages.empty());
    search("zzz");
    EXPECT_TRUE(shownNames().empty());
    EXPECT_EQ(messages, (std::vector<std::string> {"No company matches the search."}));
    search("");
    EXPECT_EQ(shownNames().size(), 2u);

    search("Mül");
    ASSERT_TRUE(companies->selectObjectAtIndex(0));
    EXPECT_TRUE(companies->setSelectedObjectValue(text("Müller & Söhne KG").get(), *text("name")));
    click("Save");
    EXPECT_EQ(storedValues(*databaseFile(), "Contact", "name"), (StoredRows {{"Bäcker"}, {"Müller & Söhne KG"}}));

    // Delete asks first ("Yes" deletes); the form's Save stores the deletion.
    std::string question;
    SRAlertPanel::setAskStep([&](const String&, const String& message, const String&, const String&) {
        question = message.utf8();
        return SRAlertPanel::Answer::AlternateButton;
    });
    click("Delete");
    SRAlertPanel::setAskStep(nullptr);
    EXPECT_EQ(question, "Really delete Müller & Söhne KG?");
    click("Save");
    EXPECT_EQ(storedValues(*databaseFile(), "Contact", "name"), (StoredRows {{"Bäcker"}}));
    EXPECT_EQ(storedValues(*databaseFile(), "Location", "city"), (StoredRows {{"Aachen"}})) << "the location goes with its company";
}
