#pragma once

// What a view holding bound controls (a form's control carrier) answers: told after a list control
// showed or took a choice, it tells its own observers that the control's state changed. A class
// adopts it by deriving from it next to its View base and registering
// `c.adopts<FBControlCarrier>()`.
class FBControlCarrier {
public:
    virtual ~FBControlCarrier() = default;

    virtual void notifyObservers() {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("notifyObservers", &FBControlCarrier::notifyObservers);
    }
};
