/*
 * Takes one calendar file from an open panel, has it read completely, and only then hands the
 * result to the holiday class for the list. Reading and importing are separate steps, so a refused
 * file is reported before the list is touched.
 */
#include "TessarineBundle/ContactsForms/Contacts_GeneralHolidaysController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "TessarineBundle/Contacts/Logic/ContactsHolidayFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_GeneralHoliday.h"

#include <cstdlib>

DEFINE_CLASS(Contacts_GeneralHolidaysController, NativeSuperController,
    c.method("import:", &Contacts_GeneralHolidaysController::importHolidays);
    c.keySetter("setHolidayDisplayGroup:", &Contacts_GeneralHolidaysController::setHolidayDisplayGroup););

void Contacts_GeneralHolidaysController::importHolidays(Object*)
{
    OVDisplayGroup* holidays = holidayDisplayGroup_.get();
    if (!holidays)
        return;
    auto panel = OpenPanel::openPanel();
    panel->setPrompt(*"Import"_s);
    panel->setTitle(*"Feiertage importieren"_s);
    panel->setAllowsMultipleSelection(false);
    panel->setCanChooseDirectories(false);
    // HOME may be unset, in which case getenv gives null; an empty string is passed on instead.
    auto home = String::withUTF8(std::getenv("HOME") ? std::getenv("HOME") : "");
    // Both tests are needed: a result other than 1 ends the import, and front() below requires at
    // least one file name.
    if (panel->runModalForDirectoryFileTypes(home.get(), nullptr, {String::withUTF8("ics")}) != 1 || panel->filenames().empty())
        return;
    auto path = panel->filenames().front();
    auto file = ContactsHolidayFile::read(*path);
    if (file.refusal) {
        reportContactsMessage("Contacts_63", {path.get(), file.refusal.get()});
        return;
    }
    Contacts_GeneralHoliday::importHolidays(file, *holidays);
}
