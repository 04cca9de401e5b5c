/*
 * Keeps registrations and calls the matching ones when a notification is posted. Each registration
 * is held twice through shared pointers: under its observer, for removal, and in one of three
 * kinds of list chosen by its filters, for posting. A post copies its matches under the mutex and
 * calls them without it, so that observers can register, remove or post from inside a call. A
 * removal also marks the registration, which lets a post already under way skip it. ObserverToken
 * ties a block registration to its own lifetime through removeObserver.
 */
#include "Platform/Core/Notifications/NotificationCenter.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <unordered_map>

DEFINE_CLASS(NotificationCenter, Object);

namespace {

// Stands for a block registration towards removeObserver.
class NotificationObserverToken : public Object {
    OBJECT_CLASS(NotificationObserverToken)
};

DEFINE_CLASS(NotificationObserverToken, Object);

} // namespace

// Carries either a selector or a block: addObserver sets the first, addObserverForName the second.
// Posts in progress share it with the registry, so a removed one stays valid until the last of
// them lets go.
struct NotificationCenter::Registration {
    // For a block registration this is the address of the token, which is how removeObserver finds
    // it.
    Object* observer = nullptr;
    std::optional<Selector> selector;
    Block block;
    // Keeps the token of a block registration alive while the center holds the registration.
    Ref<Object> token;
    // The interned name, so that names compare by address; nil for any name.
    const Key* name = nullptr;
    // Only compared and hashed, not called; nil for any object.
    Object* object = nullptr;
    // The place in the order of registration.
    uint64_t sequence = 0;
    // Set under the center's lock when removed, so that a post in progress skips it.
    std::atomic<bool> removed {false};
};

// A post looks at three lists at most: the registrations of its object, those of any object
// under its name and those of any object and any name.
struct NotificationCenter::Registry {
    using Pointer = std::shared_ptr<Registration>;

    uint64_t nextSequence = 0;
    // Each list in the order of registration.
    std::unordered_map<const Object*, RegistrationList> byObject;
    // The registrations of byObject counted by a hash of their object: most posts come from
    // objects nobody watches, and an empty slot spares them the look-up.
    std::array<uint32_t, 4096> objectSlots {};
    std::unordered_map<const Key*, RegistrationList> anyObjectByName;
    RegistrationList anyObjectAnyName;
    // Holds the registrations of the three members above a second time, so that a removal need not
    // search through them.
    std::unordered_map<const Object*, RegistrationList> byObserver;

    // Drops the key together with its last registration, so that the maps do not grow with objects
    // and names nobody watches any more.
    template <class Map>
    static void erase(Map& lists, const typename Map::key_type& key, const Registration* registration)
    {
        auto found = lists.find(key);
        if (found == lists.end())
            return;
        std::erase_if(found->second, [&](const Pointer& member) { return member.get() == registration; });
        if (found->second.empty())
            lists.erase(found);
    }

    // Shifting the 64-bit product right by 52 leaves its top 12 bits, an index from 0 to 4095 that
    // fits objectSlots. The multiplication spreads addresses whose low bits are equal through
    // alignment.
    static size_t slotOf(const Object* object) { return (reinterpret_cast<uintptr_t>(object) * 0x9E3779B97F4A7C15ull) >> 52; }

    const RegistrationList* ofObject(const Object* object) const
    {
        // A count of zero proves that the object has no registration. A higher count may come from
        // another object in the same slot, so the map still decides.
        if (!object || objectSlots[slotOf(object)] == 0)
            return nullptr;
        auto found = byObject.find(object);
        return found == byObject.end() ? nullptr : &found->second;
    }

    // A registration with both an object and a name goes into byObject only, and matching checks
    // its name there. In two lists it would be called twice for one post.
    void add(const Pointer& registration)
    {
        if (registration->object) {
            byObject[registration->object].push_back(registration);
            ++objectSlots[slotOf(registration->object)];
        } else if (registration->name) {
            anyObjectByName[registration->name].push_back(registration);
        } else {
            anyObjectAnyName.push_back(registration);
        }
    }

    // Has to pick the list by the same tests as add and run once for each registration: a slot
    // count that is too low would hide a watched object from ofObject.
    void remove(const Pointer& registration)
    {
        if (registration->object) {
            erase(byObject, registration->object, registration.get());
            --objectSlots[slotOf(registration->object)];
        } else if (registration->name) {
            erase(anyObjectByName, registration->name, registration.get());
        } else {
            std::erase(anyObjectAnyName, registration);
        }
    }
};

// Defined here, like the destructor, because the header only declares Registry and unique_ptr
// needs the complete type to delete it.
NotificationCenter::NotificationCenter() : registry_(std::make_unique<Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::add(std::shared_ptr<Registration> registration)
{
    std::lock_guard guard(mutex_);
    // Numbering and storing happen under one lock, so the order within each list agrees with the
    // sequence numbers.
    registration->sequence = registry_->nextSequence++;
    registry_->byObserver[registration->observer].push_back(registration);
    registry_->add(registration);
}

// The caller holds mutex_, since the pointers used here lead into the registry's own lists.
NotificationCenter::RegistrationList NotificationCenter::matching(const String* name, const Object* object) const
{
    // A name that was never interned is the name of no registration.
    const Key* key = name ? Key::existing(*name) : nullptr;
    const RegistrationList* ofObject = registry_->ofObject(object);
    const RegistrationList* ofName = nullptr;
    if (key) {
        auto found = registry_->anyObjectByName.find(key);
        if (found != registry_->anyObjectByName.end())
            ofName = &found->second;
    }
    RegistrationList matches;
    // Counts the lists that contributed; one list alone is in order already and is not sorted.
    // With 3 and 7 from the object's list and 5 from the name's, the joined 3, 7, 5 becomes 3, 5,
    // 7.
    size_t sources = 0;
    if (ofObject) {
        const size_t before = matches.size();
        for (const Registry::Pointer& registration : *ofObject) {
            // With a nil key, from a nil or never interned name, only registrations for any name
            // pass.
            if (!registration->name || registration->name == key)
                matches.push_back(registration);
        }
        sources += matches.size() > before;
    }
    if (ofName) {
        matches.insert(matches.end(), ofName->begin(), ofName->end());
        ++sources;
    }
    if (!registry_->anyObjectAnyName.empty()) {
        matches.insert(matches.end(), registry_->anyObjectAnyName.begin(), registry_->anyObjectAnyName.end());
        ++sources;
    }
    // Each list is in the order of registration; together they are put back into it.
    if (sources > 1)
        std::sort(matches.begin(), matches.end(), [](const Registry::Pointer& left, const Registry::Pointer& right) { return left->sequence < right->sequence; });
    return matches;
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never deleted, so that observers and tokens can still reach it during static destruction.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

void NotificationCenter::addObserver(Object* observer, Selector selector, const String* name, Object* object)
{
    if (!observer)
        throw InvalidArgumentException("addObserver needs an observer, got nil");
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->selector = selector;
    registration->name = name ? &Key::named(*name) : nullptr;
    registration->object = object;
    add(std::move(registration));
}

Ref<Object> NotificationCenter::addObserverForName(const String* name, Object* object, Block block)
{
    if (!block)
        throw InvalidArgumentException("addObserverForName needs a block, got none");
    auto token = make<NotificationObserverToken>();
    auto registration = std::make_shared<Registration>();
    registration->observer = token.get();
    registration->block = std::move(block);
    registration->token = token;
    registration->name = name ? &Key::named(*name) : nullptr;
    registration->object = object;
    add(std::move(registration));
    return token;
}

ObserverToken NotificationCenter::observe(const String* name, Object* object, Block block)
{
    return ObserverToken(*this, addObserverForName(name, object, std::move(block)));
}

void NotificationCenter::removeObserver(Object* observer)
{
    removeObserver(observer, nullptr, nullptr);
}

void NotificationCenter::removeObserver(Object* observer, const String* name, Object* object)
{
    if (!observer)
        return;
    // Blocks and tokens are released after the lock is given up: a block's captures may post.
    RegistrationList removed;
    // Declared after removed, so on return the lock is given up first and the registrations are
    // let go second.
    std::lock_guard guard(mutex_);
    auto ofObserver = registry_->byObserver.find(observer);
    if (ofObserver == registry_->byObserver.end())
        return;
    // With registrations for (A, x), (A, any) and (any, x), removing name A with a nil object ends
    // the first two. The third stays, as it was not made for A alone.
    std::erase_if(ofObserver->second, [&](const std::shared_ptr<Registration>& registration) {
        if (name && !(registration->name && registration->name->isEqualToString(name)))
            return false;
        if (object && registration->object != object)
            return false;
        registration->removed = true;
        removed.push_back(registration);
        return true;
    });
    if (ofObserver->second.empty())
        registry_->byObserver.erase(ofObserver);
    for (const auto& registration : removed)
        registry_->remove(registration);
}

NotificationCenter::RegistrationList NotificationCenter::lockedMatching(const String* name, const Object* object) const
{
    // The result holds shared pointers of its own, so it stays usable after the lock is released.
    std::lock_guard guard(mutex_);
    return matching(name, object);
}

void NotificationCenter::deliver(const RegistrationList& receivers, const Ref<Notification>& notification)
{
    for (const auto& registration : receivers) {
        // Checked right before each call, since an earlier receiver of this same post may have
        // removed this one. An exception from a receiver ends the loop and reaches the poster.
        if (registration->removed)
            continue;
        if (registration->block)
            registration->block(*notification);
        else
            registration->observer->perform(*registration->selector, {notification});
    }
}

void NotificationCenter::postNotification(const Ref<Notification>& notification)
{
    if (!notification || !notification->name())
        throw InvalidArgumentException("postNotification needs a notification with a name");
    deliver(lockedMatching(notification->name().get(), notification->object().get()), notification);
}

bool NotificationCenter::hasObserverFor(const String& name, const Object* object) { return !lockedMatching(&name, object).empty(); }

// A notification that would reach nobody is not made.
void NotificationCenter::postNotificationName(const String& name, Object* object, Dictionary* userInfo)
{
    // One list serves both the check and the delivery, so the registry is searched once.
    auto receivers = lockedMatching(&name, object);
    if (!receivers.empty())
        deliver(receivers, make<Notification>(Ref<String>(const_cast<String*>(&name)), Ref<Object>(object), Ref<Dictionary>(userInfo)));
}

ObserverToken::ObserverToken(NotificationCenter& center, Ref<Object> registration)
    : center_(&center)
    , registration_(std::move(registration))
{
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other)
{
    // Without this test, assigning a token to itself would end the registration it holds.
    if (this != &other) {
        reset();
        center_ = std::move(other.center_);
        registration_ = std::move(other.registration_);
    }
    return *this;
}

void ObserverToken::reset()
{
    if (!registration_)
        return;
    // When the center is gone there is nothing left to remove from. registration_ is cleared only
    // after the call, which needs the token's address.
    if (Ref<NotificationCenter> center = center_.strong())
        center->removeObserver(registration_.get());
    registration_ = nullptr;
    center_ = nullptr;
}
