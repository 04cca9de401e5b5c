// Countries and the debitor and creditor roles of contacts, with their list forms.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The debitors and creditors lists with their search: the party's classes (the debitors' any or
// all of them), the beginning of its ZIP, city and name; Return in a field searches. The accounts
// are made and changed where the contact is.
constexpr const char* debitorsForm = R"({
    identifier = CONTACTS-DEBITORS; name = Debitors; title = Debitors; size = "640,520";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = DebitorSeekController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Debitor; fetchOnLoad = 1; },
                     { identifier = 2; entityName = Contacts_ContactClass; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = Value; rect = "0,0,300,22"; label = "Name:"; },
        { identifier = 4; kind = Switch; rect = "0,0,120,22"; items = (Extensive); editable = 1; },
        { identifier = 5; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 6; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 7; kind = TableView; rect = "0,0,300,70"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Classes; width = 280; }); },
        { identifier = 8; kind = Radio; rect = "0,0,160,44"; items = ("Any class", "All classes"); editable = 1; },
        { identifier = 9; kind = Button; rect = "0,0,90,24"; title = Search; },
        { identifier = 11; kind = TableView; rect = "0,0,620,240"; columns = ({ key = contact.debitorIdent; label = Number; width = 100; },
            { key = contact.name; label = Name; width = 300; }, { key = contact.location.city; label = City; width = 180; }); },
        { identifier = 10; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 20; kind = Box; boxType = 1; elements = (3, 4); },
        { identifier = 21; kind = Box; boxType = 1; elements = (5, 6); },
        { identifier = 22; kind = Box; boxType = 1; elements = (7, 8, 9); },
        { identifier = 23; kind = Box; boxType = 2; elements = (20, 21, 22, 11, 10); }
    );
    connections = (
        { kind = TableView; owner = 11; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 7; target = 2; aspect = displayGroup; },
        { kind = Action; owner = 4; target = 40; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 9; target = 40; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 10; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = debitorDisplayGroup; },
        { kind = Outlet; owner = 40; target = 2; aspect = classesDisplayGroup; },
        { kind = Outlet; owner = 40; target = 8; aspect = radioMatrix; },
        { kind = Outlet; owner = 40; target = 3; aspect = seekField; },
        { kind = Outlet; owner = 40; target = 5; aspect = zipField; },
        { kind = Outlet; owner = 40; target = 6; aspect = cityField; },
        { kind = Outlet; owner = 40; target = 4; aspect = extensiveSeekSwitch; }
    );
})";

// Built like the debitors form, with differences that matter when one is copied to the other.
// There is no any-or-all radio, so number 8 is unused and controller 40 has no radioMatrix outlet.
// The switch and the button send seek: where the debitors send fetch:. The columns go through
// company, not contact, as in company.creditorIdent, because a creditor refers to a company.
// Switch 4 and button 9 send the same action, so turning Extensive on or off also starts a search.
constexpr const char* creditorsForm = R"({
    identifier = CONTACTS-CREDITORS; name = Creditors; title = Creditors; size = "640,520";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = CreditorSeekController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Creditor; fetchOnLoad = 1; },
                     { identifier = 2; entityName = Contacts_ContactClass; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = Value; rect = "0,0,300,22"; label = "Name:"; },
        { identifier = 4; kind = Switch; rect = "0,0,120,22"; items = (Extensive); editable = 1; },
        { identifier = 5; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 6; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 7; kind = TableView; rect = "0,0,300,70"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Classes; width = 280; }); },
        { identifier = 9; kind = Button; rect = "0,0,90,24"; title = Search; },
        { identifier = 11; kind = TableView; rect = "0,0,620,240"; columns = ({ key = company.creditorIdent; label = Number; width = 100; },
            { key = company.name; label = Name; width = 300; }, { key = company.location.city; label = City; width = 180; }); },
        { identifier = 10; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 20; kind = Box; boxType = 1; elements = (3, 4); },
        { identifier = 21; kind = Box; boxType = 1; elements = (5, 6); },
        { identifier = 22; kind = Box; boxType = 1; elements = (7, 9); },
        { identifier = 23; kind = Box; boxType = 2; elements = (20, 21, 22, 11, 10); }
    );
    connections = (
        { kind = TableView; owner = 11; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 7; target = 2; aspect = displayGroup; },
        { kind = Action; owner = 4; target = 40; aspect = action; outlet = "seek:"; },
        { kind = Action; owner = 9; target = 40; aspect = action; outlet = "seek:"; },
        { kind = Action; owner = 10; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = creditorDisplayGroup; },
        { kind = Outlet; owner = 40; target = 2; aspect = classesDisplayGroup; },
        { kind = Outlet; owner = 40; target = 3; aspect = seekField; },
        { kind = Outlet; owner = 40; target = 5; aspect = zipField; },
        { kind = Outlet; owner = 40; target = 6; aspect = cityField; },
        { kind = Outlet; owner = 40; target = 4; aspect = extensiveSeekSwitch; }
    );
})";

} // namespace

// Adds the classes first, then the forms that show them, then the labels. Location is looked up by
// name and not created here, so it has to be in rows before this runs. Classes are added under
// short names such as "Debitor", but relationships and forms name them with the prefix, as
// Contacts_Debitor; a renamed class has to be followed up in those strings, which the compiler
// does not check.
void addCountryRows(ContactsMetaRows& rows)
{
    auto country = rows.addClass("Country", nullptr, {{"name", "String"}, {"countryCode", "String"}, {"europeanUnionOld", "Integer"}});
    // Declared by its own call and not in the attribute list, where europeanUnionOld stands as a
    // separate plain integer. The two names are distinct, so one cannot stand in for the other in
    // a key path.
    rows.addHistory(*country, "europeanUnion", "Integer");
    rows.addDerived(*country, {{"letterRepresentation", "String"}});
    // The reference is added to Location and points to the country, so Country itself gets no list
    // of its locations here.
    rows.addRelationship(rows.classNamed("Location"), "country", TXCategory::Reference, "Contacts_Country");

    // The returned handle is dropped because nothing more is added to this class; the debitor
    // refers to it further down by the name Contacts_RevenueRecord.
    rows.addClass("RevenueRecord", nullptr, {{"year", "Integer"}, {"revenue", "Float"}});
    // The debitor gets no number attribute, and its name is a derived one below. The debitors list
    // reads both from the contact, as contact.debitorIdent and contact.name.
    auto debitor = rows.addClass("Debitor", nullptr,
        {{"solvencyCheckedDate", "DateTime"}, {"solvencyRecord", "String"}, {"invoicePaymentAllowed", "Integer"}, {"creation", "DateTime"},
            {"newsletter", "Integer"}});
    // The columns of the debitors form begin with this name, as in contact.location.city, so
    // renaming the relationship breaks them without a compile error.
    rows.addRelationship(*debitor, "contact", TXCategory::Reference, "Contacts_Contact");
    rows.addRelationship(*debitor, "business", TXCategory::Reference, "Contacts_Business");
    // The year records and the open items use AttributesWithBack, unlike the plain references to
    // contact and business. Both of their target classes are created in this function for the
    // debitor's use.
    rows.addRelationship(*debitor, "revenueRecords", TXCategory::AttributesWithBack, "Contacts_RevenueRecord");
    // The open items the bookkeeping reports, one a document.
    rows.addClass("OpenInvoiceRecord", nullptr, {{"identification", "String"}, {"total", "Float"}, {"dueDate", "DateTime"}, {"dunningLevel", "Integer"}});
    rows.addRelationship(*debitor, "openInvoiceRecords", TXCategory::AttributesWithBack, "Contacts_OpenInvoiceRecord");
    // Derived names are declared apart from the attributes given to addClass. The creditor
    // declares name and namePreferringShort with the same type, so keep the two roles in step.
    rows.addDerived(*debitor, {{"name", "String"}, {"openInvoiceTotal", "Float"}, {"advancedPaymentOnly", "Integer"}, {"namePreferringShort", "String"}});
    // No attribute list is passed: the creditor is made up of the three references and two derived
    // names that follow.
    auto creditor = rows.addClass("Creditor", nullptr);
    // A company here, where the debitor has a contact. Key paths therefore differ between the
    // roles: company.creditorIdent for one, contact.debitorIdent for the other.
    rows.addRelationship(*creditor, "company", TXCategory::Reference, "Contacts_Company");
    rows.addRelationship(*creditor, "business", TXCategory::Reference, "Contacts_Business");
    // This target has no Contacts_ prefix, unlike the other relationship targets in this function.
    rows.addRelationship(*creditor, "user", TXCategory::Reference, "_User_");
    rows.addDerived(*creditor, {{"name", "String"}, {"namePreferringShort", "String"}});

    // This form is put together by editableListForm instead of being a constant, and the same
    // identifier goes both into the text and to addForm. If the string is returned by value, it
    // dies at the end of this statement, so the c_str() pointer must not be kept in a variable for
    // later use.
    rows.addForm("Countries", ContactsFormIdentifiers::countries,
        editableListForm(ContactsFormIdentifiers::countries, "Countries", "420,330", "Contacts_Country", "0,0,400,220",
            "{ key = name; label = Name; width = 260; editable = 1; }, { key = countryCode; label = Code; width = 120; editable = 1; }")
            .c_str());
    rows.addForm("Debitors", ContactsFormIdentifiers::debitors, debitorsForm);
    rows.addForm("Creditors", ContactsFormIdentifiers::creditors, creditorsForm);
    // Order and typing follow the first entry, whose std::tuple gives the braced ones their type.
    // "Number" heads the first column of both the debitors and creditors lists. "Länder" and
    // "Kürzel" hold letters outside ASCII in plain literals, so saving the file in another
    // encoding can change the bytes handed over.
    for (auto [key, english, german] : {std::tuple {"Countries", "Countries", "Länder"}, {"Code", "Code", "Kürzel"},
             {"Debitors", "Debitors", "Debitoren"}, {"Creditors", "Creditors", "Kreditoren"}, {"Number", "Number", "Nummer"}})
        rows.addTranslation(key, english, german);
}
