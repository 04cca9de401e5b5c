/*
 * Turns a display group's selected entry into its global ID, which SDMSection uses as the link's
 * target, and installs one of two fixed menus. Neither function keeps state between calls.
 */
#include "Docuvane/Desktop/SDMBibliographyLinks.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Quarivo/Desktop/PlugInMenu.h"

#include <span>

namespace {

constexpr PlugInMenu::Item linkItems[] = {
    {"Create Link", "createLink:", "L"},
};

constexpr PlugInMenu::Item listItems[] = {
    {"Create Link", "createLink:", "L"},
    {nullptr, nullptr, nullptr},
    {"New Entry", "createBibliography", ""},
    {"Import BibTeX…", "importBibtex", ""},
};

} // namespace

void linkToSelectedBibliography(OVDisplayGroup* entries)
{
    auto* entry = entries ? as<OVObject>(entries->selectedObject()) : nullptr;
    Ref<OVGlobalID> identity = entry ? entry->globalID() : nullptr;
    // A missing group, an empty selection and an entry without a global ID all end here.
    if (!identity) {
        Application::beep();
        return;
    }
    SRLog("createLink ... target %@", entry);
    SDMSection::createLinkForTargetWithObjectID(*identity);
}

void installBibliographyPlugInMenu(bool listCommands)
{
    // The two arrays differ in length, so each is turned into a span to give the conditional one
    // common type.
    PlugInMenu::install(*PlugInMenu::menuWithItems(listCommands ? std::span<const PlugInMenu::Item>(listItems) : std::span<const PlugInMenu::Item>(linkItems)));
}
