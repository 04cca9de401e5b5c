/*
 * Connects the page table with the records behind it. On waking, the controller makes itself the
 * table's drop handler and double-click target. Both paths then start at the page selected in the
 * display group and work on its "section" value: the double click reads it to open a viewer, the
 * drop sets it from the pasteboard.
 */
#include "Webbara/Desktop/SRWebsitePagesController.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Webbara/Desktop/SRWebsiteDrops.h"

DEFINE_CLASS(SRWebsitePagesController, NativeSuperController,
    c.adopts<FormTableViewDragAndDropHandler>();
    c.method("pageDoubleClicked", &SRWebsitePagesController::pageDoubleClicked);
    c.keySetter("setPageDisplayGroup:", &SRWebsitePagesController::setPageDisplayGroup);
    c.keySetter("setTableView:", &SRWebsitePagesController::setTableView););

void SRWebsitePagesController::awakeFromSleep()
{
    if (FormTableView* table = tableView()) {
        table->setDragAndDropHandler(this);
        table->setTarget(this);
        table->setDoubleAction(Selector("pageDoubleClicked"));
    }
}

void SRWebsitePagesController::pageDoubleClicked()
{
    OVDisplayGroup* pages = pageDisplayGroup();
    Object* page = pages ? pages->selectedObject() : nullptr;
    // nilForNull turns a stored null object into nullptr, so the one test below covers a missing
    // display group, no selected page and a page without a section.
    Ref<Object> section = page ? nilForNull(page->valueForKey(*String::withUTF8("section"))) : nullptr;
    FBMarkupController* window = formController();
    if (!section || !window) {
        Application::beep();
        return;
    }
    window->openViewerForObject(section.get());
}

Ref<Array> SRWebsitePagesController::acceptedPboardTypesInTableView(FormTableView*)
{
    return Array::withObjects({String::withUTF8(WebsiteObjectsPboardType)});
}

void SRWebsitePagesController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView*, Pasteboard* pasteboard, String* type)
{
    OVDisplayGroup* pages = pageDisplayGroup();
    auto* page = pages ? as<OVObject>(pages->selectedObject()) : nullptr;
    // The dropped records are looked up in the page's own editing context; without one the drop
    // ends silently, with no beep.
    OVEditingContext* context = page ? page->editingContext() : nullptr;
    if (!context || !pasteboard || !isWebsiteObjectsPboardType(type))
        return;
    // Each section found replaces the one before it: if section A, a menu entry and section B are
    // dropped together, the page ends with B.
    for (const Ref<OVObject>& dropped : droppedWebsiteRecords(*pasteboard, *context))
        if (dropped->isKindOfEntityNamed(*String::withUTF8("SDM_Section")))
            page->takeValueForKey(dropped.get(), *String::withUTF8("section"));
}
