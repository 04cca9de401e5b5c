// Tax kinds with their time-valid rates, telecommunication kinds and profit centres, and the
// forms of the tax kinds and of the telecommunication kinds (a fresh database has none; the kind
// numbers are those the lookups of phone, fax, e-mail, web and cellphone ask for).

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

void addTaxAndTelecommunicationRows(ContactsMetaRows& rows)
{
    auto taxKind = rows.addClass("TaxKind", nullptr, {{"name", "String"}, {"kind", "Integer"}, {"isDefault", "Integer"}});
    rows.addHistory(*taxKind, "rate", "Float");
    // "S-0" marks the zero kind, "S-19" the default one.
    rows.addAttributes(*taxKind, {{"denotation", "String"}});
    rows.addDerived(*rows.addClass("TelecommunicationKind", nullptr, {{"name", "String"}, {"kind", "Integer"}}), {{"ruvDenotation", "String"}});
    rows.addClass("ProfitCenter", nullptr, {{"name", "String"}, {"shortName", "String"}});
    rows.addRelationship(rows.classNamed("Business"), "profitCenters", TXCategory::AttributesWithBack, "Contacts_ProfitCenter");

    rows.addForm("Tax Kinds", ContactsFormIdentifiers::taxKinds,
        editableListForm(ContactsFormIdentifiers::taxKinds, "Tax Kinds", "460,330", "Contacts_TaxKind", "0,0,440,220",
            "{ key = name; label = Name; width = 140; editable = 1; }, { key = denotation; label = Denotation; width = 100; editable = 1; },"
            "{ key = kind; label = Kind; width = 60; editable = 1; }, { key = rate; label = Rate; width = 60; editable = 1; },"
            "{ key = isDefault; label = Default; width = 60; editable = 1; }")
            .c_str());
    for (auto [key, english, german] : {std::tuple {"Tax Kinds", "Tax Kinds", "Steuerarten"}, {"Rate", "Rate", "Satz"},
             {"Default", "Default", "Standard"},
             {"Denotation", "Denotation", "Bezeichnung"}})
        rows.addTranslation(key, english, german);
}

void addTelecommunicationKindsForm(ContactsMetaRows& rows)
{
    rows.addForm("Telecommunication Kinds", ContactsFormIdentifiers::telecommunicationKinds,
        editableListForm(ContactsFormIdentifiers::telecommunicationKinds, "Telecommunication Kinds", "360,300", "Contacts_TelecommunicationKind",
            "0,0,340,200", "{ key = name; label = Name; width = 220; editable = 1; }, { key = kind; label = Kind; width = 80; editable = 1; }")
            .c_str());
    rows.addTranslation("Telecommunication Kinds", "Telecommunication Kinds", "Kommunikationsarten");
}
