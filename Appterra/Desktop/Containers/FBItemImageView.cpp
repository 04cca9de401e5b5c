/*
 * Shows one item as a framed image and turns mouse events into selection, drags and double
 * actions. A mouse press with a click count of 2 goes to the container's target and then to the
 * item; other presses select first and may go on to a drag. The selection flag decides both how
 * the frame is drawn and whether a drag can start.
 */
#include "Appterra/Desktop/Containers/FBItemImageView.h"

#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Appterra/Desktop/Containers/FBItemView.h"
#include "Appterra/Desktop/Containers/ItemViewMouse.h"
#include "Appterra/Framework/FBItemViewItemProtocol.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Events/Event.h"

#include <algorithm>

DEFINE_CLASS(FBItemImageView, ImageView,
    c.adopts<DraggingSource>();
    c.method("selectAll:", &FBItemImageView::selectAll););

FBItemImageView::FBItemImageView() : ImageView(makeRect(0, 0, 120, 90)) {}

FBItemImageView::~FBItemImageView() = default;

void FBItemImageView::initWithItem(Object& item)
{
    item_ = &item;
    setImageScaling(ScaleToFit);
    // The item is not asked for an image; the default shows until setImage is given another.
    setImage(FBItemView::defaultItemImage());
}

FBContainerView* FBItemImageView::containerView() const
{
    return as<FBContainerView>(superview());
}

void FBItemImageView::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    setNeedsDisplay(true);
}

void FBItemImageView::selectAll(Object* sender)
{
    if (FBContainerView* container = containerView())
        container->selectAll(sender);
}

void FBItemImageView::drawRect(const Rect& dirtyRect)
{
    ImageView::drawRect(dirtyRect);
    // The half-point inset keeps a line one point wide inside the bounds: at 120 by 90 it runs
    // from 0.5 to 119.5 across. The second line of a selected view lies directly inside it, from
    // 1.5 to 118.5.
    const Rect edge = makeRect(0.5, 0.5, bounds().size.width - 1, bounds().size.height - 1);
    Color::colorWithDeviceWhite(selected_ ? 0.45 : 0.7, 1)->set();
    BezierPath::strokeRect(edge);
    if (selected_)
        BezierPath::strokeRect(makeRect(1.5, 1.5, bounds().size.width - 3, bounds().size.height - 3));
}

void FBItemImageView::performDoubleAction(Event& event)
{
    // Used without a check, so callers must make sure the view is in a container, as mouseDown
    // does.
    FBContainerView* container = containerView();
    Ref<Object> target(container->target());
    std::optional<Selector> action = container->doubleAction();
    if (action && target) {
        // The colons in the action's name decide the arguments: "open" gets none, "open:" the
        // item, "open:with:" the item and the event. Further colons add nothing.
        const auto colons = std::count(action->name().begin(), action->name().end(), ':');
        std::vector<Ref<Object>> arguments;
        if (colons >= 1)
            arguments.push_back(item_);
        if (colons >= 2)
            arguments.emplace_back(&event);
        target->perform(*action, arguments);
    }
    // The item hears of the double click even when no action or target is set.
    if (auto* described = dynamic_cast<FBItemViewItemProtocol*>(item_.get()))
        described->itemDoubleClicked();
}

void FBItemImageView::mouseDown(Event* event)
{
    FBContainerView* container = containerView();
    if (!event || !container)
        return;
    // Actions and selection may change the container's contents, so view and container are held
    // until the method returns.
    Ref<FBItemImageView> kept(this);
    Ref<FBContainerView> keptContainer(container);
    if (event->clickCount() == 2) {
        performDoubleAction(*event);
        return;
    }
    selectItemViewForClick(*container, *this, event->modifierFlags());
    // A click can also take the selection back, and an unselected view starts no drag.
    if (!selected_)
        return;
    Ref<Image> dragImage(image() ? image() : FBItemView::defaultItemImage());
    trackItemDragOrRelease(*container, *this, *event, container->pboardTypes(), *dragImage, ItemDragKind::ItemImageView);
}
