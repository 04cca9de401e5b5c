#pragma once

class OVDisplayGroup;

// What a display group asks of the observers bound to it (the window layer's associations) beyond
// the change notices of OVObserving. Every answer has a default, so an observer overrides only
// what it decides.
//
// A class adopts the protocol by deriving from it next to its OVDelayedObserver base and
// registering it with `c.adopts<OVDisplayGroupObserving>()` in its DEFINE_CLASS.
class OVDisplayGroupObserving {
public:
    virtual ~OVDisplayGroupObserving() = default;

    // Whether the group may change its selection now (a control with an unfinished edit says no).
    virtual bool shouldDisplayGroupChangeSelection(OVDisplayGroup* group) { return true; }
    // The group asks the views showing it to bring its selected rows into sight.
    virtual void scrollSelectedRowsToVisible() {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("shouldDisplayGroupChangeSelection:", &OVDisplayGroupObserving::shouldDisplayGroupChangeSelection);
        c.method("scrollSelectedRowsToVisible", &OVDisplayGroupObserving::scrollSelectedRowsToVisible);
    }
};
