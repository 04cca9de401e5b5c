#pragma once

// What a tab view of a form tells the controller its page names ("controllerId"): the page is about
// to be left, its edit still under way, or it was just shown. Both default to nothing. A class adopts
// it by deriving from it next to its own base and registering `c.adopts<GSMarkupPageController>()`
// in its DEFINE_CLASS.
class GSMarkupPageController {
public:
    virtual ~GSMarkupPageController() = default;

    virtual void pageDidResignKey() {}
    virtual void pageDidBecomeKey() {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("pageDidResignKey", &GSMarkupPageController::pageDidResignKey);
        c.method("pageDidBecomeKey", &GSMarkupPageController::pageDidBecomeKey);
    }
};
