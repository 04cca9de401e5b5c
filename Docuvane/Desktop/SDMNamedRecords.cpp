/*
 * Creates a record from a name the user types: the panel runs first, then the group inserts, takes
 * the value and the viewer opens.
 */
#include "Docuvane/Desktop/SDMNamedRecords.h"

#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Panels/GetObjectNameController.h"

bool createNamedRecordInGroup(OVDisplayGroup* group, FBMarkupController* window, const char* panelTitle, Object* proposed, const char* label,
    const char* key)
{
    SRInfoCenter& translations = SRInfoCenter::infoCenter();
    Ref<Object> answer = GetObjectNameController::controller().runWithTitle(translations.translationForKey(String::withUTF8(panelTitle).get()).get(),
        proposed, translations.translationForKey(String::withUTF8(label).get()).get());
    auto* text = as<String>(nilForNull(answer).get());
    // The group is checked only after the panel has closed, so the user is asked even if no record
    // can be made.
    if (!text || text->length() == 0 || !group || !group->dataSource())
        return false;
    // Lifts the extra restriction on the group before inserting. It is not put back, even when the
    // insertion is refused.
    group->dataSource()->setAuxiliaryQualifier(nullptr);
    if (!group->insert()) {
        Application::beep();
        return false;
    }
    // The value goes to the group's selected object, so this step relies on insert() having
    // selected the new record.
    group->setSelectedObjectValue(text, *String::withUTF8(key));
    if (window)
        window->openViewerForObject(group->selectedObject(), nullptr, false);
    return true;
}
