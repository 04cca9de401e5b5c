#pragma once

#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Delivers notifications to the observers registered for their name and object. A nil name or
// object in a registration means any. Delivery is synchronous on the posting thread, in the order
// of registration, to the observers registered when the post began; an observer removed during a
// post is not called afterwards, one added during a post is called from the next post on.
//
// Observers and the objects they filter on are not retained: an observer must remove itself
// before it dies, or a later post calls a dead object; an ObserverToken (observe) does that by
// itself. Registration and removal are thread-safe.
class ObserverToken;

class NotificationCenter : public Object {
    OBJECT_CLASS(NotificationCenter)
public:
    using Block = std::function<void(Notification&)>;

    NotificationCenter();
    ~NotificationCenter() override;

    static NotificationCenter& defaultCenter();

    // Performs the selector on the observer with the notification as its one argument.
    void addObserver(Object* observer, Selector selector, const String* name, Object* object);
    // Calls the block; answers the token that removeObserver takes to end the registration. The
    // center keeps the token and the block until then.
    Ref<Object> addObserverForName(const String* name, Object* object, Block block);
    // addObserverForName whose registration ends when the answered token dies.
    [[nodiscard]] ObserverToken observe(const String* name, Object* object, Block block);
    // Ends every registration of the observer (or token).
    void removeObserver(Object* observer);
    // Ends the observer's registrations of that name and object; nil stands for any.
    void removeObserver(Object* observer, const String* name, Object* object);

    void postNotification(const Ref<Notification>& notification);
    void postNotificationName(const String& name, Object* object, Dictionary* userInfo = nullptr);
    // Whether a notification of the name from the object would reach anyone: a poster can skip
    // building the user info of one that would not.
    bool hasObserverFor(const String& name, const Object* object);

private:
    struct Registration;
    using RegistrationList = std::vector<std::shared_ptr<Registration>>;
    // The registrations by the object they filter on and by their observer, so that a post and a
    // removal look only at the registrations concerned.
    struct Registry;
    void add(std::shared_ptr<Registration> registration);
    // The registrations that match, in the order of registration.
    RegistrationList matching(const String* name, const Object* object) const;
    RegistrationList lockedMatching(const String* name, const Object* object) const;
    static void deliver(const RegistrationList& receivers, const Ref<Notification>& notification);

    mutable std::mutex mutex_;
    std::unique_ptr<Registry> registry_;
};

// Holds a block registration of a notification center and ends it when it dies or is reset, so
// that an observer that keeps its tokens cannot be called after it is gone. It does not keep the
// center alive.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(NotificationCenter& center, Ref<Object> registration);
    ObserverToken(ObserverToken&& other) noexcept = default;
    ObserverToken& operator=(ObserverToken&& other);
    ~ObserverToken() { reset(); }

    // Ends the registration now.
    void reset();

private:
    WeakRef<NotificationCenter> center_;
    Ref<Object> registration_;
};
