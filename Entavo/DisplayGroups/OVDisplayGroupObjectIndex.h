#pragma once

// Included only by the display group's sources.

#include "Baserik/Dates/SRSorter.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/ObjectKeyLookup.h"
#include "Platform/Core/Runtime/Ref.h"

#include <unordered_map>
#include <vector>

// Which objects a display group holds, by identity and by primary key, and the key each sorts by.
// Primary keys are taken at the first lookup by key after an object joins (most groups are never
// asked by key); objects that have none then (inserted, not yet keyed) are asked again at the next
// lookup. Objects are keyed in the order they joined, so of two with the same key the later one is
// filed. A hit is checked against the object's current key, so a stale entry never answers.
//
// Sort keys are taken when the group sorts its objects or merges newcomers into them and kept
// until the object leaves, so the lists stay ordered by the keys filed here even when a value
// changes meanwhile: places are then found by binary search, and newcomers merged without sorting
// the others again. A place the search does not confirm is looked for by a scan, so a list that
// is not ordered by the filed keys (a delegate's own order) still answers right, only slower.
class OVDisplayGroup::ObjectIndex {
public:
    void rebuild(const Array& objects);
    void add(Object* object);
    void remove(const Object* object);
    bool contains(const Object* object) const;
    OVObject* objectWithPrimaryKey(Object* primaryKey);

    // An object taken out one at a time leaves the index at once but stays at its places in the
    // group's lists, with its sort key, until the lists are next read: a batch of such removals
    // then costs one pass over the lists instead of moving their tails once per object. The
    // places are those in the lists as they are (with the leaving objects still in them).
    void markLeaving(const Object* object, size_t placeInObjects, size_t placeInDisplayed);
    bool hasLeaving() const noexcept { return !leaving_.empty(); }
    size_t leavingObjectsCount() const noexcept { return leavingObjectPlaces_.size(); }
    size_t leavingDisplayedCount() const noexcept { return leavingDisplayedPlaces_.size(); }
    // The place in the displayed list once the leaving objects are gone.
    size_t displayedPlaceWithoutLeaving(size_t place) const;
    // Takes the leaving objects out of the lists.
    void settleLeaving(Array::Elements& objects, Array::Elements& displayed);

    // A new sorter; filed sort keys are forgotten.
    void setSortOrderings(const Array* sortOrderings);
    bool sorts() const noexcept { return sorter_.ordersElements(); }
    // The objects sorted (stable), each member's key computed once and filed; unchanged without
    // orderings.
    Array::Elements sortedFilingKeys(Array::Elements objects);
    // Where each sorted newcomer belongs in a list ordered by the filed keys: after the elements
    // equal to it, as a stable sort of the list followed by the newcomers places it (at the end
    // without orderings). The places are indexes into the list as it is.
    std::vector<size_t> placesFor(const Array::Elements& list, const Array::Elements& sortedNewcomers) const;
    // Inserts each newcomer before the element at its place (places in ascending order).
    static void insertAtPlaces(Array::Elements& list, Array::Elements newcomers, const std::vector<size_t>& places);
    // The object's place in the list; NotFound when it is not in it.
    size_t placeOf(const Array::Elements& list, const Object* object) const;

private:
    struct Member {
        // nil while the object has none
        Ref<Object> primaryKey;
        SRSorter::Key sortKey;
        // NO until the member is sorted or merged.
        bool sortKeyFiled = false;
        // Taken out, kept only for its sort key until the lists let go of it.
        bool leaving = false;
        // Which joining this is: tells a member from an earlier one at the same address.
        size_t joining = 0;
    };
    // An object waiting for its key to be taken, as it joined.
    struct Unkeyed {
        const Object* object;
        size_t joining;
    };
    void keyUnkeyedObjects();
    bool waitsForKey(const Unkeyed& entry) const;
    void forgetKeyOf(const Object* object, const Member& member);
    const SRSorter::Key& sortKeyOf(const Object* object) const;
    // The first place in [from, end) of the ordered list whose element comes after the key.
    size_t placeAfterEquals(const Array::Elements& list, const SRSorter::Key& key, size_t from) const;

    std::unordered_map<const Object*, Member> members_;
    std::unordered_map<Ref<Object>, OVObject*, ObjectKeyHash, ObjectKeyEqual> objectsByKey_;
    // In the order of joining; an entry whose member left (or left and joined again) is dropped
    // when the list is next read.
    std::vector<Unkeyed> unkeyed_;
    size_t joinings_ = 0;
    std::vector<const Object*> leaving_;
    std::vector<size_t> leavingObjectPlaces_;
    // Kept in order, for displayedPlaceWithoutLeaving.
    std::vector<size_t> leavingDisplayedPlaces_;
    SRSorter sorter_ {nullptr};
    // What an object without a filed key sorts by: no values.
    SRSorter::Key unfiledKey_;
};
