#include "Platform/Core/Notifications/NotificationCenter.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>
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

struct NotificationCenter::Registration {
    Object* observer = nullptr;
    std::optional<Selector> selector;
    Block block;
    // Keeps the token of a block registration alive while the center holds the registration.
    Ref<Object> token;
    Ref<String> name;
    Object* object = nullptr;
    // The place in the order of registration.
    uint64_t sequence = 0;
    // Set under the center's lock when removed, so that a post in progress skips it.
    std::atomic<bool> removed {false};

    bool matchesFilter(const String* otherName, const Object* otherObject) const
    {
        if (name && !name->isEqualToString(otherName))
            return false;
        return !object || object == otherObject;
    }
};

struct NotificationCenter::Registry {
    uint64_t nextSequence = 0;
    // Each list in the order of registration.
    std::unordered_map<const Object*, RegistrationList> byObject;
    RegistrationList forAnyObject;
    std::unordered_map<const Object*, RegistrationList> byObserver;

    RegistrationList& listOfObject(const Object* object) { return object ? byObject[object] : forAnyObject; }

    void erase(std::unordered_map<const Object*, RegistrationList>& lists, const Object* key, const Registration* registration)
    {
        auto found = lists.find(key);
        if (found == lists.end())
            return;
        std::erase_if(found->second, [&](const std::shared_ptr<Registration>& member) { return member.get() == registration; });
        if (found->second.empty())
            lists.erase(found);
    }
};

NotificationCenter::NotificationCenter() : registry_(std::make_unique<Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::add(std::shared_ptr<Registration> registration)
{
    std::lock_guard guard(mutex_);
    registration->sequence = registry_->nextSequence++;
    registry_->byObserver[registration->observer].push_back(registration);
    registry_->listOfObject(registration->object).push_back(std::move(registration));
}

NotificationCenter::RegistrationList NotificationCenter::matching(const String* name, const Object* object) const
{
    static const RegistrationList none;
    const RegistrationList& anyObject = registry_->forAnyObject;
    const RegistrationList* ofObject = &none;
    if (object) {
        auto found = registry_->byObject.find(object);
        if (found != registry_->byObject.end())
            ofObject = &found->second;
    }
    RegistrationList matches;
    auto takeIfMatching = [&](const std::shared_ptr<Registration>& registration) {
        if (registration->matchesFilter(name, object))
            matches.push_back(registration);
    };
    // Both lists are in the order of registration: merged, so is the answer.
    auto any = anyObject.begin();
    auto own = ofObject->begin();
    while (any != anyObject.end() || own != ofObject->end()) {
        if (own == ofObject->end() || (any != anyObject.end() && (*any)->sequence < (*own)->sequence))
            takeIfMatching(*any++);
        else
            takeIfMatching(*own++);
    }
    return matches;
}

NotificationCenter& NotificationCenter::defaultCenter()
{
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
    registration->name = Ref<String>(const_cast<String*>(name));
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
    registration->name = Ref<String>(const_cast<String*>(name));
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
    std::lock_guard guard(mutex_);
    auto ofObserver = registry_->byObserver.find(observer);
    if (ofObserver == registry_->byObserver.end())
        return;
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
    for (const auto& registration : removed) {
        if (registration->object)
            registry_->erase(registry_->byObject, registration->object, registration.get());
        else
            std::erase(registry_->forAnyObject, registration);
    }
}

NotificationCenter::RegistrationList NotificationCenter::lockedMatching(const String* name, const Object* object) const
{
    std::lock_guard guard(mutex_);
    return matching(name, object);
}

void NotificationCenter::deliver(const RegistrationList& receivers, const Ref<Notification>& notification)
{
    for (const auto& registration : receivers) {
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
    if (Ref<NotificationCenter> center = center_.strong())
        center->removeObserver(registration_.get());
    registration_ = nullptr;
    center_ = nullptr;
}
