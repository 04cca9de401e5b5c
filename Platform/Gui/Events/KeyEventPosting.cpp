#include "Platform/Gui/Events/KeyEventPosting.h"

#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QGuiApplication>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr uint16_t modifierKeyCode = 56;
constexpr uint32_t superKeysym = 0xffeb;

// The X keysym of the Qt key: the character's own for printable ASCII (letters in lower case),
// the few control keys by table; 0 for the rest.
uint32_t keysymOfQtKey(int qtKey)
{
    if (qtKey >= 0x20 && qtKey <= 0x7e)
        return qtKey >= 'A' && qtKey <= 'Z' ? uint32_t(qtKey - 'A' + 'a') : uint32_t(qtKey);
    switch (qtKey) {
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Backspace:
        return 0xff08;
    default:
        return 0;
    }
}

// The display's key code of the keysym; 0 when no key of the keyboard's map has it.
xcb_keycode_t keycodeOfKeysym(xcb_connection_t& connection, uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(&connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto cookie = xcb_get_keyboard_mapping(&connection, setup->min_keycode, uint8_t(count));
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_keyboard_mapping_reply(&connection, cookie, nullptr), &std::free);
    if (!reply)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int perKeycode = reply->keysyms_per_keycode;
    for (int index = 0; index < count * perKeycode; ++index)
        if (keysyms[index] == keysym)
            return xcb_keycode_t(setup->min_keycode + index / perKeycode);
    return 0;
}

// Sends the key of the keysym down or up; NO when the keyboard has no such key.
bool sendFakeKey(xcb_connection_t& connection, uint32_t keysym, bool down)
{
    xcb_keycode_t keycode = keysym ? keycodeOfKeysym(connection, keysym) : 0;
    if (!keycode)
        return false;
    xcb_test_fake_input(&connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return true;
}

void logNotPosted(uint16_t keyCode, bool keyDown, const char* why)
{
    writeLogLine("key " + std::to_string(keyCode) + (keyDown ? " down" : " up") + " not posted: " + why);
}

} // namespace

bool postKeyEventToDesktop(uint16_t keyCode, bool keyDown, uint64_t modifierFlags)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        if (keyDown)
            Application::beep();
        logNotPosted(keyCode, keyDown, "no desktop takes key events from programs here");
        return false;
    }
    const bool control = modifierFlags & ControlKeyMask;
    bool posted = false;
    if (keyCode == modifierKeyCode && !control) {
        posted = !keyDown && sendFakeKey(*connection, superKeysym, false);
    } else if (uint32_t keysym = keysymOfQtKey(qtKeyFromKeyCode(keyCode)); keysym && keycodeOfKeysym(*connection, keysym)) {
        // The modifier goes down only for a key the keyboard has, so that it is never left held.
        if (keyDown && control)
            sendFakeKey(*connection, superKeysym, true);
        posted = sendFakeKey(*connection, keysym, keyDown);
    }
    if (!posted) {
        logNotPosted(keyCode, keyDown, "the keyboard has no such key");
        return false;
    }
    xcb_flush(connection);
    return true;
}
