// Countries and the debitor and creditor roles of contacts, with their list forms.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

constexpr const char* countriesForm = R"({
    identifier = CONTACTS-COUNTRIES; name = Countries; title = Countries; size = "420,330";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    displayGroups = ({ identifier = 1; entityName = Contacts_Country; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,400,220"; columns = ({ key = name; label = Name; width = 260; editable = 1; },
            { key = countryCode; label = Code; width = 120; editable = 1; }); },
        { identifier = 3; kind = Button; rect = "0,0,90,24"; title = New; },
        { identifier = 4; kind = Button; rect = "0,0,90,24"; title = Delete; },
        { identifier = 5; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 8; kind = Box; boxType = 1; elements = (3, 4, 5); },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 8); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 3; target = 1; aspect = action; outlet = "@insert"; },
        { kind = Action; owner = 4; target = -2; aspect = action; outlet = "deleteObject:"; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = "save:"; }
    );
})";

// The debitors and creditors lists show their contact's identifiers and place; they are made and
// changed where the contact is.
constexpr const char* debitorsForm = R"({
    identifier = CONTACTS-DEBITORS; name = Debitors; title = Debitors; size = "560,330";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    displayGroups = ({ identifier = 1; entityName = Contacts_Debitor; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,540,260"; columns = ({ key = contact.debitorIdent; label = Number; width = 100; },
            { key = contact.name; label = Name; width = 260; }, { key = contact.location.city; label = City; width = 160; }); },
        { identifier = 3; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 3); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 3; target = -2; aspect = action; outlet = "save:"; }
    );
})";

constexpr const char* creditorsForm = R"({
    identifier = CONTACTS-CREDITORS; name = Creditors; title = Creditors; size = "560,330";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    displayGroups = ({ identifier = 1; entityName = Contacts_Creditor; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,540,260"; columns = ({ key = company.creditorIdent; label = Number; width = 100; },
            { key = company.name; label = Name; width = 260; }, { key = company.location.city; label = City; width = 160; }); },
        { identifier = 3; kind = Button; rect = "0,0,90,24"; title = Save; },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 3); }
    );
    connections = (
        { kind = TableView; owner = 2; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 3; target = -2; aspect = action; outlet = "save:"; }
    );
})";

} // namespace

void addCountryRows(ContactsMetaRows& rows)
{
    auto country = rows.addClass("Country", nullptr, {{"name", "String"}, {"countryCode", "String"}, {"europeanUnionOld", "Integer"}});
    rows.addHistory(*country, "europeanUnion", "Integer");
    rows.addRelationship(rows.classNamed("Location"), "country", TXCategory::Reference, "Contacts_Country");

    rows.addClass("RevenueRecord", nullptr, {{"year", "Integer"}, {"revenue", "Float"}});
    auto debitor = rows.addClass("Debitor", nullptr,
        {{"solvencyCheckedDate", "DateTime"}, {"solvencyRecord", "String"}, {"invoicePaymentAllowed", "Integer"}, {"creation", "DateTime"},
            {"newsletter", "Integer"}});
    rows.addRelationship(*debitor, "contact", TXCategory::Reference, "Contacts_Contact");
    rows.addRelationship(*debitor, "business", TXCategory::Reference, "Contacts_Business");
    rows.addRelationship(*debitor, "revenueRecords", TXCategory::AttributesWithBack, "Contacts_RevenueRecord");
    auto creditor = rows.addClass("Creditor", nullptr);
    rows.addRelationship(*creditor, "company", TXCategory::Reference, "Contacts_Company");
    rows.addRelationship(*creditor, "business", TXCategory::Reference, "Contacts_Business");
    rows.addRelationship(*creditor, "user", TXCategory::Reference, "_User_");

    rows.addForm("Countries", ContactsFormIdentifiers::countries, countriesForm);
    rows.addForm("Debitors", ContactsFormIdentifiers::debitors, debitorsForm);
    rows.addForm("Creditors", ContactsFormIdentifiers::creditors, creditorsForm);
    for (auto [key, english, german] : {std::tuple {"Countries", "Countries", "Länder"}, {"Code", "Code", "Kürzel"},
             {"Debitors", "Debitors", "Debitoren"}, {"Creditors", "Creditors", "Kreditoren"}, {"Number", "Number", "Nummer"}})
        rows.addTranslation(key, english, german);
}
