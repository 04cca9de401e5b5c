/*
 * Keeps a form's list of records in step with the selected bibliography entry, in both directions.
 * A change of selection or of the entry leads to updateRecords, which loads the entry's records
 * into the record display group; an edit in that group leads to subjectChanged, which writes the
 * whole list back to the entry. Since loading could look like an edit, a flag blocks the
 * write-back while updateRecords fills the group. The notifications are registered in
 * awakeFromSleep, so the outlets must be connected by then.
 */
#include "Docuvane/Desktop/SDMBibliographyController.h"

#include "Baserik/Translations/SRInfoCenter.h"
#include "Docuvane/Desktop/SDMBibliographyLinks.h"
#include "Docuvane/Desktop/SDMCodingProjectControllers.h"
#include "Docuvane/Documents/SDMBibliography.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/PopUpButton.h"

DEFINE_CLASS(SDMBibliographyController, NativeSuperController,
    c.method("displayGroupDidChangeSelection:", &SDMBibliographyController::displayGroupDidChangeSelection);
    c.method("subjectChanged:", &SDMBibliographyController::subjectChanged);
    c.method("updateRecords", &SDMBibliographyController::updateRecords);
    c.method("createLink:", &SDMBibliographyController::createLink);
    c.keySetter("setTypePopUpButton:", &SDMBibliographyController::setTypePopUpButton);
    c.keySetter("setBibliographyDisplayGroup:", &SDMBibliographyController::setBibliographyDisplayGroup);
    c.keySetter("setRecordDisplayGroup:", &SDMBibliographyController::setRecordDisplayGroup););

// Covers a controller that is destroyed without shutdown having run, so that the center keeps no
// observer that no longer exists.
SDMBibliographyController::~SDMBibliographyController() { NotificationCenter::defaultCenter().removeObserver(this); }

void SDMBibliographyController::setTypePopUpButton(Object* popUp) { typePopUp_ = as<PopUpButton>(popUp); }

void SDMBibliographyController::awakeFromSleep()
{
    auto titles = MutableArray::array();
    Ref<Array> types = SDMBibliography::inputTypes();
    // The titles keep the order of inputTypes, because updateRecords uses an entry's "inputType"
    // number directly as the item index.
    for (const auto& type : types->elements())
        titles->addObject(SRInfoCenter::infoCenter().translationForKey(as<String>(type.get())).get());
    fillPopUpWithNames(typePopUpButton(), titles.get());
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (OVDisplayGroup* entries = bibliographyDisplayGroup()) {
        // Each registration names its display group, so changes in other groups do not arrive
        // here. A selection change matters only for the entries; the record group is watched for
        // edits alone.
        center.addObserver(this, Selector("displayGroupDidChangeSelection:"), &OVDisplayGroupSelectionDidChangeNotification, entries);
        center.addObserver(this, Selector("subjectChanged:"), &OVDisplayGroupSubjectChangedNotification, entries);
    }
    if (OVDisplayGroup* records = recordDisplayGroup())
        center.addObserver(this, Selector("subjectChanged:"), &OVDisplayGroupSubjectChangedNotification, records);
    // Loads the entry that is already selected, for which no notification may follow. It comes
    // after the pop-up is filled, since an item can be selected only once it exists.
    updateRecords();
}

void SDMBibliographyController::shutdown()
{
    // Done before the base class shuts down, so that changes to the display groups during that
    // step no longer reach this controller.
    NotificationCenter::defaultCenter().removeObserver(this);
    NativeSuperController::shutdown();
}

void SDMBibliographyController::preparePlugInMenuForWindowController(FBMarkupController*) { installBibliographyPlugInMenu(false); }

void SDMBibliographyController::displayGroupDidChangeSelection(Notification*) { updateRecords(); }

void SDMBibliographyController::updateRecords()
{
    OVDisplayGroup* records = recordDisplayGroup();
    if (!records)
        return;
    auto* entry = bibliographyDisplayGroup() ? as<OVObject>(bibliographyDisplayGroup()->selectedObject()) : nullptr;
    // The pop-up gets its items after the form showed the entry's type: the entry's type again.
    PopUpButton* types = typePopUpButton();
    auto* type = entry ? as<Number>(nilForNull(entry->valueForKey(*"inputType"_s)).get()) : nullptr;
    // The sign is tested before the cast, as -1 would turn into a huge size_t. With 14 items, type
    // 3 selects the fourth, while type 14 or an unset type leaves the pop-up unchanged.
    if (types && type && type->intValue() >= 0 && static_cast<size_t>(type->intValue()) < types->numberOfItems())
        types->selectItemAtIndex(static_cast<size_t>(type->intValue()));
    // Filling the group may announce a subject change. Without the flag, subjectChanged would then
    // write the records just loaded back into the entry. The guard resets the flag on every way
    // out, including an exception.
    suppressSubjectChanged_ = true;
    ScopeGuard release([this] { suppressSubjectChanged_ = false; });
    // With no entry selected the list is emptied, so the previous entry's records do not stay on
    // view.
    records->setObjectArray(entry ? SDMBibliography::recordsForBibliography(*entry).get() : Array::array().get());
}

void SDMBibliographyController::subjectChanged(Notification* notification)
{
    Object* group = notification ? notification->object().get() : nullptr;
    // The test for a nil group matters because a missing outlet is nil too and would otherwise
    // compare equal. This branch ignores the flag, which only concerns the record group.
    if (group && group == bibliographyDisplayGroup()) {
        updateRecords();
        return;
    }
    if (!group || group != recordDisplayGroup() || suppressSubjectChanged_)
        return;
    // The entry receives the group's complete list, not just the edited record, so additions and
    // removals are carried over as well. Without a selected entry the edit is not stored anywhere.
    if (auto* entry = bibliographyDisplayGroup() ? as<OVObject>(bibliographyDisplayGroup()->selectedObject()) : nullptr)
        SDMBibliography::setRecordsForBibliography(recordDisplayGroup()->allObjects(), *entry);
}

void SDMBibliographyController::createLink(Object*) { linkToSelectedBibliography(bibliographyDisplayGroup()); }
