#pragma once

class Object;

// What a markup load tells the objects its tags made (a form's controllers, its views, its display
// groups) over their life. Every operation has a default body, so an adopter overrides only what it
// uses; an object that does not adopt the protocol hears nothing. A class adopts it by deriving
// from it next to its own base and registering `c.adopts<GSMarkupMadeObject>()` in its
// DEFINE_CLASS, which keeps the same operations reachable by name.
class GSMarkupMadeObject {
public:
    virtual ~GSMarkupMadeObject() = default;

    // Every object of the load is made and connected.
    virtual void awakeFromSleep() {}
    // The form goes: first each object powers down (keeps what the user set, such as column
    // widths), then it shuts down (lets go of what it holds).
    virtual void powerdown() {}
    virtual void shutdown() {}
    // An "instance" tag's object hears of the form manager that shows the form and of the form's
    // owner, its form controller. Neither is owned.
    virtual void setFormManager(Object* formManager) {}
    virtual void setFormController(Object* formController) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("awakeFromSleep", &GSMarkupMadeObject::awakeFromSleep);
        c.method("powerdown", &GSMarkupMadeObject::powerdown);
        c.method("shutdown", &GSMarkupMadeObject::shutdown);
        c.method("setFormManager:", &GSMarkupMadeObject::setFormManager);
        c.method("setFormController:", &GSMarkupMadeObject::setFormController);
    }
};

// The object as a markup-made object; nil for nil and for an object that does not adopt it.
GSMarkupMadeObject* markupMadeObject(Object* object);
