// The desktop's "PlugIn" menu: the document commands, sent along the responder chain, so that
// each is enabled only while something there answers it.

#include "Quarivo/Desktop/ObjectBrowserController.h"

#include "Platform/Gui/Menus/Menu.h"
#include "Quarivo/Desktop/PlugInMenu.h"

namespace {

constexpr PlugInMenu::Item desktopPlugInItems[] = {
    {"Create Document", "createDocument:", "n"},
    {"Create Book", "createBook:", "N"},
    {"Open Document", "openDocument:", "o"},
    {"Export to File ..", "saveToFile:", ""},
    {"Save Link ...", "saveLink:", ""},
    {nullptr, nullptr, nullptr},
    {"Emphasize", "emphasize:", "E"},
    {"Pure LaTeX", "puretex:", ""},
    {"Formula", "createFormula:", "y"},
    {"FunctionGraph2D", "createFunctionGraph2D:", ""},
    {"Simulation", "createDifferentialSimulation:", ""},
    {"Remove Property", "removeProperty:", "r"},
    {"Section Up", "upSection:", "U"},
    {"Section Down", "downSection:", "D"},
    {nullptr, nullptr, nullptr},
    {"Mark Source", "markSource:", "M"},
    {"Create Link", "createLink:", "L"},
    {nullptr, nullptr, nullptr},
    {"Show TOC", "showTOC:", "G"},
    {"Show Abstract", "showAbstract:", "A"},
    {"Show Context", "showContext:", "C"},
    {"Show Clone", "showClone:", "O"},
    // As in the document window: its own action and no key, so "C" stays "Show Context".
    {"HTML", "generateHTML", ""},
    {"Print", "printLaTeX", "p"},
};

} // namespace

Ref<Menu> ObjectBrowserController::plugInMenu() { return PlugInMenu::menuWithItems(desktopPlugInItems); }

void ObjectBrowserController::windowDidBecomeKey(Notification*) { PlugInMenu::install(*plugInMenu()); }
