/*
 * Keeps a hash table of a group's members and uses it to tell whether an object is held, where it
 * stands in a list and which member has a given primary key. Members join through add or rebuild
 * without keys; primary keys are filed by the first lookup that needs them, sort keys by
 * sortedFilingKeys. placesFor and placeOf rely on those filed sort keys for their binary searches.
 * Removal is either immediate, through remove, or in two stages: markLeaving records the places
 * and settleLeaving later empties them, and until then all places count the leaving objects.
 */
#include "Entavo/DisplayGroups/OVDisplayGroupObjectIndex.h"

#include "Entavo/Objects/OVObject.h"

#include <algorithm>
#include <iterator>

namespace {

// How many elements a search for an object's place scans once its key has narrowed it down.
constexpr size_t ScannedStretch = 512;

// The object's first place in list[low, high); NotFound when it is not there.
size_t placeBetween(const Array::Elements& list, const Object* object, size_t low, size_t high)
{
    for (size_t index = low; index < high; ++index)
        if (list[index].get() == object)
            return index;
    return NotFound;
}

// Takes the elements at the places (ascending) out of the list in one pass.
void eraseAtPlaces(Array::Elements& list, const std::vector<size_t>& places)
{
    if (places.empty())
        return;
    // For the list A B C D E and the places 1 and 3, kept starts at 1, C moves to 1 and E to 2,
    // and the list is cut to 3.
    size_t kept = places.front();
    size_t next = 0;
    for (size_t index = places.front(); index < list.size(); ++index) {
        // The places must be distinct as well as ascending: a repeated place would never match
        // again, and those after it would stay in the list.
        if (next < places.size() && places[next] == index) {
            ++next;
            continue;
        }
        // index is ahead of kept here, since the first place is itself skipped, so no element is
        // moved onto itself.
        list[kept++] = std::move(list[index]);
    }
    list.resize(kept);
}

} // namespace

// Forgets filed sort keys and pending removals along with the members. Lists that still hold
// leaving objects must therefore be settled or replaced too, as their places are lost here.
void OVDisplayGroup::ObjectIndex::rebuild(const Array& objects)
{
    members_.clear();
    objectsByKey_.clear();
    unkeyed_.clear();
    leaving_.clear();
    leavingObjectPlaces_.clear();
    leavingDisplayedPlaces_.clear();
    members_.reserve(objects.count());
    unkeyed_.reserve(objects.count());
    for (const auto& object : objects)
        add(object.get());
}

void OVDisplayGroup::ObjectIndex::add(Object* object)
{
    if (!object)
        return;
    // Adding a member again changes nothing. A leaving object is still a member at this point, so
    // it can join anew only after settleLeaving.
    auto [member, joined] = members_.try_emplace(object);
    if (!joined)
        return;
    // The number tells two stays at the same address apart: an entry made at joining 5 no longer
    // matches once the object has left and joined again as 9.
    member->second.joining = ++joinings_;
    // Entries of members gone are dropped now and then, so that a group whose members come and go
    // without a lookup by key keeps a list about its size.
    if (unkeyed_.size() >= 2 * members_.size() + 64)
        std::erase_if(unkeyed_, [this](const Unkeyed& entry) { return !waitsForKey(entry); });
    // With 100 members the sweep above runs when 264 entries are listed, so its cost is spread
    // over many joinings.
    unkeyed_.push_back({object, member->second.joining});
}

// False means the entry can be dropped for good: its member is gone, is leaving, belongs to a
// later joining or has its key already.
bool OVDisplayGroup::ObjectIndex::waitsForKey(const Unkeyed& entry) const
{
    auto found = members_.find(entry.object);
    return found != members_.end() && found->second.joining == entry.joining && !found->second.leaving && !found->second.primaryKey;
}

bool OVDisplayGroup::ObjectIndex::contains(const Object* object) const
{
    auto found = members_.find(object);
    // A leaving object counts as gone although the lists still hold it.
    return found != members_.end() && !found->second.leaving;
}

void OVDisplayGroup::ObjectIndex::remove(const Object* object)
{
    auto found = members_.find(object);
    if (found == members_.end())
        return;
    // Must precede the erase, which destroys the member that is passed along.
    forgetKeyOf(object, found->second);
    members_.erase(found);
}

void OVDisplayGroup::ObjectIndex::forgetKeyOf(const Object* object, const Member& member)
{
    // An object without a filed key keeps its entry in the unkeyed list, which no longer matches it.
    if (const auto& key = member.primaryKey) {
        // The entry may belong to another object with the same key. If A and B both have key 7 and
        // B is filed, removing A must leave B's entry in place.
        if (auto filed = objectsByKey_.find(key); filed != objectsByKey_.end() && filed->second == object)
            objectsByKey_.erase(filed);
    }
}

void OVDisplayGroup::ObjectIndex::markLeaving(const Object* object, size_t placeInObjects, size_t placeInDisplayed)
{
    auto found = members_.find(object);
    // Ignoring a second mark keeps the recorded places distinct, as eraseAtPlaces needs them.
    if (found == members_.end() || found->second.leaving)
        return;
    // The primary key goes at once, so lookups stop finding the object. The sort key stays,
    // because binary searches still meet the object in the lists.
    forgetKeyOf(object, found->second);
    found->second.leaving = true;
    leaving_.push_back(object);
    if (placeInObjects != NotFound)
        leavingObjectPlaces_.push_back(placeInObjects);
    if (placeInDisplayed != NotFound)
        leavingDisplayedPlaces_.insert(
            std::upper_bound(leavingDisplayedPlaces_.begin(), leavingDisplayedPlaces_.end(), placeInDisplayed), placeInDisplayed);
}

size_t OVDisplayGroup::ObjectIndex::displayedPlaceWithoutLeaving(size_t place) const
{
    // Subtracts the leaving places strictly before this one: with 2 and 5 leaving, 7 becomes 5, 4
    // becomes 3 and 2 stays 2.
    return place - static_cast<size_t>(std::lower_bound(leavingDisplayedPlaces_.begin(), leavingDisplayedPlaces_.end(), place) - leavingDisplayedPlaces_.begin());
}

void OVDisplayGroup::ObjectIndex::settleLeaving(Array::Elements& objects, Array::Elements& displayed)
{
    if (leaving_.empty())
        return;
    // These places were recorded in the order of marking; the displayed ones are kept sorted as
    // they come in.
    std::sort(leavingObjectPlaces_.begin(), leavingObjectPlaces_.end());
    eraseAtPlaces(objects, leavingObjectPlaces_);
    eraseAtPlaces(displayed, leavingDisplayedPlaces_);
    // The pointers serve only as keys here and are not followed, since the lists may have released
    // the objects just before.
    for (const Object* object : leaving_)
        members_.erase(object);
    leaving_.clear();
    leavingObjectPlaces_.clear();
    leavingDisplayedPlaces_.clear();
}

void OVDisplayGroup::ObjectIndex::keyUnkeyedObjects()
{
    objectsByKey_.reserve(objectsByKey_.size() + unkeyed_.size());
    // Returning true drops the entry from the waiting list, returning false keeps it for the next
    // lookup.
    std::erase_if(unkeyed_, [this](const Unkeyed& entry) {
        if (!waitsForKey(entry))
            return true;
        auto* object = as<OVObject>(const_cast<Object*>(entry.object));
        // Only an OVObject is asked for a primary key; anything else stays a member but waits no
        // longer.
        if (!object)
            return true;
        auto key = object->primaryKey();
        if (!key)
            return false;
        members_[object].primaryKey = key;
        objectsByKey_[key] = object;
        return true;
    });
}

OVObject* OVDisplayGroup::ObjectIndex::objectWithPrimaryKey(Object* primaryKey)
{
    if (!primaryKey)
        return nullptr;
    // Objects that joined since the last lookup are not in the map until this has run.
    keyUnkeyedObjects();
    auto filed = objectsByKey_.find(primaryKey);
    if (filed == objectsByKey_.end() || !::isEqual(filed->second->primaryKey().get(), primaryKey))
        return nullptr;
    return filed->second;
}

void OVDisplayGroup::ObjectIndex::setSortOrderings(const Array* sortOrderings)
{
    // The keys filed under the former orderings stay until the members are sorted again: the
    // lists are still ordered by them, and replacing them one by one reuses their memory.
    sorter_ = SRSorter(sortOrderings);
    unfiledKey_ = sorter_.keyWithoutValues();
    // Until the members are sorted again, placeOf scans the list instead of searching by key.
    for (auto& [object, member] : members_)
        member.sortKeyFiled = false;
}

Array::Elements OVDisplayGroup::ObjectIndex::sortedFilingKeys(Array::Elements objects)
{
    if (!sorts())
        return objects;
    std::vector<SRSorter::Key> keys;
    keys.reserve(objects.size());
    for (const auto& object : objects)
        keys.push_back(sorter_.keyOf(*object));
    Array::Elements sorted;
    sorted.reserve(objects.size());
    // The order lists indexes into objects: for the keys 3, 1, 2 it is 1, 2, 0. It is complete
    // before the first key is moved out, so emptying the keys in the loop does not disturb it.
    for (size_t index : sorter_.stableOrder(keys)) {
        if (auto found = members_.find(objects[index].get()); found != members_.end()) {
            found->second.sortKey = std::move(keys[index]);
            found->second.sortKeyFiled = true;
        }
        sorted.push_back(std::move(objects[index]));
    }
    return sorted;
}

const SRSorter::Key& OVDisplayGroup::ObjectIndex::sortKeyOf(const Object* object) const
{
    auto found = members_.find(object);
    // An object that is no member, or whose key is not filed, is compared as one without values.
    return found == members_.end() || !found->second.sortKeyFiled ? unfiledKey_ : found->second.sortKey;
}

size_t OVDisplayGroup::ObjectIndex::placeAfterEquals(const Array::Elements& list, const SRSorter::Key& key, size_t from) const
{
    // Finds the first element that comes after the key, hence the place behind its equals: for the
    // keys 1, 2, 2, 5 and a wanted 2 it is 3.
    auto place = std::upper_bound(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(), key,
        [this](const SRSorter::Key& wanted, const Ref<Object>& element) { return sorter_.comesAfter(sortKeyOf(element.get()), wanted); });
    return static_cast<size_t>(place - list.begin());
}

std::vector<size_t> OVDisplayGroup::ObjectIndex::placesFor(const Array::Elements& list, const Array::Elements& sortedNewcomers) const
{
    std::vector<size_t> places;
    places.reserve(sortedNewcomers.size());
    size_t place = 0;
    for (const auto& newcomer : sortedNewcomers) {
        // Each search starts at the previous place, which is enough because the newcomers are
        // sorted, and keeps the places ascending. For a list with keys 1, 3, 5 and newcomers 2, 3,
        // 9 they are 1, 2, 3.
        place = sorts() ? placeAfterEquals(list, sortKeyOf(newcomer.get()), place) : list.size();
        places.push_back(place);
    }
    return places;
}

void OVDisplayGroup::ObjectIndex::insertAtPlaces(Array::Elements& list, Array::Elements newcomers, const std::vector<size_t>& places)
{
    Array::Elements merged;
    merged.reserve(list.size() + newcomers.size());
    size_t taken = 0;
    for (size_t index = 0; index < newcomers.size(); ++index) {
        // Places refer to the list before the merge, so they need no shifting: A C E with b at 1
        // and d at 2 gives A b C d E. The clamp holds each place between what is already taken and
        // the end of the list.
        const auto place = static_cast<std::ptrdiff_t>(std::clamp(places[index], taken, list.size()));
        std::move(list.begin() + static_cast<std::ptrdiff_t>(taken), list.begin() + place, std::back_inserter(merged));
        merged.push_back(std::move(newcomers[index]));
        taken = static_cast<size_t>(place);
    }
    std::move(list.begin() + static_cast<std::ptrdiff_t>(taken), list.end(), std::back_inserter(merged));
    list = std::move(merged);
}

size_t OVDisplayGroup::ObjectIndex::placeOf(const Array::Elements& list, const Object* object) const
{
    auto found = members_.find(object);
    size_t low = 0;
    size_t high = list.size();
    if (found != members_.end() && sorts() && found->second.sortKeyFiled) {
        // Narrowed by keys to a short stretch, which is scanned for the object itself: comparing
        // addresses is much cheaper than the last comparisons of keys, each a few cache misses.
        const SRSorter::Key& key = found->second.sortKey;
        // Each step halves the stretch, so 100000 elements need about eight. It stops early at an
        // equal key, because elements with that key can lie on both sides of the middle.
        while (high - low > ScannedStretch) {
            const size_t middle = low + (high - low) / 2;
            const SRSorter::Key& other = sortKeyOf(list[middle].get());
            if (sorter_.comesAfter(key, other))
                low = middle + 1;
            else if (sorter_.comesAfter(other, key))
                high = middle;
            else
                break;
        }
        if (const size_t place = placeBetween(list, object, low, high); place != NotFound)
            return place;
    }
    // Reached without a filed key, or when the list does not follow the filed keys; the full scan
    // finds the object in either case.
    return placeBetween(list, object, 0, list.size());
}
