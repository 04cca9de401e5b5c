/*
 * Keeps a display group's selection as an array of row indexes into the displayed list and derives
 * the selected objects from it on demand. The select methods reduce their argument to indexes and
 * end in setSelectionIndexes, which asks the observers for permission, drops unusable indexes and
 * announces a change. validateSelection is the exception: it trims the stored array in place after
 * the list has shrunk, without asking anyone. Writing a value to the selected object is bracketed
 * by willChange and didChange so that bound controls can follow.
 */
#include "Entavo/DisplayGroups/OVDisplayGroup.h"

#include "Entavo/DisplayGroups/OVDisplayGroupObjectIndex.h"
#include "Entavo/DisplayGroups/OVDisplayGroupObserving.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"

namespace {

Ref<Number> selectionIndexNumber(int64_t index) { return Number::numberWithLongLong(index); }

// The unchecked cast relies on selectionIndexes_ holding Number objects only, which
// setSelectionIndexes ensures by filtering its input.
int64_t selectionIndexValue(const Object* number) { return static_cast<const Number*>(number)->longLongValue(); }

} // namespace

// Hands out a separate array, because validateSelection edits the member in place.
Ref<Array> OVDisplayGroup::selectionIndexes() const { return Array::withElements(selectionIndexes_->elements()); }

size_t OVDisplayGroup::numberOfSelectedObjects() const { return selectionIndexes_->count(); }

// With several rows selected the last entry counts: {2, 5, 3} gives 3. An empty selection gives
// -1.
int64_t OVDisplayGroup::selectedIndex() const
{
    return selectionIndexes_->isEmpty() ? -1 : selectionIndexValue(selectionIndexes_->lastObject());
}

void OVDisplayGroup::setSelectedIndex(int64_t index)
{
    if (index == -1)
        clearSelection();
    else
        setSelectionIndexes(*Array::withObjects({selectionIndexNumber(index)}));
}

Object* OVDisplayGroup::selectedObject() const { return displayedObjectAtIndex(selectedIndex()); }

Ref<Array> OVDisplayGroup::selectedObjects() const
{
    auto selected = MutableArray::array();
    for (const auto& number : *selectionIndexes_)
        if (auto* object = displayedObjectAtIndex(selectionIndexValue(number.get())))
            selected->addObject(object);
    return selected;
}

// Returns false when observers refuse, leaving the selection untouched, or when at least one index
// was unusable. In the second case the usable ones are still selected: with 3 displayed rows, {0,
// 5, 2} selects {0, 2} and returns false.
bool OVDisplayGroup::setSelectionIndexes(const Array& indexes, bool fireNotificationIfSelectedIndexesChanges)
{
    assertMainThread();
    if (!shouldChangeSelection())
        return false;
    beginNotificationCycle();
    // The guard closes the notification cycle on each way out, also when an observer throws.
    ScopeGuard endCycle([this] { endNotificationCycle(); });
    const auto displayed = static_cast<int64_t>(numberOfDisplayedObjects());
    bool allValid = true;
    auto cleaned = MutableArray::array();
    for (const auto& element : indexes) {
        auto* number = as<Number>(element.get());
        // An element that is not a Number becomes -2, so the range check below rejects it like any
        // other bad index.
        const int64_t index = number ? number->longLongValue() : -2;
        // -1 means "select nothing" and overrides the indexes around it: {1, -1, 2} ends as an
        // empty selection.
        if (index == -1) {
            cleaned->removeAllObjects();
            break;
        }
        if (index < -1 || index >= displayed) {
            allValid = false;
            continue;
        }
        cleaned->addObject(number);
    }
    if (fireNotificationIfSelectedIndexesChanges && !cleaned->isEqualToArray(*selectionIndexes_)) {
        registerNotification(OVDisplayGroupSelectionDidChangeNotification);
        willChange(selectionMask);
        selectionIndexes_ = cleaned;
        didChange(selectionMask);
    } else {
        // Reached when nothing changed or the caller wants silence; the array is replaced without
        // any announcement.
        selectionIndexes_ = cleaned;
    }
    return allValid;
}

// Removes indexes past the end of the displayed list, and returns true only if some were removed.
// With 3 rows left, {1, 4} becomes {1}.
bool OVDisplayGroup::validateSelection()
{
    const auto displayed = static_cast<int64_t>(numberOfDisplayedObjects());
    const size_t before = selectionIndexes_->count();
    std::erase_if(selectionIndexes_->mutableElements(),
        [displayed](const Ref<Object>& number) { return selectionIndexValue(number.get()) >= displayed; });
    if (selectionIndexes_->count() == before)
        return false;
    beginNotificationCycle();
    registerNotification(OVDisplayGroupSelectionDidChangeNotification);
    endNotificationCycle();
    return true;
}

// An index out of range clears the selection, so the result then tells whether clearing was
// permitted.
bool OVDisplayGroup::selectObjectAtIndex(int64_t index)
{
    if (index < 0 || index >= static_cast<int64_t>(numberOfDisplayedObjects()))
        return clearSelection();
    return setSelectionIndexes(*Array::withObjects({selectionIndexNumber(index)}));
}

bool OVDisplayGroup::selectObject(Object* object)
{
    auto index = object ? index_->placeOf(displayedList().elements(), object) : NotFound;
    if (index == NotFound)
        return clearSelection();
    return selectObjectAtIndex(static_cast<int64_t>(index));
}

void OVDisplayGroup::selectObjects(const Array& objects)
{
    setSelectionIndexes(*indexesOfDisplayedObjects(objects));
    scrollSelectedRowsToVisible();
}

void OVDisplayGroup::selectAll()
{
    auto all = MutableArray::array();
    for (size_t index = 0; index < numberOfDisplayedObjects(); ++index)
        all->addObject(selectionIndexNumber(static_cast<int64_t>(index)).get());
    setSelectionIndexes(*all);
}

bool OVDisplayGroup::clearSelection() { return setSelectionIndexes(*Array::array()); }

// Starts at row 0 when nothing is selected and stops at the last row. In an empty list -1 >= -1
// holds, so it returns false.
bool OVDisplayGroup::selectNext()
{
    const int64_t selected = selectedIndex();
    if (selected >= static_cast<int64_t>(numberOfDisplayedObjects()) - 1)
        return false;
    return selectObjectAtIndex(selected < 0 ? 0 : selected + 1);
}

// At row 0 it stays put. Without a selection it passes -2 on, which selectObjectAtIndex turns into
// clearing.
bool OVDisplayGroup::selectPrevious()
{
    const int64_t selected = selectedIndex();
    if (selected == 0)
        return false;
    return selectObjectAtIndex(selected - 1);
}

// The object is looked up whatever the flag says; fetch only decides whether one missing from the
// displayed list is inserted into the group. An object that is not found clears the selection.
void OVDisplayGroup::selectObjectWithObjectID(const OVObjectID& objectID, bool fetch)
{
    auto* editingContext = context();
    auto object = editingContext ? editingContext->objectForObjectID(objectID) : nullptr;
    if (object && fetch && displayedList().indexOfObjectIdenticalTo(object.get()) == NotFound)
        insertObject(object.get());
    selectObject(object.get());
}

void OVDisplayGroup::selectObjectWithGlobalID(const OVGlobalID& globalID, bool fetch)
{
    auto* editingContext = context();
    Ref<OVEntity> entity = editingContext && globalID.entityName() ? editingContext->entityNamed(*globalID.entityName(), false) : nullptr;
    if (!entity || !globalID.primaryKey()) {
        selectObject(nullptr);
        return;
    }
    selectObjectWithObjectID(*OVObjectID::objectIDWithEntity(entity.get(), globalID.primaryKey()->unsignedIntValue()), fetch);
}

void OVDisplayGroup::scrollSelectedRowsToVisible()
{
    if (selectionIndexes_->isEmpty())
        return;
    auto observers = OVObserverCenter::observersForObject(this);
    for (const auto& observer : *observers)
        if (auto* bound = dynamic_cast<OVDisplayGroupObserving*>(observer.get()))
            bound->scrollSelectedRowsToVisible();
}

void OVDisplayGroup::postSelectionDidChangeNotification()
{
    OVObserverCenter::postNotificationName(OVDisplayGroupSelectionDidChangeNotification, this);
}

// The first refusal wins. Observers that are display groups themselves pass the question on to
// their own observers, so a control on a detail group can block a change in its master.
bool OVDisplayGroup::shouldChangeSelection()
{
    auto observers = OVObserverCenter::observersForObject(this);
    for (const auto& observer : *observers) {
        if (auto* bound = dynamic_cast<OVDisplayGroupObserving*>(observer.get())) {
            if (!bound->shouldDisplayGroupChangeSelection(this))
                return false;
            continue;
        }
        if (auto* detail = as<OVDisplayGroup>(observer.get()); detail && !detail->shouldChangeSelection())
            return false;
    }
    return true;
}

Ref<Object> OVDisplayGroup::selectedObjectValueForKey(const String& key) const
{
    auto* object = selectedObject();
    return object ? object->valueForKey(key) : nullptr;
}

// Returns true if the value was already equal or reads back equal after the write, so a value that
// the object refused or altered yields false.
bool OVDisplayGroup::setSelectedObjectValue(Object* value, const String& key, bool force)
{
    // Held strongly, since observers told below may change the selection or drop the object before
    // it is read back.
    Ref<Object> object(selectedObject());
    auto current = object ? object->valueForKey(key) : nullptr;
    if (current && current->isEqual(value))
        return true;
    displayUpToDate_ = false;
    // Observers learn which property changed, so a control showing another one can skip its refresh.
    auto changedProperty = Dictionary::withEntries({{"propertyName"_s, Ref<Object>(const_cast<String*>(&key))}});
    willChange(valuesMask, changedProperty.get());
    if (auto* enterprise = as<OVObject>(object.get()))
        enterprise->takeValueForKey(value, &key, false, force);
    else if (object)
        object->takeValueForKey(value, key);
    didChange(valuesMask, changedProperty.get());
    beginNotificationCycle();
    registerNotification(OVDisplayGroupSubjectChangedNotification, changedProperty.get());
    endNotificationCycle();
    return object && ::isEqual(object->valueForKey(key).get(), value);
}
