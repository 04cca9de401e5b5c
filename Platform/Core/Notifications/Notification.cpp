/*
 * Makes the notification's name, object and user info readable by key.
 */
#include "Platform/Core/Notifications/Notification.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Notification, Object,
    c.keyAccessor("name", &Notification::name);
    c.keyAccessor("object", &Notification::object);
    c.keyAccessor("userInfo", &Notification::userInfo););
