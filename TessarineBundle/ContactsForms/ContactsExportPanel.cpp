/*
 * Joins the file panels with the filling and writing of exports. The two exports differ in their
 * order: exportContacts fills the text before it asks for a path, so a template that yields
 * nothing never opens the panel, while exportContactAsXML asks first and fills afterwards. Both
 * take a nil path from chosenPath as Cancel and stop without a sound.
 */
#include "TessarineBundle/ContactsForms/ContactsExportPanel.h"

#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"

#include <cstdlib>

Ref<String> ContactsExportPanel::chosenPath() const
{
    auto panel = SavePanel::savePanel();
    panel->setPrompt(*String::withUTF8(prompt));
    panel->setTitle(*String::withUTF8(title));
    auto type = String::withUTF8(requiredType);
    panel->setRequiredFileType(type.get());
    auto name = suggestedName ? String::withUTF8(suggestedName) : nullptr;
    // Only 1 counts as confirmed; any other result is treated as Cancel.
    if (panel->runModalForDirectoryFile(nullptr, name.get()) != 1)
        return nullptr;
    return panel->filename();
}

void exportContacts(const ContactsExportTemplate& exportTemplate, Object* filledFrom, const ContactsExportPanel& panel,
    ContactsExportEncoding encoding)
{
    auto text = filledContactsExport(exportTemplate, filledFrom);
    if (!text) {
        Application::beep();
        return;
    }
    auto path = panel.chosenPath();
    if (!path)
        return;
    auto written = writeContactsExport(*text, *path, encoding);
    if (!written.written) {
        Application::beep();
        return;
    }
    // The file is already written here; the message only tells how many characters were replaced
    // in it, and zero stays silent.
    if (written.replacedCharacters > 0)
        reportContactsMessage("Contacts_64", {Number::numberWithUnsignedLongLong(written.replacedCharacters)->stringValue().get()});
}

void exportContactAsXML(const ContactsExportTemplate& exportTemplate, const std::function<Object*()>& selectedContact,
    const ContactsExportPanel& panel)
{
    auto path = panel.chosenPath();
    if (!path)
        return;
    // The function is called only after the panel has closed, so no contact pointer is held while
    // the panel runs.
    Object* contact = selectedContact();
    auto text = contact ? filledContactsExport(exportTemplate, contact) : nullptr;
    if (!text) {
        Application::beep();
        return;
    }
    if (!writeContactsExport(*text, *path, ContactsExportEncoding::UTF8).written)
        reportContactsMessage("Contacts_52", {path.get()});
}

Ref<String> chosenContactsImportFile(const char* title, const char* type)
{
    auto panel = OpenPanel::openPanel();
    panel->setPrompt(*"Import"_s);
    panel->setTitle(*String::withUTF8(title));
    panel->setAllowsMultipleSelection(false);
    panel->setCanChooseDirectories(false);
    // getenv returns null when HOME is not set, and an empty string then stands in for the folder.
    auto home = String::withUTF8(std::getenv("HOME") ? std::getenv("HOME") : "");
    // The list is checked even after a confirmed panel, because front() on an empty one is
    // undefined.
    if (panel->runModalForDirectoryFileTypes(home.get(), nullptr, {String::withUTF8(type)}) != 1 || panel->filenames().empty())
        return nullptr;
    return panel->filenames().front();
}
