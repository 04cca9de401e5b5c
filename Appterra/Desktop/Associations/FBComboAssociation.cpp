/*
 * Fills a combo box from the "titles" group and carries the person's choice back to the bound
 * groups. When typing ends, the text is first matched to a title and that item selected; then, as
 * after a click in the list, populateSelectionToDisplayGroup selects the row in the list group and
 * writes the title or object to the second group. In the other direction subjectChanged drops the
 * cached titles when the list changed and shows the item for the current value. Item index,
 * position among the displayed objects and position in the title cache are one and the same number
 * throughout.
 */
#include "Appterra/Desktop/Associations/FBComboAssociation.h"

#include "Appterra/Desktop/Associations/FBListTitles.h"
#include "Appterra/Desktop/Controls/TextFieldOutlets.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_NOTIFICATION_NAME(FBComboClickedNotification);

DEFINE_CLASS(FBComboAssociation, FBAssociation,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<ComboBoxDataSource>();
    c.method("setMode:", &FBComboAssociation::setMode);
    c.keyAccessor("mode", &FBComboAssociation::mode);
    c.method("setComboBoxEnabled:", &FBComboAssociation::setComboBoxEnabled);
    c.method("comboChose:", &FBComboAssociation::comboChose);
    c.method("populateSelectionToDisplayGroup", &FBComboAssociation::populateSelectionToDisplayGroup);
    c.method("mouseDownWithCommandAndControl", &FBComboAssociation::mouseDownWithCommandAndControl);
    c.method("notifyControlCarrier", &FBComboAssociation::notifyControlCarrier););

namespace {

bool entityIsOrDerivesFrom(const OVEntity* entity, const OVEntity* base)
{
    // Null on either side answers false, so callers can pass entities they looked up without
    // checking them first.
    return entity && base && entity->isKindOfEntity(base);
}

} // namespace

const Array& FBComboAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"titles", "selectedTitle", "selectedObject"});
    return *list;
}

ComboBox* FBComboAssociation::comboBox() const
{
    return as<ComboBox>(displayObject());
}

void FBComboAssociation::setMode(int mode)
{
    SRLog("%@ setMode %d", this, mode);
    mode_ = mode;
    ComboBox* box = comboBox();
    if (!box)
        return;
    // Both typing modes set up the box alike and differ only in controlTextShouldEndEditing. The
    // initial mode_ of 0 is not applied by itself: the box keeps its own flags until setMode is
    // called.
    const bool typing = mode == 1 || mode == 2;
    box->setSelectable(typing);
    box->setEditable(typing);
    box->setCompletes(typing);
}

void FBComboAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    ComboBox* box = comboBox();
    if (!box)
        return;
    box->setDelegate(this);
    box->setTarget(this);
    box->setAction(Selector("comboChose:"));
    if (isBound("titles"_key)) {
        // The flag goes on before the source is set; breakConnection undoes the two in the
        // opposite order.
        box->setUsesDataSource(true);
        box->setDataSource(this);
    }
}

void FBComboAssociation::breakConnection()
{
    // The base class does this too, but only after the box has been unhooked and emptied; asking
    // here covers those steps as well.
    keepAliveUntilEndOfEvent();
    if (ComboBox* box = comboBox()) {
        box->setDataSource(nullptr);
        box->setUsesDataSource(false);
        box->setDelegate(nullptr);
        box->setTarget(nullptr);
        // subjectChanged may have disabled the box for want of a selected object, so the state
        // given to setComboBoxEnabled is restored before the box is let go.
        box->setEnabled(enableComboBox_);
        box->setStringValue(""_key);
    }
    FBAssociation::breakConnection();
}

void FBComboAssociation::notifyControlCarrier()
{
    notifyControlCarrierOf(displayObject());
}

const Array& FBComboAssociation::titles() const
{
    // A null titles_ means the list has to be read again; subjectChanged sets it so. When "titles"
    // has no group or no key, an empty list is cached.
    if (!titles_) {
        auto titles = MutableArray::array();
        OVDisplayGroup* listGroup = displayGroupForAspect("titles"_key);
        String* key = displayGroupKeyForAspect("titles"_key);
        if (listGroup && key) {
            for (const auto& object : listGroup->displayedObjects()) {
                Ref<String> title = listTitleOrNil(*object, *key);
                // The null value holds the place of an object without a title, so that later rows
                // keep their index: if the second of three objects has no title, the third is
                // still found at 2.
                titles->addObject(title ? static_cast<Object*>(title.get()) : Null::null());
            }
        }
        titles_ = titles;
    }
    return *titles_;
}

String* FBComboAssociation::titleAtIndex(long index) const
{
    const Array& list = titles();
    // Callers pass -1 for no choice and get nil; a null placeholder is no String and gives nil as
    // well.
    return index >= 0 && static_cast<size_t>(index) < list.count() ? as<String>(list.objectAtIndex(static_cast<size_t>(index))) : nullptr;
}

long FBComboAssociation::indexOfTitle(const String* title) const
{
    if (!title)
        return -1;
    const Array& list = titles();
    // The first of several equal titles wins: with "Ann" at 1 and at 4 the answer is 1.
    // Placeholders are skipped but still counted.
    for (size_t index = 0; index < list.count(); ++index) {
        auto* each = as<String>(list.objectAtIndex(index));
        if (each && each->isEqualToString(title))
            return static_cast<long>(index);
    }
    return -1;
}

long FBComboAssociation::numberOfItemsInComboBox(ComboBox*)
{
    return static_cast<long>(titles().count());
}

Object* FBComboAssociation::comboBoxObjectValueForItemAtIndex(ComboBox*, long index)
{
    return titleAtIndex(index);
}

long FBComboAssociation::selectItemFromStringValue()
{
    ComboBox* box = comboBox();
    if (!box)
        return -1;
    const long index = indexOfTitle(shownText(*box).get());
    if (index >= 0) {
        box->selectItemAtIndex(index);
        return index;
    }
    // Takes back an earlier choice; otherwise populateSelectionToDisplayGroup would read the index
    // of an item that no longer agrees with the text.
    box->selectItemAtIndex(-1);
    return -1;
}

bool FBComboAssociation::controlTextShouldEndEditing(Control*, FieldEditor*)
{
    // Called for its effect on the box, not for its answer: controlTextDidEndEditing later works
    // from the selected item, not from the text.
    selectItemFromStringValue();
    ComboBox* box = comboBox();
    if (mode_ == 2 || !box)
        return true;
    auto text = shownText(*box);
    // An empty text may end the edit as no choice. With the titles "Red" and "Blue", the text "Bl"
    // keeps the edit open in mode 1, while mode 2 has already let it end above.
    return text->length() == 0 || indexOfTitle(text.get()) >= 0;
}

void FBComboAssociation::controlTextDidEndEditing(Notification*)
{
    populateSelectionToDisplayGroup();
}

void FBComboAssociation::comboChose(Object*)
{
    populateSelectionToDisplayGroup();
}

OVEntity* FBComboAssociation::listEntity() const
{
    OVDisplayGroup* listGroup = displayGroupForAspect("titles"_key);
    OVDataSource* source = listGroup ? listGroup->dataSource() : nullptr;
    return source ? source->entity() : nullptr;
}

OVRelationship* FBComboAssociation::linkRelationshipTo(OVEntity* destination) const
{
    OVEntity* entity = listEntity();
    if (!entity || !destination)
        return nullptr;
    for (const auto& relationship : entity->relationships())
        if (!relationship->isToMany() && entityIsOrDerivesFrom(destination, relationship->destinationEntity()))
            return relationship.get();
    return nullptr;
}

void FBComboAssociation::populateSelectionToDisplayGroup()
{
    ComboBox* box = comboBox();
    if (!box)
        return;
    // Ends an edit that is still open, so that its text is matched to an item before the selected
    // index is read below.
    if (Window* window = box->window())
        window->makeFirstResponder(nullptr);
    Ref<FBComboAssociation> kept(this);
    bool written = false;
    {
        // The association does not listen while it changes the groups itself. The guard turns
        // listening on again at the end of this block, after an exception too, and so before the
        // refresh and the notifications that follow.
        setEnabled(false);
        ScopeGuard observeAgain([this] { setEnabled(true); });
        OVDisplayGroup* listGroup = displayGroupForAspect("titles"_key);
        const long index = box->indexOfSelectedItem();
        // With no item selected the index is -1 and chosen is nil; the "selectedTitle" branch then
        // writes nil as the title.
        Object* chosen = listGroup && index >= 0 ? listGroup->displayedObjectAtIndex(index) : nullptr;
        if (listGroup)
            written = listGroup->selectObjectAtIndex(index);
        // The answer of a write made here replaces that of selectObjectAtIndex and decides whether
        // the box is refreshed. A key for "selectedTitle" takes precedence over one for
        // "selectedObject".
        if (String* key = displayGroupKeyForAspect("selectedTitle"_key)) {
            written = displayGroupForAspect("selectedTitle"_key)->setSelectedObjectValue(titleAtIndex(chosen ? index : -1), *key);
        } else if (String* key = displayGroupKeyForAspect("selectedObject"_key)) {
            OVDisplayGroup* objectGroup = displayGroupForAspect("selectedObject"_key);
            OVDataSource* source = objectGroup->dataSource();
            OVEntity* entity = source ? source->entity() : nullptr;
            Ref<OVRelationship> relationship = entity ? entity->findRelationshipNamed(*key) : nullptr;
            OVEntity* destination = relationship ? relationship->destinationEntity() : nullptr;
            auto* chosenObject = as<OVObject>(chosen);
            // The chosen row is stored itself when its entity fits the destination of the key's
            // relationship. Otherwise the row may only point to such an object, and what its
            // to-one relationship holds is stored instead.
            if (chosenObject && entityIsOrDerivesFrom(chosenObject->entity(), destination)) {
                written = objectGroup->setSelectedObjectValue(chosenObject, *key);
            } else if (OVRelationship* link = linkRelationshipTo(destination)) {
                // A row whose link holds the null value clears the key, just as a missing choice
                // does.
                Ref<Object> linked = chosen ? nilForNull(chosen->valueForKey(*link->name())) : nullptr;
                written = objectGroup->setSelectedObjectValue(linked.get(), *key);
            }
        }
    }
    // Without a successful write the box may show a choice that the groups do not hold, so it is
    // set back to their state.
    if (!written)
        subjectChanged();
    notifyControlCarrier();
    // Comes last, so observers find the groups already changed or the box already set back; it is
    // posted after a refused choice too.
    NotificationCenter::defaultCenter().postNotificationName(FBComboClickedNotification, box);
}

void FBComboAssociation::mouseDownWithCommandAndControl()
{
    ComboBox* box = comboBox();
    Ref<FBComboAssociation> kept(this);
    // Needs the index of the item being cleared, so it has to run before the box is deselected.
    clearListChoice(*this, box ? box->indexOfSelectedItem() : -1);
    if (box)
        box->selectItemAtIndex(-1);
    subjectChanged();
}

void FBComboAssociation::showItem(long index)
{
    ComboBox* box = comboBox();
    // Selection and text are set one after the other so that they agree; a row without a title
    // shows an empty text. The box is not checked here, as subjectChanged has done so before
    // calling.
    box->selectItemAtIndex(index);
    String* title = titleAtIndex(index);
    box->setStringValue(title ? *title : *String::string());
}

void FBComboAssociation::subjectChanged()
{
    ComboBox* box = comboBox();
    if (!box)
        return;
    // A bound "selectedTitle" or "selectedObject" decides what the box shows; without either, the
    // list group's own selection does.
    const bool choiceBound = isBound("selectedTitle"_key) || isBound("selectedObject"_key);
    if (OVDisplayGroup* listGroup = displayGroupForAspect("titles"_key)) {
        // A change of the selection alone leaves the titles as they are. After a change of values
        // or of the list, the cache has to be dropped before reloadData, or the box would be given
        // the old titles again.
        if (notificationMaskForObject(listGroup) & (OVDisplayGroup::valuesMask | OVDisplayGroup::displayedListMask)) {
            titles_ = nullptr;
            box->reloadData();
            if (!choiceBound) {
                const int64_t index = listGroup->selectedObject() ? listGroup->selectedIndex() : -1;
                if (index >= 0 && index < box->numberOfItems()) {
                    box->selectItemAtIndex(static_cast<long>(index));
                    notifyControlCarrier();
                }
                box->setEnabled(enableComboBox_);
            }
        }
        if (!choiceBound) {
            const int64_t index = listGroup->selectedObject() ? listGroup->selectedIndex() : -1;
            // The index has to fit both the group's list and the items the box has: with five of
            // each, index 4 is shown and 5 empties the box.
            if (index >= 0 && static_cast<size_t>(index) < listGroup->numberOfDisplayedObjects() && index < box->numberOfItems())
                showItem(static_cast<long>(index));
            else
                box->setObjectValue(nullptr);
        }
    }

    // A pointer is kept because it is compared by address below, which relies on equal _key
    // literals naming the same Key object.
    const Key* choice = isBound("selectedTitle"_key) ? &"selectedTitle"_key : isBound("selectedObject"_key) ? &"selectedObject"_key : nullptr;
    String* key = choice ? displayGroupKeyForAspect(*choice) : nullptr;
    if (!key)
        return;
    Object* selected = displayGroupForAspect(*choice)->selectedObject();
    // There is no object to take a choice, so the box is emptied and disabled until a later
    // refresh finds one and reaches the last line.
    if (!selected) {
        box->setStringValue(*String::string());
        box->setEnabled(false);
        return;
    }
    const long index = choice == &"selectedTitle"_key ? indexOfTitle(as<String>(nilForNull(selected->valueForKey(*key)).get()))
                                                      : indexOfChosenObject(*selected, *key);
    // A value that is not in the list shows as an empty text: "Green" with the titles "Red" and
    // "Blue" gives -1. The stored value is left as it is.
    if (index >= 0)
        showItem(index);
    else
        box->setStringValue(*String::string());
    notifyControlCarrier();
    box->setEnabled(enableComboBox_);
}

long FBComboAssociation::indexOfChosenObject(Object& selected, const String& key) const
{
    auto* object = as<OVObject>(&selected);
    Ref<OVRelationship> relationship = object && object->entity() ? object->entity()->findRelationshipNamed(key) : nullptr;
    OVEntity* destination = relationship ? relationship->destinationEntity() : nullptr;
    Ref<Object> value = nilForNull(selected.valueForKey(key));
    OVDisplayGroup* listGroup = displayGroupForAspect("titles"_key);
    if (!listGroup || !value)
        return -1;
    // The link stays null when the list holds destination objects themselves, and also when no
    // relationship leads to them; the next test tells the two apart. For a key leading to a City
    // and a list of Address objects with a to-one relationship to City, each address's city is
    // compared.
    OVRelationship* link = entityIsOrDerivesFrom(destination, listEntity()) ? nullptr : linkRelationshipTo(destination);
    if (!link && !entityIsOrDerivesFrom(destination, listEntity()))
        return -1;
    const Array& listed = listGroup->displayedObjects();
    for (size_t index = 0; index < listed.count(); ++index) {
        Object* candidate = listed.objectAtIndex(index);
        // Compares identity, not equality, so the list has to hold the very object that the key
        // refers to. If several rows lead to it, the first is shown.
        if ((link ? nilForNull(candidate->valueForKey(*link->name())).get() : candidate) == value.get())
            return static_cast<long>(index);
    }
    return -1;
}

void bindToDisplayGroup(ComboBox& comboBox, OVDisplayGroup* displayGroup, const String* key)
{
    // Never nil here, as a reference has an address. A nil display group makes bindAspect raise
    // before anything is connected.
    auto association = FBAssociation::associationWithObject<FBComboAssociation>(&comboBox);
    association->bindAspect(&"titles"_key, displayGroup, key);
    association->establishConnection();
    association->subjectChanged();
}
