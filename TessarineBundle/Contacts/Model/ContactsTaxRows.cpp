// Tax kinds with their time-valid rates, telecommunication kinds and profit centres, and the
// forms of the tax kinds and of the telecommunication kinds (a fresh database has none; the kind
// numbers are those the lookups of phone, fax, e-mail, web and cellphone ask for).

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

constexpr const char* taxKindsForm = R"({
    identifier = CONTACTS-TAX-KINDS; name = "Tax Kinds"; title = "Tax Kinds"; size = "460,330";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    displayGroups = ({ identifier = 1; entityName = Contacts_TaxKind; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,440,220"; columns = ({ key = name; label = Name; width = 140; editable = 1; },
            { key = denotation; label = Denotation; width = 100; editable = 1; },
            { key = kind; label = Kind; width = 60; editable = 1; }, { key = rate; label = Rate; width = 60; editable = 1; },
            { key = isDefault; label = Default; width = 60; editable = 1; }); },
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

constexpr const char* telecommunicationKindsForm = R"({
    identifier = CONTACTS-TELECOMMUNICATION-KINDS; name = "Telecommunication Kinds"; title = "Telecommunication Kinds"; size = "360,300";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    displayGroups = ({ identifier = 1; entityName = Contacts_TelecommunicationKind; fetchOnLoad = 1; });
    elements = (
        { identifier = 2; kind = TableView; rect = "0,0,340,200"; columns = ({ key = name; label = Name; width = 220; editable = 1; },
            { key = kind; label = Kind; width = 80; editable = 1; }); },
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

} // namespace

void addTaxAndTelecommunicationRows(ContactsMetaRows& rows)
{
    auto taxKind = rows.addClass("TaxKind", nullptr, {{"name", "String"}, {"kind", "Integer"}, {"isDefault", "Integer"}});
    rows.addHistory(*taxKind, "rate", "Float");
    // "S-0" marks the zero kind, "S-19" the default one.
    rows.addAttributes(*taxKind, {{"denotation", "String"}});
    rows.addDerived(*rows.addClass("TelecommunicationKind", nullptr, {{"name", "String"}, {"kind", "Integer"}}), {{"ruvDenotation", "String"}});
    rows.addClass("ProfitCenter", nullptr, {{"name", "String"}, {"shortName", "String"}});
    rows.addRelationship(rows.classNamed("Business"), "profitCenters", TXCategory::AttributesWithBack, "Contacts_ProfitCenter");

    rows.addForm("Tax Kinds", ContactsFormIdentifiers::taxKinds, taxKindsForm);
    for (auto [key, english, german] : {std::tuple {"Tax Kinds", "Tax Kinds", "Steuerarten"}, {"Rate", "Rate", "Satz"},
             {"Default", "Default", "Standard"},
             {"Denotation", "Denotation", "Bezeichnung"}})
        rows.addTranslation(key, english, german);
}

void addTelecommunicationKindsForm(ContactsMetaRows& rows)
{
    rows.addForm("Telecommunication Kinds", ContactsFormIdentifiers::telecommunicationKinds, telecommunicationKindsForm);
    rows.addTranslation("Telecommunication Kinds", "Telecommunication Kinds", "Kommunikationsarten");
}
