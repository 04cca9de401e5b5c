// Linking objects into a parent of a bound outline and numbering the parent's links.

#include "Appterra/Desktop/Outlines/FBOutlineItem.h"
#include "Appterra/Desktop/Outlines/FBOutlineLevel.h"
#include "Appterra/Desktop/Outlines/FBOutlineViewAssociation.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

namespace {

// Sort indexes are numbers or texts; anything else counts as none.
long long sortIndexValue(Object* value)
{
    if (auto* number = as<Number>(value))
        return number->longLongValue();
    if (auto* text = as<String>(value))
        return text->intValue();
    // Counting a missing index as 0 lets an insertion at the front start its numbering from 0.
    return 0;
}

void setSortIndex(OVObject& link, const String& property, long long index)
{
    Ref<Object> current = nilForNull(link.valueForKey(property));
    // Leaves a link alone when it already has the right number, so renumbering writes just the
    // links that move. A text "4" counts as equal to 4 and stays a text; a missing value is
    // written even for index 0.
    if (current && sortIndexValue(current.get()) == index)
        return;
    link.takeValueForKey(Number::numberWithLongLong(index).get(), property);
}

// The last of the parent's links (in the relationship's own order) whose child is the object.
OVObject* lastLinkToChild(OVObject& parent, const String& sortRelationship, const String& childKey, const OVObject& child)
{
    Ref<Array> links = as<Array>(nilForNull(parent.valueForKey(sortRelationship)));
    // The test of links before the end comparison keeps the loop from touching a null array when
    // the relationship has no value.
    for (auto link = links ? links->elements().rbegin() : Array::Elements::const_reverse_iterator {};
         links && link != links->elements().rend(); ++link) {
        if (nilForNull((*link)->valueForKey(childKey)).get() == &child)
            return as<OVObject>(link->get());
    }
    return nullptr;
}

// Numbers the parent's links after the sort index (all without one) in their order: first,
// first + 2, ...
void numberLinks(OVObject& parent, const Dictionary* levelDictionary, Object* sortIndex, long long first)
{
    if (!levelDictionary)
        return;
    FBOutlineLevel level(*levelDictionary);
    Ref<String> property = level.sortProperty();
    if (!property)
        return;
    // The comparison is strict, so the link that carries the sort index itself keeps its number.
    Ref<OVQualifier> after = sortIndex ? OVKeyValueQualifier::qualifierWithKey(*property, Selector("isGreaterThan:"), Ref<Object>(sortIndex)) : nullptr;
    // The order is fixed before the first write, so the new numbers cannot reshuffle the links
    // during the loop.
    Ref<Array> links = sortedLinksOf(parent, level);
    long long next = first;
    for (const Ref<Object>& link : *links) {
        if (after && !after->evaluateWithObject(link.get()))
            continue;
        setSortIndex(*as<OVObject>(link.get()), *property, next);
        next += 2;
    }
}

} // namespace

// Works in three steps: shift the links behind the insertion point, number the inserted ones into
// the gap, then renumber the whole parent. With links at 2, 4, 6 and two new objects at index 1,
// the index before is 2, the later links move to 8 and 10, the new ones get 4 and 6, and the final
// pass gives 2, 4, 6, 8, 10.
void FBOutlineViewAssociation::insertObjectsIntoObject(const Array& objects, OVObject* parent, long index)
{
    Dictionary* dictionary = parent ? progressDicForEntity(parent->entity()) : nullptr;
    if (!dictionary)
        return;
    // Holds the parent while relationships on both sides are changed.
    Ref<OVObject> keepParent(parent);
    FBOutlineLevel level(*dictionary);
    Ref<String> sortProperty;
    Ref<OVRelationship> sortRelationship = sortRelationshipForEntity(parent->entity(), &sortProperty);
    Ref<OVRelationship> valueRelationship = valueRelationshipForEntity(parent->entity());
    Ref<OVRelationship> extending = extendingRelationshipForEntity(parent->entity());
    if (!sortRelationship || !valueRelationship)
        return;
    Ref<Array> links = sortedLinksOf(*parent, level);
    // An index of -1 becomes 0, and one beyond the end appends.
    size_t at = static_cast<size_t>(std::clamp(index, 0L, static_cast<long>(links->count())));
    // Stays null at the front or without a sort property. makeRoomInObject then treats the whole
    // list as lying behind the insertion point.
    Ref<Object> sortIndexBefore = at > 0 && sortProperty ? nilForNull(links->objectAtIndex(at - 1)->valueForKey(*sortProperty)) : nullptr;
    OVEntity* accepted = valueRelationship->destinationEntity();
    OVEditingContext* context = editingContext() ? editingContext() : parent->editingContext();
    // Must precede the loop: otherwise the new numbers would collide with those of the following
    // links.
    makeRoomInObject(parent, static_cast<long>(objects.count()), sortIndexBefore.get());
    long long running = sortIndexValue(sortIndexBefore.get());
    Ref<String> childKey = level.childKey();
    // Iterates over a copy of the elements, so changes that linking makes to the passed array
    // cannot disturb the loop.
    for (const Ref<Object>& each : Array::Elements(objects.elements())) {
        auto* object = as<OVObject>(each.get());
        // Objects of an unsuitable entity are skipped before running advances, so they use up no
        // number.
        if (!object || !object->entity() || !accepted || !object->entity()->isKindOfEntity(accepted))
            continue;
        running += 2;
        Ref<OVObject> link(object);
        if (extending) {
            // An object already linked to this parent keeps its link and just gets a new number,
            // which makes the drop a move. With A, B, C at 2, 4, 6 and A dropped at index 2, C
            // moves to 8 and A gets 6, so the order becomes B, A, C.
            link = lastLinkToChild(*parent, *sortRelationship->name(), *childKey, *object);
            if (!link) {
                if (!context)
                    continue;
                link = context->createObjectForEntity(sortRelationship->destinationEntity());
                // The new link enters the editing context before it is joined to child and parent.
                // If it cannot be made or inserted, the object is skipped with nothing linked; the
                // number it used leaves a gap that the final pass closes.
                if (!link || !context->insertObject(*link))
                    continue;
                link->addObjectToBothSidesOfRelationshipWithKey(object, *extending->name());
                parent->addObjectToBothSidesOfRelationshipWithKey(link.get(), *sortRelationship->name());
            }
        } else {
            // Without an extending relationship the object is its own link and hangs directly on
            // the parent.
            parent->addObjectToBothSidesOfRelationshipWithKey(object, *sortRelationship->name());
        }
        if (sortProperty)
            setSortIndex(*link, *sortProperty, running);
    }
    // Closes gaps left by skipped or moved objects, so the numbers are again 2, 4, 6 and so on.
    refreshSortIndexesOfObject(parent);
}

void FBOutlineViewAssociation::makeRoomInObject(OVObject* parent, long count, Object* sortIndex)
{
    // The first following link lands one step behind the last new one: after index 2 with two new
    // objects, 2 + 2 * 2 + 2 = 8, which leaves 4 and 6 free.
    if (parent)
        numberLinks(*parent, progressDicForEntity(parent->entity()), sortIndex, sortIndexValue(sortIndex) + 2 * count + 2);
}

void FBOutlineViewAssociation::refreshSortIndexesOfObject(OVObject* parent)
{
    if (parent)
        numberLinks(*parent, progressDicForEntity(parent->entity()), nullptr, 2);
}

void FBOutlineViewAssociation::removeObjectsFromObject(const Array& objects, OVObject* parent)
{
    Dictionary* dictionary = parent ? progressDicForEntity(parent->entity()) : nullptr;
    if (!dictionary)
        return;
    Ref<OVObject> keepParent(parent);
    FBOutlineLevel level(*dictionary);
    Ref<OVRelationship> sortRelationship = sortRelationshipForEntity(parent->entity(), nullptr);
    Ref<OVRelationship> extending = extendingRelationshipForEntity(parent->entity());
    if (!sortRelationship)
        return;
    Ref<String> childKey = level.childKey();
    for (const Ref<Object>& each : Array::Elements(objects.elements())) {
        auto* object = as<OVObject>(each.get());
        if (!object)
            continue;
        // With an extending relationship the link is detached from the parent, not the child
        // object. One link goes per listed object, so an object linked twice has to be listed
        // twice to disappear. An object without a link is passed over.
        OVObject* link = extending ? lastLinkToChild(*parent, *sortRelationship->name(), *childKey, *object) : object;
        if (link)
            parent->removeObjectFromBothSidesOfRelationshipWithKey(link, *sortRelationship->name(), true);
    }
    // Closes the gaps: removing 4 from 2, 4, 6 leaves 2 and 6, which become 2 and 4.
    refreshSortIndexesOfObject(parent);
}

void FBOutlineViewAssociation::insertObjectsIntoItem(const Array& objects, FBOutlineItem* item, long index)
{
    if (!item)
        return;
    // Keeps the node alive through the reload, which may drop other references to it.
    Ref<FBOutlineItem> keep(item);
    insertObjectsIntoObject(objects, item->object(), index);
    // The cached children no longer match the links, so they have to go before the reload asks for
    // them again.
    item->invalidateChildren();
    reloadItem(item);
}

void FBOutlineViewAssociation::removeObjectsFromItem(const Array& objects, FBOutlineItem* item)
{
    if (!item)
        return;
    Ref<FBOutlineItem> keep(item);
    removeObjectsFromObject(objects, item->object());
    // Same order as after an insertion: change the links, drop the cached nodes, then reload.
    // Nodes of the remaining objects can be found again through formerChildNode.
    item->invalidateChildren();
    reloadItem(item);
}
