#include "Platform/Core/Notifications/NotificationCenter.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>
#include <atomic>
#include <optional>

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
    // Set under the center's lock when removed, so that a post in progress skips it.
    std::atomic<bool> removed {false};

    bool matchesFilter(const String* otherName, const Object* otherObject) const
    {
        if (name && !name->isEqualToString(otherName))
            return false;
        return !object || object == otherObject;
    }
};

NotificationCenter::~NotificationCenter() = default;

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
    std::lock_guard guard(mutex_);
    registrations_.push_back(std::move(registration));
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
    std::lock_guard guard(mutex_);
    registrations_.push_back(std::move(registration));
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
    std::vector<std::shared_ptr<Registration>> removed;
    std::lock_guard guard(mutex_);
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& registration) {
        if (registration->observer != observer)
            return false;
        if (name && !(registration->name && registration->name->isEqualToString(name)))
            return false;
        if (object && registration->object != object)
            return false;
        registration->removed = true;
        removed.push_back(registration);
        return true;
    });
}

void NotificationCenter::postNotification(const Ref<Notification>& notification)
{
    if (!notification || !notification->name())
        throw InvalidArgumentException("postNotification needs a notification with a name");
    std::vector<std::shared_ptr<Registration>> receivers;
    {
        std::lock_guard guard(mutex_);
        for (const auto& registration : registrations_) {
            if (registration->matchesFilter(notification->name().get(), notification->object().get()))
                receivers.push_back(registration);
        }
    }
    for (const auto& registration : receivers) {
        if (registration->removed)
            continue;
        if (registration->block)
            registration->block(*notification);
        else
            registration->observer->perform(*registration->selector, {notification});
    }
}

bool NotificationCenter::hasObserverFor(const String& name, const Object* object)
{
    std::lock_guard guard(mutex_);
    for (const auto& registration : registrations_) {
        if (!registration->removed && registration->matchesFilter(&name, object))
            return true;
    }
    return false;
}

void NotificationCenter::postNotificationName(const String& name, Object* object, Dictionary* userInfo)
{
    postNotification(make<Notification>(Ref<String>(const_cast<String*>(&name)), Ref<Object>(object), Ref<Dictionary>(userInfo)));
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
