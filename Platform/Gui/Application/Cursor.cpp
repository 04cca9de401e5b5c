/*
 * Keeps one shared cursor object for each shape and one current cursor for the process, and puts
 * the current shape on the Qt top-level widgets of the application's windows. The factory methods
 * hand out the shared objects; set records one as current, then walks the windows. push saves the
 * current cursor before set replaces it, so a matching pop goes back to it. The state lives in
 * function statics, made on first use and changed without a lock.
 */
#include "Platform/Gui/Application/Cursor.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"

#include <vector>

DEFINE_CLASS(Cursor, Object, c.method("set", &Cursor::set););

namespace {

Cursor& sharedCursor(Cursor::Shape shape)
{
    // Indexed by the enum's value, so the order must follow Cursor::Shape: ClosedHand is 5 and
    // takes the sixth entry.
    static Ref<Cursor> cursors[] = {
        make<Cursor>(Cursor::Shape::Arrow), make<Cursor>(Cursor::Shape::IBeam), make<Cursor>(Cursor::Shape::Crosshair),
        make<Cursor>(Cursor::Shape::PointingHand), make<Cursor>(Cursor::Shape::OpenHand), make<Cursor>(Cursor::Shape::ClosedHand),
        make<Cursor>(Cursor::Shape::ResizeLeftRight), make<Cursor>(Cursor::Shape::ResizeUpDown),
        make<Cursor>(Cursor::Shape::OperationNotAllowed),
    };
    return *cursors[static_cast<int>(shape)];
}

Qt::CursorShape qtShape(Cursor::Shape shape)
{
    switch (shape) {
    case Cursor::Shape::Arrow: return Qt::ArrowCursor;
    case Cursor::Shape::IBeam: return Qt::IBeamCursor;
    case Cursor::Shape::Crosshair: return Qt::CrossCursor;
    case Cursor::Shape::PointingHand: return Qt::PointingHandCursor;
    case Cursor::Shape::OpenHand: return Qt::OpenHandCursor;
    case Cursor::Shape::ClosedHand: return Qt::ClosedHandCursor;
    case Cursor::Shape::ResizeLeftRight: return Qt::SizeHorCursor;
    case Cursor::Shape::ResizeUpDown: return Qt::SizeVerCursor;
    case Cursor::Shape::OperationNotAllowed: return Qt::ForbiddenCursor;
    }
    return Qt::ArrowCursor;
}

Ref<Cursor>& current()
{
    static Ref<Cursor> cursor;
    return cursor;
}

std::vector<Ref<Cursor>>& stack()
{
    static std::vector<Ref<Cursor>> cursors;
    return cursors;
}

} // namespace

Cursor& Cursor::arrowCursor() { return sharedCursor(Shape::Arrow); }
Cursor& Cursor::IBeamCursor() { return sharedCursor(Shape::IBeam); }
Cursor& Cursor::crosshairCursor() { return sharedCursor(Shape::Crosshair); }
Cursor& Cursor::pointingHandCursor() { return sharedCursor(Shape::PointingHand); }
Cursor& Cursor::openHandCursor() { return sharedCursor(Shape::OpenHand); }
Cursor& Cursor::closedHandCursor() { return sharedCursor(Shape::ClosedHand); }
Cursor& Cursor::resizeLeftRightCursor() { return sharedCursor(Shape::ResizeLeftRight); }
Cursor& Cursor::resizeUpDownCursor() { return sharedCursor(Shape::ResizeUpDown); }
Cursor& Cursor::operationNotAllowedCursor() { return sharedCursor(Shape::OperationNotAllowed); }

Cursor& Cursor::currentCursor()
{
    return current() ? *current() : arrowCursor();
}

void Cursor::set()
{
    // Compares objects, not shapes. Before the first set the record is null, so even the arrow
    // goes on to the windows.
    if (current().get() == this)
        return;
    // Recorded before the application is looked up, so a cursor set while there is none still
    // counts as current.
    current() = this;
    Application* application = Application::existingApplication();
    if (!application)
        return;
    for (auto& window : application->windows()) {
        if (QWidget* top = topLevelWidgetOfWindow(*window))
            top->setCursor(qtShape(shape_));
    }
}

void Cursor::push()
{
    stack().push_back(Ref<Cursor>(&currentCursor()));
    set();
}

void Cursor::pop()
{
    // A pop without a push changes nothing.
    if (stack().empty())
        return;
    // This reference keeps the cursor alive once its stack entry is gone.
    Ref<Cursor> previous = stack().back();
    stack().pop_back();
    previous->set();
}
