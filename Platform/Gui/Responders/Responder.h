#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Support/FunctionRef.h"

class Event;
class Selector;

// An object of the responder chain: views, windows and the application. Each event method of the
// base passes the event on to the next responder; the end of the chain ignores it. The next
// responder is a back link (weak): a view's is its superview, a content view's its window.
class Responder : public Object {
    OBJECT_CLASS(Responder)
public:
    Responder();
    ~Responder() override;

    Responder* nextResponder() const { return nextResponder_.get(); }
    void setNextResponder(Responder* responder) { nextResponder_ = responder; }

    virtual bool acceptsFirstResponder() { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    virtual void mouseDown(Event* event);
    virtual void mouseUp(Event* event);
    virtual void mouseDragged(Event* event);
    virtual void mouseMoved(Event* event);
    virtual void mouseEntered(Event* event);
    virtual void mouseExited(Event* event);
    virtual void rightMouseDown(Event* event);
    virtual void rightMouseUp(Event* event);
    virtual void rightMouseDragged(Event* event);
    virtual void otherMouseDown(Event* event);
    virtual void otherMouseUp(Event* event);
    virtual void otherMouseDragged(Event* event);
    virtual void scrollWheel(Event* event);
    virtual void keyDown(Event* event);
    virtual void keyUp(Event* event);
    virtual void flagsChanged(Event* event);
    virtual void cursorUpdate(Event* event);
    // Answers whether the key equivalent was handled; the base handles none.
    virtual bool performKeyEquivalent(Event* event) { return false; }
    // Called at the end of the chain for an event nobody took: a key down beeps.
    virtual void noResponderFor(const Selector& eventSelector);

    // Sends the action to the first responder along the chain from this one that answers it.
    bool tryToPerform(const Selector& action, Object* argument);

    // Calls the event method that handles the event's type (mouseDown: for a left mouse down, ...).
    void dispatchEvent(Event& event);

private:
    WeakRef<Responder> nextResponder_;
};

// Sends a message by name to an object of the platform (a target, a delegate answering by name)
// and catches what it throws: an exception never leaves an event handler, it is logged with the
// selector and the receiver's class. Answers NO when the call threw.
bool performCatchingExceptions(Object& receiver, const Selector& selector, Object* argument);
// Runs an event method or another call into code of the system, logging what it throws with the
// selector's name and the class.
bool runCatchingExceptions(const Object& receiver, const char* selectorName, FunctionRef<void()> call);
