// Persons: their names, salutation and title, and the persons form with its search, exports and
// import.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"
#include "TessarineBundle/Contacts/Model/ContactsRemarksPage.h"

#include <tuple>

namespace {

// The search above the list with the classes it is confined to (any or all of them), the selected
// person's names, title, address and telecommunications below it, and the buttons; the controller
// searches, makes new persons, exports them as CSV (detailed with the switch) and vCard, and
// imports persons from a tab-separated file.
constexpr const char* personsForm = R"({
    identifier = CONTACTS-PERSONS; name = Persons; title = Persons; size = "660,600";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = PersonsController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Person; fetchOnLoad = 1; },
                     { identifier = 2; entityName = Contacts_Telecommunication; observeObjects = 1; },
                     { identifier = 3; entityName = Contacts_ContactClass; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 28; entityName = Contacts_PersonTitle; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 4; kind = Value; rect = "0,0,300,22"; label = "Search:"; },
        { identifier = 6; kind = TableView; rect = "0,0,640,180"; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Name; width = 280; },
            { key = location.zip; label = ZIP; width = 80; }, { key = location.city; label = City; width = 200; }); },
        { identifier = 7; kind = Value; rect = "0,0,300,22"; label = "Last name:"; },
        { identifier = 26; kind = Value; rect = "0,0,300,22"; label = "First name:"; },
        { identifier = 29; kind = PopUp; rect = "0,0,160,24"; label = "Title:"; },
        { identifier = 8; kind = Value; rect = "0,0,400,22"; label = "Street:"; },
        { identifier = 9; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 10; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 11; kind = TableView; rect = "0,0,640,90"; allowsEmptySelection = 1;
            columns = ({ key = address; label = Address; width = 300; editable = 1; }, { key = remark; label = Remark; width = 300; editable = 1; }); },
        { identifier = 12; kind = Button; rect = "0,0,80,24"; title = New; },
        { identifier = 13; kind = Button; rect = "0,0,80,24"; title = Delete; },
        { identifier = 14; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 16; kind = TableView; rect = "0,0,300,70"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Classes; width = 280; }); },
        { identifier = 17; kind = Radio; rect = "0,0,160,44"; items = ("Any class", "All classes"); editable = 1; },
        { identifier = 18; kind = Button; rect = "0,0,80,24"; title = vCard; },
        { identifier = 19; kind = Button; rect = "0,0,80,24"; title = CSV; },
        { identifier = 5; kind = Switch; rect = "0,0,100,22"; items = (Detailed); editable = 1; },
        { identifier = 24; kind = Button; rect = "0,0,80,24"; title = Import; },
        { identifier = 27; kind = Box; boxType = 1; elements = (7, 26); },
        { identifier = 21; kind = Box; boxType = 1; elements = (9, 10); },
        { identifier = 22; kind = Box; boxType = 1; elements = (12, 13, 14, 18, 19, 5, 24); },
        { identifier = 25; kind = Box; boxType = 1; elements = (16, 17); },
        { identifier = 23; kind = Box; boxType = 2; elements = (4, 25, 6, 27, 29, 8, 21, 11, 22); }
    );
    connections = (
        { kind = MasterDetail; owner = 2; target = 1; aspect = parent; outlet = telecommunications; },
        { kind = TableView; owner = 6; target = 1; aspect = displayGroup; },
        { kind = Value; owner = 7; target = 1; aspect = value; outlet = lastname; },
        { kind = Value; owner = 26; target = 1; aspect = value; outlet = firstname; },
        { kind = PopUp; owner = 29; target = 28; aspect = titles; outlet = denotation; },
        { kind = PopUp; owner = 29; target = 1; aspect = selectedObject; outlet = title; },
        { kind = Value; owner = 8; target = 1; aspect = value; outlet = location.street; },
        { kind = Value; owner = 9; target = 1; aspect = value; outlet = location.zip; },
        { kind = Value; owner = 10; target = 1; aspect = value; outlet = location.city; },
        { kind = TableView; owner = 11; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 16; target = 3; aspect = displayGroup; },
        { kind = Action; owner = 12; target = 30; aspect = action; outlet = "createPerson:"; },
        { kind = Action; owner = 13; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Action; owner = 14; target = -2; aspect = action; outlet = "save:"; },
        { kind = Action; owner = 18; target = 30; aspect = action; outlet = "exportVCF:"; },
        { kind = Action; owner = 19; target = 30; aspect = action; outlet = "exportCSV:"; },
        { kind = Action; owner = 24; target = 30; aspect = action; outlet = "importCSV:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = personDisplayGroup; },
        { kind = Outlet; owner = 30; target = 3; aspect = contactClassDisplayGroup; },
        { kind = Outlet; owner = 30; target = 4; aspect = seekField; },
        { kind = Outlet; owner = 30; target = 5; aspect = detailedCSVSwitch; },
        { kind = Outlet; owner = 30; target = 17; aspect = radioMatrix; }
    );
})";

// The designated viewer of a person: names and address; its pages hold the person's remarks (the
// proceeding entries, with the links of the selected one as a container, handed on to colleagues),
// telecommunications (dialled, mailed or browsed), the birthday switch with the map, and the
// companies the person works for or belongs to.
constexpr const char* personViewer = R"({
    identifier = contactsPersonViewer; name = ContactsPersonViewer; title = Person; size = "600,460"; formPrefix = person;
    controllers = ({ identifier = 32; className = ContactInfoController; });
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_Person; };
    displayGroups = ({ identifier = 50; }, { identifier = 51; entityName = Contacts_Employee; fetchOnLoad = 1; autoSelect = 0; },
        { identifier = 52; }, { identifier = 53; });
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,300,22"; label = "Last name:"; },
        { identifier = 6; kind = Value; rect = "0,0,300,22"; label = "First name:"; },
        { identifier = 3; kind = Value; rect = "0,0,400,22"; label = "Street:"; },
        { identifier = 4; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 5; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 8; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 10; kind = TabView; rect = "0,0,580,300"; pages = (
            @REMARKS@
            @TELECOMS@
            { label = Info; uiform = { identifier = contactsPersonViewer-Info; formPrefix = info;
                elements = (
                    { identifier = 1; kind = Value; rect = "0,0,200,22"; label = "Birthday:"; type = 2; format = "%d.%m.%Y"; },
                    { identifier = 2; kind = Switch; rect = "0,0,160,22"; items = ("In the calendar"); editable = 1; },
                    { identifier = 3; kind = Box; boxType = 1; elements = (1, 2); },
                    { identifier = 4; kind = Button; rect = "0,0,80,24"; title = Map; },
                    { identifier = 5; kind = Button; rect = "0,0,110,24"; title = "NAK Member"; },
                    { identifier = 6; kind = Box; boxType = 1; elements = (4, 5); },
                    { identifier = 7; kind = Box; boxType = 2; elements = (3, 6); }
                );
                connections = (
                    { kind = Value; owner = 1; target = person_1; aspect = value; outlet = birthday; },
                    { kind = Action; owner = 2; target = person_32; aspect = action; outlet = "calendarSwitchClicked:"; },
                    { kind = Action; owner = 4; target = person_32; aspect = action; outlet = "showMap:"; },
                    { kind = Action; owner = 5; target = person_32; aspect = action; outlet = "becomeNAKMember:"; }
                ); }; },
            { label = Memberships; uiform = { identifier = contactsPersonViewer-Memberships; formPrefix = memberships;
                controllers = ({ identifier = 30; className = ContactMembersController; });
                displayGroups = ({ identifier = 1; entityName = Contacts_CompanyContact; autoSelect = 0; });
                elements = (
                    { identifier = 2; kind = TableView; rect = "0,0,560,200"; allowsEmptySelection = 1;
                        columns = ({ key = backTo_Company_company_contacts.name; label = Company; width = 300; }, { key = role.name; label = Role; width = 140; },
                        { key = to; label = Until; width = 100; type = 2; format = "%d.%m.%Y"; }); },
                    { identifier = 3; kind = Button; rect = "0,0,90,24"; title = Company; },
                    { identifier = 4; kind = Box; boxType = 2; elements = (2, 3); }
                );
                connections = (
                    { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
                    { kind = Action; owner = 2; target = 30; aspect = action; outlet = "showCompany:"; },
                    { kind = Action; owner = 3; target = 30; aspect = action; outlet = "showCompany:"; },
                    { kind = Outlet; owner = 30; target = person_1; aspect = contactDisplayGroup; },
                    { kind = Outlet; owner = 30; target = 1; aspect = intermediateDisplayGroup; },
                    { kind = Outlet; owner = 30; target = 2; aspect = tableView; }
                ); }; }
        ); },
        { identifier = 11; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 6, 3, 8, 10, 11); }
    );
    connections = (
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = lastname; },
        { kind = Value; owner = 6; target = 1; aspect = value; outlet = firstname; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = location.street; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = location.zip; },
        { kind = Value; owner = 5; target = 1; aspect = value; outlet = location.city; },
        { kind = MasterDetail; owner = 50; target = 1; aspect = parent; outlet = proceedingEntries; },
        { kind = MasterDetail; owner = 52; target = 50; aspect = parent; outlet = sources; },
        { kind = MasterDetail; owner = 53; target = 1; aspect = parent; outlet = telecommunications; },
        { kind = Action; owner = 11; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 32; target = 1; aspect = contactDisplayGroup; },
        { kind = Outlet; owner = 32; target = 1; aspect = objectWithLocationDisplayGroup; },
        { kind = Outlet; owner = 32; target = info_2; aspect = calendarSwitch; }
    );
})";

} // namespace

// Enters what a person adds to the model: its names and title, the class of titles, the list form,
// the viewer and the words for both. The class Person is fetched with classNamed, while
// PersonTitle is made here with addClass. The form and the viewer bind their fields by key, such
// as lastname, firstname and title, so a key renamed here must be renamed in personsForm and
// personViewer too; the compiler sees plain text and reports no mismatch.
void addPersonRows(ContactsMetaRows& rows)
{
    // The reference is kept for the whole function and used again after PersonTitle has been
    // added, so it counts on the class row staying where it is while others are entered. The
    // viewer also reads keys that are not added here: proceedingEntries, which fills its display
    // group 50, is put on the class Contact by addProceedingRows.
    TXClass& person = rows.classNamed("Person");
    // "name" is the sort name, the last and the first name; "academicDegree" the free-text title
    // of older data, which becomes a title object when one has its text; "sex" 1 is female.
    rows.addAttributes(person, {{"firstname", "String"}, {"lastname", "String"}, {"academicDegree", "String"}, {"sex", "Integer"}});
    // A title is a row of its own with a single text, so persons share it instead of each carrying
    // a copy. It has to be added before the two calls below, which look the class up or point to
    // it. In the persons form, display group 28 loads these rows and the pop-up 29 lists their
    // denotation.
    rows.addClass("PersonTitle", nullptr, {{"denotation", "String"}});
    // The same key that the pop-up 29 uses for its titles, so a title reads alike in the pop-up
    // and wherever the object itself is shown. The lookup takes the bare class name, as addClass
    // did.
    rows.showAs(rows.classNamed("PersonTitle"), "denotation");
    // The target carries the prefix "Contacts_", unlike the names given to addClass and
    // classNamed; the entityName entries of the forms use the prefixed name as well. The pop-up 29
    // writes the chosen object to this key of the selected person, so "title" holds a PersonTitle
    // and not its text, whereas academicDegree above is a plain string.
    rows.addRelationship(person, "title", TXCategory::Reference, "Contacts_PersonTitle");
    // Derived keys are declared apart from the attributes above. The fields of the form and the
    // viewer edit lastname and firstname and do not bind either of these two keys, so input goes
    // to the parts and not to a composed text.
    rows.addDerived(person, {{"fullname", "String"}, {"salutationFromSex", "String"}});

    // Owner and target in the form's connections are the identifier numbers of the same text, so
    // renumbering an element means changing its connections and the box that lists it. Element 4,
    // the search field, for example stands in box 23 and is handed to controller 30 as seekField;
    // it has no value connection, so what is typed there changes no person. New, vCard, CSV and
    // Import go to controller 30, while Delete and Save go to -2, the files owner.
    rows.addForm("Persons", ContactsFormIdentifiers::persons, personsForm);
    // The prefix "person" must equal the formPrefix in personViewer. The shared pages address the
    // viewer's display groups through it, as person_1 for the person, person_50 for the entries,
    // person_51 for the colleagues, person_52 for the links of the selected entry and person_53
    // for the telecommunications; with another prefix these would name no group of the viewer. The
    // filled text is a temporary string, so the pointer from c_str() is valid only until this
    // statement ends.
    rows.addViewer(person, "ContactsPersonViewer", ContactsFormIdentifiers::personViewer,
        contactsViewerWithContactPages(personViewer, "person", ContactsFormIdentifiers::personViewer).c_str());
    // The first entry is spelled std::tuple because a bare brace list has no type of its own; the
    // type deduced from it, three const char pointers, then applies to the entries after it. The
    // key is the text as the forms write it, without the colon some labels end in: "Last name:"
    // has the key "Last name". Words of the shared remarks and telecommunications pages, such as
    // Colleague, Forward and Dial, are entered here too. "Resubmission" is also entered by
    // addProceedingRows, so a new wording has to be made in both places.
    for (auto [key, english, german] : {std::tuple {"Persons", "Persons", "Personen"}, {"Person", "Person", "Person"},
             {"Last name", "Last name", "Nachname"}, {"First name", "First name", "Vorname"}, {"Title", "Title", "Titel"}, {"Detailed", "Detailed", "Ausführlich"},
             {"Remarks", "Remarks", "Bemerkungen"}, {"Colleague", "Colleague", "Kollege"}, {"Alert", "Alert", "Wiedervorlage"},
             {"My only", "My only", "Nur meine"}, {"Resubmission", "Resubmission", "Wiedervorlage"}, {"Attachments", "Attachments", "Anhänge"},
             {"Forward", "Forward", "Weiterleiten"}, {"Telecommunications", "Telecommunications", "Telekommunikation"}, {"Kind", "Kind", "Art"},
             {"Dial", "Dial", "Wählen"}, {"In the calendar", "In the calendar", "Im Kalender"},
             {"NAK Member", "NAK Member", "NAK-Mitglied"}, {"Memberships", "Memberships", "Mitgliedschaften"}})
        rows.addTranslation(key, english, german);
}

// Enters an index over the two name attributes of a person. It is built by hand from a row, a
// value and a relationship, where addPersonRows uses the ready-made calls of ContactsMetaRows. The
// attributes are named as text, so they must stay spelled as addPersonRows enters them, and Person
// must be known to classNamed when this runs.
void addPersonNameIndex(ContactsMetaRows& rows)
{
    // The row is made in the editing context that rows works in, so the index and the class it is
    // attached to below belong to the same context.
    auto index = TXBase::insertRow(rows.context(), "TXExplicitIndex");
    // The identifying text is fixed, made up of the class and the index, so the same text is
    // handed over on every call; nothing in it is drawn at run time. It is given to the row before
    // its value and its class are set.
    rows.identify(*index, "Person.NameIndex");
    // One string holds the whole list, separated by a comma, not one entry for each attribute. The
    // order counts, as in an index over several columns generally: with lastname first, it serves
    // a search for "Miller" or for "Miller, Anna", but hardly one for "Anna" alone. It is also the
    // order of the sort name. The key "attributeList" is text as well, so a misspelling shows up
    // only at run time.
    index->takeValueForKey(String::withUTF8("lastname, firstname").get(), *String::withUTF8("attributeList"));
    // Joining both sides in one call keeps them in step: the class lists the index among its
    // explicitIndexes, and the index knows its class. Setting one side alone would leave the two
    // disagreeing within the context. It comes last, when the row already has its identity and its
    // list of attributes.
    rows.classNamed("Person").addObjectToBothSidesOfRelationshipWithKey(index.get(), *String::withUTF8("explicitIndexes"));
}
