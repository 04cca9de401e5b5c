// The entities a form refers to, over a small object model.

#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVModel.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Quarivo/Sessions/FormEntityReferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// Parties are firms or persons; an invoice must have a firm (an entity without sub-entities),
// a firm must have a country and an owner (a party, which has sub-entities), and may have a logo.
const char* const partiesModel = R"({entities = (
    {name = Party; primaryKeyAttribute = id; attributes = ({name = id; columnName = ID; externalType = INTEGER; valueClassName = NSNumber;});},
    {name = Firm; parent = Party; primaryKeyAttribute = id;
     attributes = ({name = id; columnName = ID; externalType = INTEGER; valueClassName = NSNumber;},
        {name = countryId; columnName = COUNTRYID; externalType = INTEGER; valueClassName = NSNumber;},
        {name = ownerId; columnName = OWNERID; externalType = INTEGER; valueClassName = NSNumber;},
        {name = logoId; columnName = LOGOID; externalType = INTEGER; valueClassName = NSNumber;});
     relationships = ({name = country; destination = Country; isMandatory = Y; joins = ({sourceAttribute = countryId; destinationAttribute = id;});},
        {name = owner; destination = Party; isMandatory = Y; joins = ({sourceAttribute = ownerId; destinationAttribute = id;});},
        {name = logo; destination = Picture; joins = ({sourceAttribute = logoId; destinationAttribute = id;});});},
    {name = Person; parent = Party; primaryKeyAttribute = id; attributes = ({name = id; columnName = ID; externalType = INTEGER; valueClassName = NSNumber;});},
    {name = Country; primaryKeyAttribute = id; attributes = ({name = id; columnName = ID; externalType = INTEGER; valueClassName = NSNumber;});},
    {name = Picture; primaryKeyAttribute = id; attributes = ({name = id; columnName = ID; externalType = INTEGER; valueClassName = NSNumber;});},
    {name = Invoice; primaryKeyAttribute = id;
     attributes = ({name = id; columnName = ID; externalType = INTEGER; valueClassName = NSNumber;},
        {name = firmId; columnName = FIRMID; externalType = INTEGER; valueClassName = NSNumber;});
     relationships = ({name = firm; destination = Firm; isMandatory = Y; joins = ({sourceAttribute = firmId; destinationAttribute = id;});});},
    {name = Note; primaryKeyAttribute = id; attributes = ({name = id; columnName = ID; externalType = INTEGER; valueClassName = NSNumber;});},
    {name = Task; primaryKeyAttribute = id; attributes = ({name = id; columnName = ID; externalType = INTEGER; valueClassName = NSNumber;});},
    {name = Order; primaryKeyAttribute = id; attributes = ({name = id; columnName = ID; externalType = INTEGER; valueClassName = NSNumber;});}
);})";

// A form source over the model with stored forms by identifier.
class StoredForms : public UIFormSource {
public:
    OVModel* fbmodel() override { return model.get(); }
    Ref<UIForm> formForIdentifier(const String& identifier) override
    {
        auto found = forms.find(identifier.utf8());
        return found == forms.end() ? nullptr : found->second;
    }
    Ref<OVModel> model = OVModel::modelWithPropertyList(*as<Dictionary>(PropertyList::propertyListFromString(*String::withUTF8(partiesModel)).get()));
    std::map<std::string, Ref<UIForm>> forms;
};

void showEntity(UIForm& form, const char* entityName)
{
    auto group = make<UIDisplayGroup>();
    group->setEntityName(text(entityName).get());
    form.addControl(group.get());
}

std::vector<std::string> sortedTexts(const Array& names)
{
    auto texts = textsOf(&names);
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

TEST(FormEntityReferences, AFormNeedsItsEntitiesTheirAncestorsDescendantsAndMandatoryToOnesAndThoseOfNestedForms)
{
    StoredForms source;
    ASSERT_TRUE(source.model);

    auto form = make<UIForm>();
    showEntity(*form, "Invoice");
    showEntity(*form, "Person");
    showEntity(*form, "Ghost"); // not in the model: skipped
    auto tabView = make<UITabViewElement>();
    tabView->insertPageAtIndex(0);
    auto page = make<UIForm>();
    showEntity(*page, "Note");
    tabView->setUIFormForPageAtIndex(page.get(), 0);
    form->addControl(tabView.get());
    // A sub-form of a stored form shows the stored one, any other its own.
    auto stored = make<UIForm>();
    showEntity(*stored, "Task");
    source.forms["F-TASKS"] = stored;
    auto storedSubForm = make<UISubForm>();
    storedSubForm->setFormIdentifier(text("F-TASKS").get());
    showEntity(*storedSubForm->form(), "Picture");
    form->addControl(storedSubForm.get());
    auto ownSubForm = make<UISubForm>();
    ownSubForm->setFormIdentifier(text("F-UNKNOWN").get());
    showEntity(*ownSubForm->form(), "Order");
    form->addControl(ownSubForm.get());

    auto names = referencedEntityNamesWithFormSource(*form, source);
    // Invoice leads to Firm (and its ancestor Party) and Firm to Country, not to its owner's
    // sub-entities nor its optional logo; Person adds itself and Party once more.
    EXPECT_EQ(sortedTexts(*names), (std::vector<std::string> {"Country", "Firm", "Invoice", "Note", "Order", "Party", "Person", "Task"}));

    // A party shows its descendants.
    auto parties = make<UIForm>();
    showEntity(*parties, "Party");
    EXPECT_EQ(sortedTexts(*referencedEntityNamesWithFormSource(*parties, source)), (std::vector<std::string> {"Country", "Firm", "Party", "Person"}));
}
