/*
 * Keeps a pop-up button and one or two display groups in step, in both directions. subjectChanged
 * carries the groups' state to the button: it rebuilds the items if needed, then selects the one
 * that matches the selection or the bound choice. popUpClicked carries the person's choice back,
 * with the association's own updates off while it writes, and falls back to subjectChanged when
 * the write is refused. Both directions rely on item positions matching the list group's displayed
 * objects.
 */
#include "Appterra/Desktop/Associations/FBPopUpAssociation.h"

#include "Appterra/Desktop/Associations/FBListTitles.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_NOTIFICATION_NAME(FBPopUpClickedNotification);

// popUpClicked must be registered under this name, because establishConnection gives it to the
// button as its action selector.
DEFINE_CLASS(FBPopUpAssociation, FBAssociation,
    c.method("popUpClicked", &FBPopUpAssociation::popUpClicked);
    c.method("mouseDownWithCommandAndControl", &FBPopUpAssociation::mouseDownWithCommandAndControl);
    c.method("notifyControlCarrier", &FBPopUpAssociation::notifyControlCarrier););

const Array& FBPopUpAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"titles", "selectedTitle", "selectedObject", "selectedIndex"});
    return *list;
}

PopUpButton* FBPopUpAssociation::popUp() const
{
    return as<PopUpButton>(displayObject());
}

void FBPopUpAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (PopUpButton* button = popUp()) {
        button->setAction(Selector("popUpClicked"));
        button->setTarget(this);
    }
    self_ = this;
}

void FBPopUpAssociation::breakConnection()
{
    // Clearing self_ may drop the last reference to the association, so it has to be kept alive
    // before that, as the rest of the method still uses it.
    keepAliveUntilEndOfEvent();
    self_ = nullptr;
    if (PopUpButton* button = popUp()) {
        button->setTarget(nullptr);
        button->setEnabled(true);
    }
    FBAssociation::breakConnection();
}

void FBPopUpAssociation::notifyControlCarrier()
{
    notifyControlCarrierOf(displayObject());
}

void FBPopUpAssociation::popUpClicked()
{
    PopUpButton* button = popUp();
    if (!button)
        return;
    // Taking the focus away ends an edit under way elsewhere in the window, so its text is stored
    // before the choice changes the selection it belongs to.
    if (Window* window = button->window())
        window->makeFirstResponder(nullptr);
    // The writes below can lead to breakConnection, which clears self_; this reference keeps the
    // association valid to the end of the method.
    Ref<FBPopUpAssociation> kept(this);
    bool written = false;
    {
        // Updates stay off only inside this block, so the association does not react to its own
        // writes. The guard turns them on again before the fallback to subjectChanged and the
        // notification below.
        setEnabled(false);
        ScopeGuard observeAgain([this] { setEnabled(true); });
        const size_t index = button->indexOfSelectedItem();
        MenuItem* item = button->selectedItem();
        // The list group's selection moves first, then the bound choice is written. If both
        // happen, the answer of the later write is the one that counts.
        if (OVDisplayGroup* listGroup = displayGroupForAspect("titles"_key))
            written = listGroup->selectObjectAtIndex(index == NotFound ? -1 : static_cast<int64_t>(index));
        if (isBound("selectedTitle"_key)) {
            if (String* key = displayGroupKeyForAspect("selectedTitle"_key))
                written = displayGroupForAspect("selectedTitle"_key)->setSelectedObjectValue(item ? item->title().get() : nullptr, *key);
        } else if (String* key = displayGroupKeyForAspect("selectedIndex"_key)) {
            // The third item is stored as the number 2; with no item chosen the value becomes nil.
            Ref<Object> chosen = item ? Number::numberWithLongLong(static_cast<long long>(index)) : nullptr;
            written = displayGroupForAspect("selectedIndex"_key)->setSelectedObjectValue(chosen.get(), *key);
        } else if (String* key = displayGroupKeyForAspect("selectedObject"_key)) {
            written = displayGroupForAspect("selectedObject"_key)->setSelectedObjectValue(item ? item->representedObject() : nullptr, *key);
        }
    }
    // After a refused write the button still shows the person's choice, so it is set back to what
    // the groups hold.
    if (!written)
        subjectChanged();
    NotificationCenter::defaultCenter().postNotificationName(FBPopUpClickedNotification, button);
    notifyControlCarrier();
}

void FBPopUpAssociation::mouseDownWithCommandAndControl()
{
    PopUpButton* button = popUp();
    Ref<FBPopUpAssociation> kept(this);
    const size_t index = button ? button->indexOfSelectedItem() : NotFound;
    // No selected item is passed on as -1. The button is then set from the groups, so it shows
    // what they hold after the clearing.
    clearListChoice(*this, index == NotFound ? -1 : static_cast<long>(index));
    subjectChanged();
}

// Needs a pop-up button as display object, which subjectChanged checks before calling. Item n
// stands for displayed object n, and popUpClicked depends on that when it selects by index.
void FBPopUpAssociation::rebuildItems(OVDisplayGroup& listGroup, const String& titleKey)
{
    PopUpButton* button = popUp();
    button->removeAllItems();
    const Array& objects = listGroup.displayedObjects();
    UniqueTitles titles;
    std::vector<Ref<String>> itemTitles;
    itemTitles.reserve(objects.count());
    // Two objects titled "Red" must give two different titles, so that each keeps an item of its
    // own and the positions used below stay right.
    for (const auto& object : objects)
        itemTitles.push_back(titles.take(*titleOfListObject(*object, titleKey)));
    button->addItemsWithTitles(itemTitles);
    for (size_t index = 0; index < objects.count(); ++index)
        button->itemAtIndex(index)->setRepresentedObject(objects.objectAtIndex(index));
}

// Looks for the very same object, not an equal one. Nil, or an object that is not in the list,
// leaves no item selected.
void FBPopUpAssociation::selectItemOfObject(Object* object)
{
    PopUpButton* button = popUp();
    size_t found = NotFound;
    for (size_t index = 0; object && index < button->numberOfItems(); ++index) {
        if (button->itemAtIndex(index)->representedObject() == object) {
            found = index;
            break;
        }
    }
    button->selectItemAtIndex(found);
}

void FBPopUpAssociation::subjectChanged()
{
    PopUpButton* button = popUp();
    if (!button)
        return;
    const bool choiceBound = isBound("selectedTitle"_key) || isBound("selectedIndex"_key) || isBound("selectedObject"_key);
    OVDisplayGroup* listGroup = displayGroupForAspect("titles"_key);
    String* titleKey = displayGroupKeyForAspect("titles"_key);
    // The items come first, since the selections below look for their item in the finished list.
    // The list group's own selection is shown only when no choice aspect is bound.
    if (listGroup) {
        if ((notificationMaskForObject(listGroup) & (OVDisplayGroup::valuesMask | OVDisplayGroup::displayedListMask)) && titleKey)
            rebuildItems(*listGroup, *titleKey);
        if (!choiceBound)
            selectItemOfObject(listGroup->selectedObject());
    }

    const Key* choice = isBound("selectedTitle"_key) ? &"selectedTitle"_key
        : isBound("selectedIndex"_key)               ? &"selectedIndex"_key
        : isBound("selectedObject"_key)              ? &"selectedObject"_key
                                                     : nullptr;
    if (!choice)
        return;
    String* key = displayGroupKeyForAspect(*choice);
    if (!key)
        return;
    Object* selected = displayGroupForAspect(*choice)->selectedObject();
    // Without a selected object there is nothing to write a choice to, so the button shows none
    // and is disabled until a later update finds an object.
    if (!selected) {
        button->selectItemAtIndex(NotFound);
        button->setEnabled(false);
        return;
    }
    Ref<Object> value = selected->valueForKey(*key);
    // The aspects are compared by address, which works only as long as equal _key literals give
    // the same Key object.
    if (choice == &"selectedTitle"_key) {
        auto* title = as<String>(value.get());
        button->selectItemWithTitle(title ? *title : *String::string());
    } else if (choice == &"selectedIndex"_key) {
        auto* number = as<Number>(nilForNull(value.get()));
        // A stored 2 selects the third item; a negative number, a null or a value that is no
        // number selects none.
        button->selectItemAtIndex(number && number->longLongValue() >= 0 ? static_cast<size_t>(number->longLongValue()) : NotFound);
    } else {
        selectItemOfObject(nilForNull(value.get()));
    }
    notifyControlCarrier();
    button->setEnabled(true);
}

void bindToDisplayGroup(PopUpButton& popUp, OVDisplayGroup* displayGroup, const String* key)
{
    auto association = FBAssociation::associationWithObject<FBPopUpAssociation>(&popUp);
    association->bindAspect(&"titles"_key, displayGroup, key);
    // The local reference ends with this function; from here on self_ keeps the association. The
    // aspect is bound beforehand so that the update below finds its group.
    association->establishConnection();
    association->subjectChanged();
}

void destroyAssociations(PopUpButton& popUp)
{
    // The association is found through the button's target, which establishConnection set.
    // breakConnection clears the target, so a second call does nothing.
    if (auto* association = as<FBAssociation>(popUp.target()))
        association->breakConnection();
}
