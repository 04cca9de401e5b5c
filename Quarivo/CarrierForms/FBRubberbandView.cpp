// The surface's selection, its rubber path and highlight, and its drawing.

#include "Quarivo/CarrierForms/FBRubberbandView.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Quarivo/CarrierForms/CarrierFormInspector.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/CarrierForms/CarrierOrderings.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/NSBezierPathExtension.h"
#include "Quarivo/FormViews/FormDesignMode.h"

#include <algorithm>

const char* const OBFormPboardType = "OBFormPboardType";

DEFINE_CLASS(FBRubberbandView, View,
    c.method("makeRow:", &FBRubberbandView::makeRow);
    c.method("makeColumn:", &FBRubberbandView::makeColumn);
    c.method("sameSize:", &FBRubberbandView::sameSize);
    c.method("cut:", &FBRubberbandView::cut);
    c.method("copy:", &FBRubberbandView::copy);
    c.method("paste:", &FBRubberbandView::paste);
    c.method("groupInVBox:", &FBRubberbandView::groupInVBox);
    c.method("groupInHBox:", &FBRubberbandView::groupInHBox);
    c.method("groupInVSplit:", &FBRubberbandView::groupInVSplit);
    c.method("groupInHSplit:", &FBRubberbandView::groupInHSplit);
    c.method("groupInGrid:", &FBRubberbandView::groupInGrid);
    c.method("groupInTBox:", &FBRubberbandView::groupInTBox);
    c.method("ungroup:", &FBRubberbandView::ungroup););

namespace {

// The selection ordered by an element carriers' ordering; members that are no element carriers
// compare as equal to every member.
std::vector<Ref<Object>> selectionSortedBy(
    const std::vector<Ref<Object>>& selection, ComparisonResult (ElementCarrier::*ordering)(const ElementCarrier&) const)
{
    // Sorting works on a copy, so the order of selecting, on which selectedObject relies, is kept.
    std::vector<Ref<Object>> sorted = selection;
    sortByOrdering(sorted, [ordering](const Ref<Object>& mine, const Ref<Object>& other) {
        auto* myCarrier = as<ElementCarrier>(mine.get());
        auto* otherCarrier = as<ElementCarrier>(other.get());
        // Such members stay in the result instead of being dropped; groupSorted looks for them
        // there and refuses the selection.
        return myCarrier && otherCarrier ? (myCarrier->*ordering)(*otherCarrier) : ComparisonResult::Same;
    });
    return sorted;
}

} // namespace

FBRubberbandView::FBRubberbandView() = default;

FBRubberbandView::FBRubberbandView(Rect frame) : View(frame) {}

FBRubberbandView::~FBRubberbandView() = default;

bool FBRubberbandView::inDesignMode() const { return isInDesignMode(*this); }

FBRubberbandView* FBRubberbandView::mainRubberbandView()
{
    FBRubberbandView* surface = this;
    // Climbs from a surface to the carrier that holds it, then to the surface that carrier lies
    // on. For a box within a box on the form this takes two steps; it ends where there is no
    // holder or the holder names no surface.
    while (ComponentCarrier* holder = componentCarrier(*surface)) {
        FBRubberbandView* outer = holder->rubberbandView();
        if (!outer)
            break;
        surface = outer;
    }
    return surface;
}

UIBoxElement* FBRubberbandView::lookupFoundation() const
{
    ComponentCarrier* holder = componentCarrier(*this);
    // Null also when the holder's component is not a box, so callers can take null as "no
    // enclosing box".
    return holder ? as<UIBoxElement>(holder->component()) : nullptr;
}

Object* FBRubberbandView::selectedObject() const { return selectedObjects_.empty() ? nullptr : selectedObjects_.back().get(); }

bool FBRubberbandView::isObjectSelected(const Object* object) const
{
    // Compares identity, not equality: two equal but distinct objects count as different members.
    return std::any_of(selectedObjects_.begin(), selectedObjects_.end(), [object](const Ref<Object>& member) { return member.get() == object; });
}

std::vector<Ref<ComponentCarrier>> FBRubberbandView::selectedComponentCarriers() const
{
    std::vector<Ref<ComponentCarrier>> carriers;
    // Members that are no component carriers, such as the form, are left out, so the result can be
    // shorter than the selection.
    for (const Ref<Object>& member : selectedObjects_)
        if (auto* carrier = as<ComponentCarrier>(member.get()))
            carriers.emplace_back(carrier);
    return carriers;
}

std::vector<Ref<ElementCarrier>> FBRubberbandView::selectedElementCarriers() const
{
    std::vector<Ref<ElementCarrier>> carriers;
    for (const Ref<Object>& member : selectedObjects_)
        if (auto* carrier = as<ElementCarrier>(member.get()))
            carriers.emplace_back(carrier);
    return carriers;
}

ElementCarrier* FBRubberbandView::selectedElementCarrier() const
{
    // Searched from the end, so the element carrier selected last wins even if something else was
    // selected after it. With A, B and the form selected in this order, this gives B while
    // selectedObject gives the form.
    for (auto member = selectedObjects_.rbegin(); member != selectedObjects_.rend(); ++member)
        if (auto* carrier = as<ElementCarrier>(member->get()))
            return carrier;
    return nullptr;
}

std::vector<Ref<Object>> FBRubberbandView::selectedObjectsVerticallySorted() const
{
    return selectionSortedBy(selectedObjects_, &ElementCarrier::compareVerticalPosition);
}

std::vector<Ref<Object>> FBRubberbandView::selectedObjectsHorizontallySorted() const
{
    return selectionSortedBy(selectedObjects_, &ElementCarrier::compareHorizontalPosition);
}

std::vector<Ref<Object>> FBRubberbandView::selectedObjectsVerticallyAndHorizontallySorted() const
{
    return selectionSortedBy(selectedObjects_, &ElementCarrier::compareVerticalThenHorizontalPosition);
}

std::vector<Ref<ElementCarrier>> FBRubberbandView::sortedElementCarriers(ComparisonResult (ElementCarrier::*ordering)(const ElementCarrier&) const) const
{
    // Unlike the selectedObjects...Sorted methods, this drops the members that are no element
    // carriers, so the arranging commands can use every entry without a cast.
    std::vector<Ref<ElementCarrier>> carriers = selectedElementCarriers();
    sortByOrdering(carriers, [ordering](const Ref<ElementCarrier>& mine, const Ref<ElementCarrier>& other) { return (mine.get()->*ordering)(*other); });
    return carriers;
}

void FBRubberbandView::selectObject(Object* object, bool extendingSelection)
{
    // Both references last to the end of the method: clearing the selection may drop the last
    // other reference to the object, and the calls to carriers and the inspector may release this
    // surface.
    Ref<FBRubberbandView> keep(this);
    Ref<Object> selected(object);
    removeAllRubberPaths();
    // Selecting the holder on the outer surface runs this same method there, so the selection
    // climbs box by box to the outermost surface. Null skips this: clearing an inner surface
    // leaves the outer selections as they are.
    if (object)
        if (ComponentCarrier* holder = componentCarrier(*this))
            if (Ref<FBRubberbandView> outer = holder->rubberbandView()) {
                outer->selectObjectExclusively(holder);
                outer->setNeedsDisplay(true);
            }
    if (!extendingSelection) {
        // The carriers are gathered in a list of their own, so a change to selectedObjects_ during
        // setSelected cannot disturb the loop.
        std::vector<Ref<ComponentCarrier>> deselected = selectedComponentCarriers();
        for (const Ref<ComponentCarrier>& carrier : deselected)
            carrier->setSelected(false);
        selectedObjects_.clear();
    }
    // When extending, an object already selected is not added again and keeps its place: with A
    // and B selected, extending by A leaves A, B, and B remains the selected object.
    if (object && !isObjectSelected(object)) {
        selectedObjects_.push_back(selected);
        if (auto* carrier = as<ComponentCarrier>(object))
            carrier->setSelected(true);
    }
    if (CarrierFormInspector* inspector = carrierFormInspector()) {
        auto userInfo = MutableDictionary::dictionary();
        if (Object* controller = formControllerOf(*this))
            userInfo->setObjectForKey(controller, "formController");
        // Passes selectedObject() rather than the argument, since the two differ when an extension
        // adds nothing or the argument is null.
        inspector->activateClient(selectedObject(), userInfo.get());
    }
    setNeedsDisplay(true);
}

void FBRubberbandView::selectObjectExclusively(Object* object)
{
    // Returning early spares the inspector a second activation for the same object and ends the
    // climb through the outer surfaces.
    if (selectedObjects_.size() == 1 && selectedObjects_.front().get() == object)
        return;
    selectObject(object, false);
}

void FBRubberbandView::deselectObject(Object* object)
{
    // The selection may hold the last reference to the object, which is still compared by address
    // while the members are erased.
    Ref<Object> keep(object);
    if (auto* carrier = as<ComponentCarrier>(object))
        carrier->setSelected(false);
    std::erase_if(selectedObjects_, [object](const Ref<Object>& member) { return member.get() == object; });
}

void FBRubberbandView::deselectAllObjects()
{
    // Each round removes at least the last member, since it matches itself, so the loop ends.
    // Carriers are told one by one that they are no longer selected.
    while (!selectedObjects_.empty())
        deselectObject(selectedObjects_.back().get());
}

void FBRubberbandView::setRubberPath(BezierPath* path)
{
    // The old path's area has to be marked before the member is replaced, otherwise the old line
    // would stay on the screen. Null as the new path just clears it.
    if (rubberPath_)
        setNeedsDisplayInRect(correctedBounds(*rubberPath_));
    rubberPath_ = path;
    if (rubberPath_)
        setNeedsDisplayInRect(correctedBounds(*rubberPath_));
}

void FBRubberbandView::createRubberbandFromSource(ComponentCarrier* source, ComponentCarrier* target)
{
    if (!source || !target)
        return;
    Ref<FBRubberbandView> sourceSurface(source->rubberbandView());
    // Dropped first, so that no earlier line is left when the method returns below without a local
    // target.
    setRubberPath(nullptr);
    View* sourceTracking = source->trackingView();
    // A tracking view's frame is in its superview's coordinates, while the path is drawn in this
    // view's. A converted frame at (10, 10) of size 80 by 20 starts the line at (50, 20).
    const Rect sourceFrame = convertRectFromView(sourceTracking->frame(), sourceTracking->superview());
    const Point origin = makePoint(sourceFrame.midX(), sourceFrame.midY());
    ComponentCarrier* localTarget = target->owningCarrierInRubberbandView(sourceSurface.get());
    // The target lies deeper than the source's surface, for instance inside a box. The line can
    // then reach only the box, so the target itself is marked by a highlight.
    if (localTarget != target) {
        SRLog("B %@", target);
        if (Ref<FBRubberbandView> targetSurface = target->rubberbandView())
            targetSurface->setHighlightedCarrier(target);
    }
    if (!localTarget) {
        SRLog("No localCarrier");
        return;
    }
    View* targetTracking = localTarget->trackingView();
    const Rect targetFrame = convertRectFromView(targetTracking->frame(), targetTracking->superview());
    Ref<BezierPath> path = FBFormContent::pathFromOrigin(origin, makePoint(targetFrame.midX(), targetFrame.midY()), targetTracking);
    // The local target's outline joins the same path, so one stroke draws both the line and the
    // frame around its end.
    path->appendBezierPathWithRect(targetFrame);
    setRubberPath(path.get());
}

void FBRubberbandView::setHighlightedCarrier(ComponentCarrier* carrier)
{
    // The outermost surface alone keeps the highlight. Any surface may be asked to set or clear
    // it, and two surfaces cannot each show one.
    FBRubberbandView* main = mainRubberbandView();
    if (main != this) {
        main->setHighlightedCarrier(carrier);
        return;
    }
    // Held until it has been switched off, as the member may have been its last owner. Setting the
    // same carrier again switches it off and then on.
    Ref<ComponentCarrier> previous = std::move(highlightedCarrier_);
    if (previous)
        previous->setHasHighlightedFrame(false);
    highlightedCarrier_ = carrier;
    if (carrier)
        carrier->setHasHighlightedFrame(true);
}

void FBRubberbandView::removeRubberPath()
{
    // Goes to the outermost surface, so this clears the form's highlight even when called on an
    // inner surface.
    setHighlightedCarrier(nullptr);
    setRubberPath(nullptr);
}

void FBRubberbandView::removeAllRubberPaths()
{
    removeRubberPath();
    // A line out of an inner box can have parts on the surfaces around it, so the removal goes
    // outwards through all of them.
    if (ComponentCarrier* holder = componentCarrier(*this))
        if (Ref<FBRubberbandView> outer = holder->rubberbandView())
            outer->removeAllRubberPaths();
}

void FBRubberbandView::drawRect(const Rect& dirtyRect)
{
    View::drawRect(dirtyRect);
    selectionRectangle_.draw();
    if (rubberPath_) {
        // The stroke uses the current colour, which earlier drawing may have changed.
        Color::blackColor()->set();
        rubberPath_->stroke();
    }
}
