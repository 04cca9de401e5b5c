#pragma once

#include "TessarineBundle/Contacts/Logic/ContactsExport.h"

#include <functional>

class Object;
class String;

// How the company lists' exports ask where to write and answer the user.
struct ContactsExportPanel {
    const char* prompt;
    const char* title;
    // Without a leading dot; empty for any type.
    const char* requiredType;
    // The name the panel suggests; nil for none.
    const char* suggestedName = nullptr;

    // Runs the panel; nil when the user cancels.
    Ref<String> chosenPath() const;
};

// Fills the template from the object, asks where, and writes it: a template that yields nothing
// or a failed write beeps, Cancel ends silently, and characters the encoding lacks are counted
// in a message.
void exportContacts(const ContactsExportTemplate& exportTemplate, Object* filledFrom, const ContactsExportPanel& panel,
    ContactsExportEncoding encoding);

// The XML exports: asks where first, then fills the template from the contact selected then
// (nothing without one: a beep) and writes it as UTF-8; a failed write says which file it could
// not write.
void exportContactAsXML(const ContactsExportTemplate& exportTemplate, const std::function<Object*()>& selectedContact,
    const ContactsExportPanel& panel);

// The file an import reads, chosen in an open panel starting in the home folder (prompt "Import",
// one file of the type); nil when the user cancels.
Ref<String> chosenContactsImportFile(const char* title, const char* type);
