/*
 * Routes events and actions along the chain of responders. dispatchEvent() turns an event's type
 * into a call of the matching virtual method; the base version of each such method hands the event
 * to the next responder through passOn(), until an override keeps it or the chain ends in
 * noResponderFor(). Actions take another path: tryToPerform() looks along the chain for the first
 * object that answers the selector and sends it there. That call goes through
 * performCatchingExceptions(), which logs what is thrown instead of letting it travel up into the
 * caller.
 */
#include "Platform/Gui/Responders/Responder.h"

#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"

#include <exception>
#include <string>

// The names bound here are the same strings the event methods below give to passOn(), which hands
// them to noResponderFor(). A name changed in one place must change in the other.
DEFINE_CLASS(Responder, Object,
    c.method("mouseDown:", &Responder::mouseDown);
    c.method("mouseUp:", &Responder::mouseUp);
    c.method("mouseDragged:", &Responder::mouseDragged);
    c.method("mouseMoved:", &Responder::mouseMoved);
    c.method("mouseEntered:", &Responder::mouseEntered);
    c.method("mouseExited:", &Responder::mouseExited);
    c.method("rightMouseDown:", &Responder::rightMouseDown);
    c.method("rightMouseUp:", &Responder::rightMouseUp);
    c.method("rightMouseDragged:", &Responder::rightMouseDragged);
    c.method("otherMouseDown:", &Responder::otherMouseDown);
    c.method("otherMouseUp:", &Responder::otherMouseUp);
    c.method("otherMouseDragged:", &Responder::otherMouseDragged);
    c.method("scrollWheel:", &Responder::scrollWheel);
    c.method("keyDown:", &Responder::keyDown);
    c.method("keyUp:", &Responder::keyUp);
    c.method("flagsChanged:", &Responder::flagsChanged);
    c.method("cursorUpdate:", &Responder::cursorUpdate););

Responder::Responder() = default;
Responder::~Responder() = default;

namespace {

// The call through the member pointer is virtual, so the next responder's override runs. If that
// one does not override the method, its base version calls passOn() again, one level deeper for
// each responder. The chain must therefore not contain a cycle.
void passOn(Responder& responder, void (Responder::*method)(Event*), Event* event, const char* selectorName)
{
    if (Responder* next = responder.nextResponder()) {
        (next->*method)(event);
        return;
    }
    // This runs on the last responder of the chain, not on the one that first got the event, so an
    // override of noResponderFor() takes effect only on an object without a next responder.
    responder.noResponderFor(Selector(selectorName));
}

} // namespace

// An override that does not call the base version ends the event's way along the chain; one that
// does call it lets the next responders see the event too.
void Responder::mouseDown(Event* event) { passOn(*this, &Responder::mouseDown, event, "mouseDown:"); }
void Responder::mouseUp(Event* event) { passOn(*this, &Responder::mouseUp, event, "mouseUp:"); }
void Responder::mouseDragged(Event* event) { passOn(*this, &Responder::mouseDragged, event, "mouseDragged:"); }
void Responder::mouseMoved(Event* event) { passOn(*this, &Responder::mouseMoved, event, "mouseMoved:"); }
void Responder::mouseEntered(Event* event) { passOn(*this, &Responder::mouseEntered, event, "mouseEntered:"); }
void Responder::mouseExited(Event* event) { passOn(*this, &Responder::mouseExited, event, "mouseExited:"); }
void Responder::rightMouseDown(Event* event) { passOn(*this, &Responder::rightMouseDown, event, "rightMouseDown:"); }
void Responder::rightMouseUp(Event* event) { passOn(*this, &Responder::rightMouseUp, event, "rightMouseUp:"); }
void Responder::rightMouseDragged(Event* event) { passOn(*this, &Responder::rightMouseDragged, event, "rightMouseDragged:"); }
void Responder::otherMouseDown(Event* event) { passOn(*this, &Responder::otherMouseDown, event, "otherMouseDown:"); }
void Responder::otherMouseUp(Event* event) { passOn(*this, &Responder::otherMouseUp, event, "otherMouseUp:"); }
void Responder::otherMouseDragged(Event* event) { passOn(*this, &Responder::otherMouseDragged, event, "otherMouseDragged:"); }
void Responder::scrollWheel(Event* event) { passOn(*this, &Responder::scrollWheel, event, "scrollWheel:"); }
void Responder::keyDown(Event* event) { passOn(*this, &Responder::keyDown, event, "keyDown:"); }
void Responder::keyUp(Event* event) { passOn(*this, &Responder::keyUp, event, "keyUp:"); }
void Responder::flagsChanged(Event* event) { passOn(*this, &Responder::flagsChanged, event, "flagsChanged:"); }
void Responder::cursorUpdate(Event* event) { passOn(*this, &Responder::cursorUpdate, event, "cursorUpdate:"); }

void Responder::noResponderFor(const Selector& eventSelector)
{
    if (eventSelector.name() == "keyDown:")
        Application::beep();
}

bool Responder::tryToPerform(const Selector& action, Object* argument)
{
    for (Responder* responder = this; responder; responder = responder->nextResponder()) {
        if (responder->respondsToSelector(action)) {
            // The result is dropped on purpose of the return value's meaning: true says that a
            // receiver was found, even if its method threw. The search does not go on after a
            // failure.
            performCatchingExceptions(*responder, action, argument);
            return true;
        }
    }
    return false;
}

void Responder::dispatchEvent(Event& event)
{
    // There is no default case, so a compiler that checks enum switches can point out a new event
    // type left without a method.
    switch (event.type()) {
    case EventType::LeftMouseDown:
        return mouseDown(&event);
    case EventType::LeftMouseUp:
        return mouseUp(&event);
    case EventType::LeftMouseDragged:
        return mouseDragged(&event);
    case EventType::MouseMoved:
        return mouseMoved(&event);
    case EventType::MouseEntered:
        return mouseEntered(&event);
    case EventType::MouseExited:
        return mouseExited(&event);
    case EventType::RightMouseDown:
        return rightMouseDown(&event);
    case EventType::RightMouseUp:
        return rightMouseUp(&event);
    case EventType::RightMouseDragged:
        return rightMouseDragged(&event);
    case EventType::OtherMouseDown:
        return otherMouseDown(&event);
    case EventType::OtherMouseUp:
        return otherMouseUp(&event);
    case EventType::OtherMouseDragged:
        return otherMouseDragged(&event);
    case EventType::ScrollWheel:
        return scrollWheel(&event);
    case EventType::KeyDown:
        return keyDown(&event);
    case EventType::KeyUp:
        return keyUp(&event);
    case EventType::FlagsChanged:
        return flagsChanged(&event);
    // These events have no event method, so they end here without entering the chain.
    case EventType::ApplicationDefined:
        return;
    }
}

// Answers true only when the call returned normally. The receiver's class name is read after the
// throw, so the receiver must still be alive then. A std::exception with the text "bad" in
// keyDown: of a Responder is logged as "Exception in keyDown: of Responder: bad".
bool runCatchingExceptions(const Object& receiver, const char* selectorName, FunctionRef<void()> call)
{
    try {
        call();
        return true;
    } catch (const Exception& exception) {
        writeLogLine("Exception " + exception.name() + " in " + selectorName + " of " + receiver.className() + ": " + exception.reason().utf8());
    } catch (const std::exception& exception) {
        // Standard exceptions carry no name or reason of the platform's kind, so what() supplies
        // the text.
        writeLogLine(std::string("Exception in ") + selectorName + " of " + receiver.className() + ": " + exception.what());
    } catch (...) {
        writeLogLine(std::string("Unknown exception in ") + selectorName + " of " + receiver.className());
    }
    return false;
}

bool performCatchingExceptions(Object& receiver, const Selector& selector, Object* argument)
{
    // The pointer from c_str() stays valid for the whole call: even a temporary name would live
    // until the end of this full expression.
    return runCatchingExceptions(receiver, selector.name().c_str(), [&] {
        // A selector without arguments is sent alone and the argument is dropped. Any other
        // selector gets exactly one argument, which may be null.
        if (selector.argumentCount() == 0)
            receiver.perform(selector);
        else
            receiver.perform(selector, {Ref<Object>(argument)});
    });
}
