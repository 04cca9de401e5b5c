// Frame autosave: a window's frame kept in the user defaults under "NSWindow Frame <name>" as
// "x y width height" of the frame followed by the same of the screen's visible frame.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Screen.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>
#include <optional>

namespace {

Ref<String> autosaveKey(const String& name)
{
    return String::format("NSWindow Frame %@", &name);
}

// Gives nothing when the entry is missing, has fewer than four fields or has no positive size.
// Only the first four fields count: "100 200 300 400 0 0 1920 1080" gives origin (100, 200) and
// size 300 by 400.
std::optional<Rect> savedFrame(const String& name)
{
    Ref<String> text = UserDefaults::standardUserDefaults().stringForKey(*autosaveKey(name));
    if (!text)
        return std::nullopt;
    Ref<Array> parts = text->componentsSeparatedByString(*" "_s);
    if (parts->count() < 4)
        return std::nullopt;
    double values[4];
    for (size_t index = 0; index < 4; ++index)
        values[index] = static_cast<String*>(parts->objectAtIndex(index))->doubleValue();
    // Written as a negated test so that a NaN, which fails every comparison, is refused as well.
    if (!(values[2] > 0 && values[3] > 0))
        return std::nullopt;
    return makeRect(values[0], values[1], values[2], values[3]);
}

// A frame that shows on no screen moves onto the main screen's visible frame, as far as it fits.
Rect onScreen(Rect frame)
{
    auto screens = Screen::screens();
    for (auto& screen : screens) {
        // Any overlap is enough: a frame with only a strip on a screen stays where it is.
        if (intersectsRect(frame, screen->visibleFrame()))
            return frame;
    }
    if (screens.empty())
        return frame;
    Rect visible = screens.front()->visibleFrame();
    // With a visible width of 1920 from 0, a frame 300 wide at x 2500 moves to 1620. One 2000 wide
    // would give the upper bound -80; the max raises it to 0, since std::clamp needs its bounds in
    // order, and the left edge stays visible.
    frame.origin.x = std::clamp(frame.origin.x, visible.minX(), std::max(visible.minX(), visible.maxX() - frame.size.width));
    frame.origin.y = std::clamp(frame.origin.y, visible.minY(), std::max(visible.minY(), visible.maxY() - frame.size.height));
    return frame;
}

} // namespace

// Fails only when another window of the application holds the name. An empty name ends the
// autosaving and succeeds.
bool Window::setFrameAutosaveName(const String& name)
{
    if (name.length() > 0) {
        for (auto& window : Application::sharedApplication().windows()) {
            if (window.get() != this && window->autosaveName_ && window->autosaveName_->isEqual(&name))
                return false;
        }
    }
    autosaveName_ = name.length() > 0 ? String::withCharacters(name.characters()) : nullptr;
    if (!autosaveName_)
        return true;
    // Restoring has to come first, as saving would overwrite the stored frame with the present
    // one. For a new name the restore does nothing and the save creates the entry.
    setFrameUsingName(name);
    saveFrameUsingName(name);
    return true;
}

Ref<String> Window::frameAutosaveName() const
{
    return autosaveName_ ? autosaveName_ : String::string();
}

bool Window::setFrameUsingName(const String& name)
{
    std::optional<Rect> saved = savedFrame(name);
    if (!saved)
        return false;
    Rect frame = *saved;
    // A window the user cannot resize takes only the saved position and keeps the size its code
    // gave it.
    if (!(styleMask_ & ResizableWindowMask))
        frame.size = frame_.size;
    setFrame(onScreen(frame), true);
    return true;
}

void Window::saveFrameUsingName(const String& name)
{
    Ref<Screen> screen = Screen::mainScreen();
    // Without a screen the last four numbers are zeros, which does no harm because savedFrame does
    // not read them.
    Rect visible = screen ? screen->visibleFrame() : Rect {};
    auto text = String::format("%g %g %g %g %g %g %g %g", frame_.origin.x, frame_.origin.y, frame_.size.width, frame_.size.height,
        visible.origin.x, visible.origin.y, visible.size.width, visible.size.height);
    UserDefaults::standardUserDefaults().setObjectForKey(text.get(), *autosaveKey(name));
}

void Window::saveAutosaveFrame()
{
    // Does nothing without a name, so callers need not check for one.
    if (autosaveName_)
        saveFrameUsingName(*autosaveName_);
}
