#pragma once

// Adopters register the selectors, which box notifications.
#include "Platform/Core/Notifications/Notification.h"

class Application;

// What the application tells and asks its delegate (the application controller). Every answer has
// a default. Actions the delegate answers by name come to it last in the responder chain.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual void applicationWillFinishLaunching(Notification* notification) {}
    virtual void applicationDidFinishLaunching(Notification* notification) {}
    // Whether terminate: may end the run; the default lets it.
    virtual bool applicationShouldTerminate(Application* application) { return true; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("applicationWillFinishLaunching:", &ApplicationDelegate::applicationWillFinishLaunching);
        c.method("applicationDidFinishLaunching:", &ApplicationDelegate::applicationDidFinishLaunching);
        c.method("applicationShouldTerminate:", &ApplicationDelegate::applicationShouldTerminate);
    }
};
