/*
 * Sorts the clicks on an icon: a double click becomes one action chosen by the modifier keys, and
 * other clicks are passed to the superview. The targets for the modifier keys are weak references,
 * read at the moment of the click.
 */
#include "Quarivo/Desktop/IconImageView.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Events/Event.h"
#include "Quarivo/Desktop/ObjectBrowserItem.h"

DEFINE_CLASS(IconImageView, ImageView,
    c.method("delete:", &IconImageView::deleteSelection););

IconImageView::~IconImageView() = default;

void IconImageView::mouseDown(Event* event)
{
    // Only a count of exactly 2 is handled, so the third click of a triple click goes to the item.
    if (!event || event->clickCount() != 2) {
        if (View* item = superview())
            item->mouseDown(event);
        return;
    }
    const uint64_t flags = event->modifierFlags();
    const bool control = flags & ControlKeyMask;
    const bool command = flags & CommandKeyMask;
    std::optional<Selector> action;
    Ref<Object> target;
    // Tested first, so Control, Shift and Command together also end here.
    if (control && (flags & ShiftKeyMask)) {
        action = controlShiftDoubleAction_;
        target = controlShiftDoubleTarget_.get();
    } else if (control && command) {
        action = controlCommandDoubleAction_;
        target = controlCommandDoubleTarget_.get();
    } else if (control) {
        action = controlDoubleAction_;
        target = controlDoubleTarget_.get();
    } else if (command) {
        action = commandDoubleAction_;
        target = commandDoubleTarget_.get();
    } else {
        action = doubleAction_;
        target = this->target();
    }
    // The local reference keeps the target alive while its action runs.
    if (action && target)
        target->perform(*action);
}

void IconImageView::deleteSelection(Object* sender)
{
    if (Ref<ObjectBrowserItem> item = as<ObjectBrowserItem>(superview()))
        item->deleteSelection(sender);
}
