#pragma once

// What parts of the desktop below the application controller ask of the application's delegate:
// the editing context of the open database connection. The application controller adopts it, so
// such a part needs no link to the layer above.

class OVEditingContext;

class FBApplicationEditingContext {
public:
    virtual ~FBApplicationEditingContext() = default;
    // The context of the log-on; nil before it.
    virtual OVEditingContext* editingContext() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("editingContext", &FBApplicationEditingContext::editingContext);
    }
};

// The editing context of the application's delegate when it adopts the protocol; nil otherwise
// and without an application.
OVEditingContext* applicationDelegateEditingContext();
