#include "Tessarine/Demo/DemoApplication.h"

#include "Desivo/Forms/UIForm.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Exchange/OVObjectXMLExchange.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaObjects/TXApplication.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <string_view>

namespace {

constexpr const char* demoFormIdentifier = "DEMO-PERSONS";

// Persons in a table, the selected one's name and city in fields below it, and buttons that insert
// a person (the display group), save, put the selected person on the desktop and ask for its
// resubmission (the form window); everything on the one display group of persons.
constexpr const char* demoPersonsForm = R"({
    identifier = DEMO-PERSONS; name = Persons; title = Persons; size = "380,320";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    displayGroups = ({ identifier = 1; entityName = Demo_Person; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,360,180"; columns = ({ key = name; label = Name; width = 170; }, { key = city; label = City; width = 170; }); },
        { identifier = 3; kind = Value; rect = "0,190,360,22"; label = "Name:"; },
        { identifier = 4; kind = Value; rect = "0,220,360,22"; label = "City:"; },
        { identifier = 5; kind = Button; rect = "0,250,100,24"; title = Insert; },
        { identifier = 6; kind = Button; rect = "110,250,100,24"; title = Save; },
        { identifier = 7; kind = Button; rect = "0,280,100,24"; title = Bookmark; },
        { identifier = 8; kind = Button; rect = "110,280,100,24"; title = Resubmit; },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 3, 4, 5, 6, 7, 8); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = city; },
        { kind = Action; owner = 5; target = 1; aspect = action; outlet = "@insert"; },
        { kind = Action; owner = 6; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 7; target = -2; aspect = action; outlet = "bookmarkObject:"; },
        { kind = Action; owner = 8; target = -2; aspect = action; outlet = "submitObject:"; }
    );
})";

// The designated viewer of a person, which the desktop opens for it: its name and city, on the
// display group of the person alone that the viewer's window is given (its anchor).
constexpr const char* demoPersonViewer = R"({
    identifier = DEMO-PERSON-VIEWER; name = PersonViewer; title = Person; size = "300,90";
    anchorDisplayGroup = { identifier = 1; entityName = Demo_Person; };
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,280,22"; label = "Name:"; },
        { identifier = 3; kind = Value; rect = "0,30,280,22"; label = "City:"; },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 3); }
    );
    connections = (
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = city; }
    );
})";

struct DemoTranslation {
    const char* key;
    const char* english;
    const char* german;
};

// The texts of the demo form and of the main menu.
constexpr DemoTranslation demoTranslations[] = {
    {"Demo", "Demo", "Demo"},
    {"Persons", "Persons", "Personen"},
    {"Name", "Name", "Name"},
    {"City", "City", "Ort"},
    {"Insert", "Insert", "Neu"},
    {"Save", "Save", "Sichern"},
    {"Bookmark", "Bookmark", "Merken"},
    {"Resubmit", "Resubmit", "Wiedervorlage"},
    {"Person", "Person", "Person"},
    {"About Tessarine", "About Tessarine", "Über Tessarine"},
    {"Quit Tessarine", "Quit Tessarine", "Tessarine beenden"},
    {"Database", "Database", "Datenbank"},
    {"Log On", "Log On", "Anmelden"},
    {"New SQLite Database", "New SQLite Database", "Neue SQLite-Datenbank"},
    {"Databases", "Databases", "Datenbanken"},
    {"Revert", "Revert", "Zurücksetzen"},
    {"Edit", "Edit", "Bearbeiten"},
    {"Cut", "Cut", "Ausschneiden"},
    {"Copy", "Copy", "Kopieren"},
    {"Paste", "Paste", "Einsetzen"},
    {"Select All", "Select All", "Alles auswählen"},
    {"Forms", "Forms", "Formulare"},
    {"Documents", "Documents", "Dokumente"},
    {"Create Document", "Create Document", "Dokument anlegen"},
    {"Create Book", "Create Book", "Buch anlegen"},
    {"Open Document", "Open Document", "Dokument öffnen"},
    {"Palette", "Palette", "Palette"},
    {"Help", "Help", "Hilfe"},
    {"Enable Assistant", "Enable Assistant", "Assistent einschalten"},
    {"Window", "Window", "Fenster"},
};

Ref<String> demoText(const char* text) { return String::withUTF8(text); }

void setDemoValue(OVObject& row, const char* key, Ref<Object> value) { row.takeValueForKey(value.get(), demoText(key).get()); }

// A fixed identity in place of the generated one.
void identify(OVObject& row, const char* identification) { row.forceValue(demoText(identification).get(), demoText("identification").get()); }

Ref<String> formPropertyList(const char* form)
{
    auto description = as<Dictionary>(PropertyList::propertyListFromString(*demoText(form)));
    return PropertyList::openStepText(UIForm::formWithPropertyList(*description)->propertyList().get());
}

Ref<Array> insertTranslations(OVDatabaseEditingContext& context)
{
    auto rows = MutableArray::array();
    for (const auto& translation : demoTranslations) {
        auto row = TXBase::insertRow(context, "TXTranslation");
        identify(*row, (std::string("Demo.Translation.") + translation.key).c_str());
        setDemoValue(*row, "key", demoText(translation.key));
        setDemoValue(*row, "english", demoText(translation.english));
        setDemoValue(*row, "german", demoText(translation.german));
        rows->addObject(row.get());
    }
    return rows;
}

} // namespace

ApplicationResourceTexts makeDemoApplicationResources(OVDatabaseEditingContext& context)
{
    auto application = context.createApplication(*demoText("Tessarine"));
    identify(*application, "Tessarine.Application");
    auto demo = context.createModule(*demoText("Demo"));
    identify(*demo, "Demo.Module");
    context.addModuleToApplication(*demo, *application);
    auto person = context.createClass(*demoText("Person"), *demo);
    identify(*person, "Demo.Person");
    for (const char* attribute : {"name", "city"}) {
        auto property = context.addAttribute(*demoText(attribute), *demoText("String"), *person, *demo);
        identify(*property, (std::string("Demo.Person.") + attribute).c_str());
        // A person shows as its name: on the desktop and in its viewer's title.
        if (std::string_view(attribute) == "name")
            setDemoValue(*property, "isStringRepresentationProperty", Number::numberWithInt(1));
    }
    auto form = TXBase::insertRow(context, "TXForm");
    identify(*form, "Demo.Form.Persons");
    setDemoValue(*form, "name", demoText("Persons"));
    setDemoValue(*form, "identifier", demoText(demoFormIdentifier));
    setDemoValue(*form, "menuName", demoText("Persons"));
    setDemoValue(*form, "defaultMenuGroup", demoText("Demo"));
    demo->addObjectToBothSidesOfRelationshipWithKey(form.get(), *demoText("forms"));
    auto viewer = TXBase::insertRow(context, "TXBox");
    identify(*viewer, "Demo.Box.PersonViewer");
    setDemoValue(*viewer, "name", demoText("PersonViewer"));
    setDemoValue(*viewer, "identification", demoText("personViewer"));
    setDemoValue(*viewer, "viewer", Number::numberWithInt(1));
    setDemoValue(*viewer, "propertyList", formPropertyList(demoPersonViewer));
    person->addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *demoText("boxes"));
    demo->addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *demoText("boxes"));
    auto translations = insertTranslations(context);
    // The resource carries no time of change: the database that imports it stamps its own.
    person->forceValue(nullptr, demoText("modified").get());
    context.saveChanges();

    const bool exportedAll = TXClassDescription::exportImportAll();
    TXClassDescription::setExportImportAll(false);
    TXApplication::setExportModules(Array::withObjects({demo}).get());
    ApplicationResourceTexts texts;
    texts.model = OVObjectXMLExchange::xmlRepresentationForObjects(*Array::withObjects({application}), nullptr, &OVApplicationContext::uniqueDic());
    texts.translations = OVObjectXMLExchange::xmlRepresentationForObjects(*translations, nullptr, &OVApplicationContext::uniqueDic());
    TXClassDescription::setExportImportAll(exportedAll);
    TXApplication::setExportModules(nullptr);
    auto forms = Dictionary::withEntries(
        {{demoText(demoFormIdentifier), formPropertyList(demoPersonsForm)}, {demoText("personViewer"), formPropertyList(demoPersonViewer)}});
    texts.forms = PropertyList::openStepText(forms.get());
    return texts;
}
