/*
 * Exports the contacts selected in one display group, by two routes. The list exports hand this
 * controller to the template, which can read the selection back through ownValueForKey; the XML
 * exports hand over a function that returns the single selected contact. Nothing is cached here:
 * each request looks the selection up anew. The CSV exports ask hasSelection first and stop after
 * its beep.
 */
#include "TessarineBundle/ContactsForms/Contacts_CompanyQCController.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/ContactsForms/ContactsExportPanel.h"

DEFINE_CLASS(Contacts_CompanyQCController, NativeSuperController,
    c.method("exportCSV:", &Contacts_CompanyQCController::exportCSV);
    c.method("exportVCF:", &Contacts_CompanyQCController::exportVCF);
    c.method("exportKCSV:", &Contacts_CompanyQCController::exportKCSV);
    c.method("exportDCSV:", &Contacts_CompanyQCController::exportDCSV);
    c.method("exportKXML:", &Contacts_CompanyQCController::exportKXML);
    c.method("exportDXML:", &Contacts_CompanyQCController::exportDXML);
    c.keySetter("setContactDisplayGroup:", &Contacts_CompanyQCController::setContactDisplayGroup););

// Both keys give the same array, and other keys go to the superclass. The key names are what a
// template asks for, so renaming one here means changing the templates that use it.
Ref<Object> Contacts_CompanyQCController::ownValueForKey(const String& key)
{
    if (key.isEqualToString(&*"contacts"_s) || key.isEqualToString(&*"selectedContacts"_s)) {
        OVDisplayGroup* contacts = contactDisplayGroup_.get();
        return contacts ? Ref<Object>(contacts->selectedObjects()) : nullptr;
    }
    return NativeSuperController::ownValueForKey(key);
}

Object* Contacts_CompanyQCController::selectedContact() const
{
    OVDisplayGroup* contacts = contactDisplayGroup_.get();
    return contacts ? contacts->selectedObject() : nullptr;
}

bool Contacts_CompanyQCController::hasSelection() const
{
    OVDisplayGroup* contacts = contactDisplayGroup_.get();
    if (contacts && contacts->selectedObjects()->count() > 0)
        return true;
    Application::beep();
    return false;
}

void Contacts_CompanyQCController::exportCSV(Object*)
{
    if (hasSelection())
        exportContacts(ContactsExportTemplates::contacts, this, {"Export Contacts", "Kontakte exportieren", ""}, ContactsExportEncoding::UTF8);
}

void Contacts_CompanyQCController::exportVCF(Object*)
{
    exportContacts(ContactsExportTemplates::vCard, this, {"Export", "Firmen exportieren", "vcf"}, ContactsExportEncoding::UTF8);
}

void Contacts_CompanyQCController::exportKCSV(Object*)
{
    // The encoding differs from the UTF-8 of exportCSV: ISO Latin 1 has one byte for each
    // character and no code for some, such as the euro sign.
    if (hasSelection())
        exportContacts(ContactsExportTemplates::creditors, this, {"Export:", "Kreditoren exportieren", ""}, ContactsExportEncoding::ISOLatin1);
}

void Contacts_CompanyQCController::exportDCSV(Object*)
{
    if (hasSelection())
        exportContacts(ContactsExportTemplates::debitors, this, {"Export:", "Debitoren exportieren", ""}, ContactsExportEncoding::ISOLatin1);
}

void Contacts_CompanyQCController::exportKXML(Object*)
{
    // The function reads the selection when it is called and returns nullptr if there is none. It
    // captures this, so the controller must still exist at that moment.
    exportContactAsXML(ContactsExportTemplates::creditorXML, [this] { return selectedContact(); },
        {"Export", "Kreditor RUV Export", "", "xml"});
}

void Contacts_CompanyQCController::exportDXML(Object*)
{
    exportContactAsXML(ContactsExportTemplates::debitorXML, [this] { return selectedContact(); },
        {"Export", "Debitor RUV Export", "", "xml"});
}
