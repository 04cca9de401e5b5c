/*
 * Makes a container view from its tag: frame, double-click action, attributes and then the rows of
 * its child tags. The tag is the view's target, so a double-click comes back to
 * performDoubleActionsWithFlags(), which runs either a replacement registered for the class or the
 * connectors for double actions. The view's delegate is not set here, though
 * selectedObjectToOpen() relies on it to find the selection. Shutdown takes the tag off the view
 * again.
 */
#include "Facetta/ContainerViews/GSMarkupTagContainerView.h"

#include "Appterra/Desktop/Containers/FBContainerRow.h"
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Facetta/ContainerViews/GSMarkupTagContainerRow.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <optional>
#include <span>
#include <string_view>

DEFINE_CLASS(GSMarkupTagContainerView, GSMarkupTagControl,
    c.adopts<FBContainerViewDoubleClickTarget>(););

namespace {

// The file keys belong to the form engine's container views; a plain container view has none.
void setTextWhenAnswered(FBContainerView& view, std::string_view setter, Ref<String> text)
{
    // Asks for a selector that exists already, so a missing one means no class can answer it.
    // Without the attribute the text is nil and the view's own key is left alone.
    std::optional<Selector> selector = Selector::existing(setter);
    if (text && selector && view.respondsToSelector(*selector))
        view.perform(*selector, {std::move(text)});
}

} // namespace

const Class* GSMarkupTagContainerView::defaultPlatformObjectClass() const { return &FBContainerView::staticClass(); }

Ref<Color> GSMarkupTagContainerView::defaultMarkupBackgroundColor()
{
    // The parts are divided as floating point numbers, giving about 0.45 and 0.63; whole number
    // division would make both 0.
    return Color::colorWithDeviceRed(115.0 / 255.0, 161.0 / 255.0, 1.0, 1.0);
}

void GSMarkupTagContainerView::platformObjectInit()
{
    platformObjectInitWithFrame(makeRect(0, 0, 100, 100));
}

void GSMarkupTagContainerView::platformObjectInitWithFrame(Rect frame)
{
    GSMarkupTagObject::platformObjectInit();
    auto* view = as<FBContainerView>(existingPlatformObject());
    // If the inherited init left no container view, the tag stops here without frame, target or
    // rows.
    if (!view)
        return;
    view->setFrame(frame);
    view->setDoubleAction(Selector("performDoubleActionsWithFlags:"));
    view->setTarget(this);
    applyAttributes(*view);
    addRows(*view);
}

void GSMarkupTagContainerView::shutdown()
{
    // Done before the inherited shutdown, while the view is still at hand; afterwards a
    // double-click no longer reaches this tag.
    if (auto* view = as<FBContainerView>(existingPlatformObject()))
        view->setTarget(nullptr);
    GSMarkupTagControl::shutdown();
}

void GSMarkupTagContainerView::performDoubleActionsWithFlags(Number* modifierFlags)
{
    // An action may close the window and release the markup, and this tag with it, while the
    // method is still running.
    Ref<GSMarkupTagContainerView> keep(this);
    static const Selector dispatch("performDoubleActionsWithFlags:");
    // A replacement takes over completely: it gets the modifier flags as its one argument, and the
    // connectors below do not run unless it calls them itself.
    if (const Method* extended = objectClass().categoryReplacement(dispatch)) {
        const Ref<Object> argument(modifierFlags);
        extended->invoke(*this, std::span(&argument, 1));
        return;
    }
    performDoubleActionConnectors();
}

Ref<Object> GSMarkupTagContainerView::selectedObjectToOpen() const
{
    auto* view = as<FBContainerView>(existingPlatformObject());
    // The selection is read through the delegate, which a connected row sets to its view
    // association; before that, nil may be passed on.
    return selectedSourceObject(view ? view->delegate() : nullptr);
}

void GSMarkupTagContainerView::openViewerThroughWindow(Object* object) const
{
    openViewerThroughWindowOf(as<FBContainerView>(existingPlatformObject()), object);
}

void GSMarkupTagContainerView::applyAttributes(FBContainerView& view)
{
    // These four need an explicit yes, so leaving the attribute out switches them off, even where
    // the view's own default differs. Dragging below works the other way round and stays on unless
    // the markup says no.
    view.setAllowsDeletion(boolValueForAttribute("allowsDeletion") == GSMarkupFlag::Yes);
    view.setConfirmDeletion(boolValueForAttribute("confirmDeletion") == GSMarkupFlag::Yes);
    view.setAllowsMultipleSelection(boolValueForAttribute("allowsMultipleSelection") == GSMarkupFlag::Yes);
    view.setAllowsEmptySelection(boolValueForAttribute("allowsEmptySelection") == GSMarkupFlag::Yes);
    Ref<Color> background = colorValueForAttribute("backgroundColor");
    view.setBackgroundColor(background ? background.get() : defaultMarkupBackgroundColor().get());
    view.setDraggingEnabled(boolValueForAttribute("draggingEnabled") != GSMarkupFlag::No);
    setTextWhenAnswered(view, "setNameKey:", valueForAttribute("nameKey"));
    setTextWhenAnswered(view, "setBlobKey:", valueForAttribute("blobKey"));
}

void GSMarkupTagContainerView::addRows(FBContainerView& view)
{
    // The order of the child tags is the order of the view's rows, and so of the lines in each
    // item's title. Children of other kinds are passed over before their platform object is asked
    // for.
    for (const Ref<GSMarkupTagObject>& child : tagObjects()) {
        if (!as<GSMarkupTagContainerRow>(child.get()))
            continue;
        if (auto* row = as<FBContainerRow>(child->platformObject()))
            view.addContainerRow(*row);
    }
}
