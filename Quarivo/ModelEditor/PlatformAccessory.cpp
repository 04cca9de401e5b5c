/*
 * Builds a captioned pop-up from a fixed table of platforms and reads the choice back. load()
 * stores each platform's identifier as the tag of its item, and chosenPlatform() returns that tag,
 * so titles can change without affecting the result.
 */
#include "Quarivo/ModelEditor/PlatformAccessory.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Views/View.h"
#include "Quarivo/FormViews/Quarivo.h"

namespace PlatformAccessory {

namespace {

struct Platform {
    const char* title;
    int32_t identifier;
};

constexpr Platform platforms[] = {{"Linux x86-64", LinuxX86_64}, {"Linux AArch64", LinuxAArch64}};

// Decided while compiling, not at run time: a build for any target other than AArch64 yields
// LinuxX86_64.
constexpr int32_t runningPlatform()
{
#if defined(__aarch64__)
    return LinuxAArch64;
#else
    return LinuxX86_64;
#endif
}

} // namespace

Views load()
{
    Views views;
    views.platformAccessoryView = make<View>(makeRect(0, 0, 320, 36));
    views.platformAccessoryView->addSubview(*makePanelLabel(Quarivo::text("Platform:")->utf8().c_str(), makeRect(10, 8, 90, 20)));
    views.platformPopUp = make<PopUpButton>(makeRect(104, 6, 200, 24), false);
    for (const Platform& platform : platforms) {
        views.platformPopUp->addItemWithTitle(*String::withUTF8(platform.title));
        // The item just added is the last one: after the first title the count is 1, so index 0
        // gets tag 1.
        views.platformPopUp->itemAtIndex(views.platformPopUp->numberOfItems() - 1)->setTag(platform.identifier);
    }
    views.platformPopUp->selectItemWithTag(runningPlatform());
    views.platformAccessoryView->addSubview(*views.platformPopUp);
    return views;
}

int32_t chosenPlatform(const PopUpButton& platformPopUp)
{
    MenuItem* chosen = platformPopUp.selectedItem();
    return chosen ? chosen->tag() : 0;
}

} // namespace PlatformAccessory
