// The form content's life, its carrier tables and lookups, removal of parts, the selection handed
// to the inspector and the change notifications.

#include "Quarivo/CarrierForms/FBFormContent.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/Controllers/UIController.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Quarivo/CarrierForms/CarrierFormInspector.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"

#include <algorithm>

DEFINE_NOTIFICATION_NAME(FBComponentDidChangeNotification);
DEFINE_NOTIFICATION_NAME(FBFormDidChangeNotification);

// Makes selectComponent: callable by name, which the delayed selection after a drop needs; the
// cast picks the overload with one argument.
DEFINE_CLASS(FBFormContent, Object, c.method("selectComponent:", static_cast<void (FBFormContent::*)(UIComponent*)>(&FBFormContent::selectComponent)););

namespace {

// Compares by identity, so equal but distinct parts are different entries. Table deduces as const
// or not, which gives eraseEntry an iterator it can erase with.
template <class Table, class Part>
auto findEntry(Table& table, const Part* part)
{
    return std::find_if(table.begin(), table.end(), [part](const auto& entry) { return entry.part.get() == part; });
}

template <class Table, class Part>
auto* carrierInTable(const Table& table, const Part* part)
{
    auto found = findEntry(table, part);
    return found == table.end() ? nullptr : found->carrier.get();
}

// Erasing an entry lets go of the part, its carrier and the observation together, so a caller that
// goes on using the part must hold it itself.
template <class Table, class Part>
bool eraseEntry(Table& table, const Part* part)
{
    auto found = findEntry(table, part);
    if (found == table.end())
        return false;
    table.erase(found);
    return true;
}

template <class Result, class Table>
void appendCarriers(std::vector<Ref<Result>>& carriers, const Table& table)
{
    for (const auto& entry : table)
        carriers.emplace_back(entry.carrier.get());
}

template <class Result, class Carrier>
void appendCarrier(std::vector<Ref<Result>>& carriers, const Ref<Carrier>& carrier)
{
    if (carrier)
        carriers.emplace_back(carrier.get());
}

} // namespace

FBFormContent::FBFormContent(FBFormContentView& formContentView) : formContentView_(&formContentView) {}

FBFormContent::~FBFormContent() { cancelPreviousPerformRequestsWithTarget(*this); }

FBFormContentView* FBFormContent::formContentView() const { return formContentView_.get(); }

// The token is kept in the part's table entry, beside the part and its carrier. The lambda
// captures this without holding it, so no observation may outlive the content.
ObserverToken FBFormContent::observeComponent(Object* part)
{
    return NotificationCenter::defaultCenter().observe(
        &FBComponentDidChangeNotification, part, [this](Notification& notification) { componentDidChange(&notification); });
}

// Dropping the entries also drops their observation tokens. The carriers of the editing context
// and the files owner stay, since shutdown lets go of those itself.
void FBFormContent::clearCarriers()
{
    elementCarriers_.clear();
    displayGroupCarriers_.clear();
    controllerCarriers_.clear();
    anchorDisplayGroupCarrier_ = nullptr;
    anchorDisplayGroup_ = nullptr;
    anchorObservation_.reset();
}

// The former form's views are taken off before the layout; setting the same form again only lays
// it out anew. A failing layout is reported and not passed on to the caller.
void FBFormContent::setForm(UIForm* form)
{
    if (form != form_.get()) {
        form_ = form;
        // Iterates over a copy, since each removeFromSuperview takes a view out of the list being
        // walked.
        if (Ref<FBFormContentView> view = formContentView())
            for (const Ref<View>& subview : std::vector<Ref<View>>(view->subviews()))
                subview->removeFromSuperview();
        clearCarriers();
    }
    layOutReportingFailure();
}

// Nested forms are shut down first, while the tables still name their carriers: clearCarriers
// empties the element table, after which tabViewCarriers would find none.
void FBFormContent::shutdown()
{
    for (const Ref<ComponentCarrier>& carrier : subFormCarriers())
        if (auto* nested = dynamic_cast<NestedFormCarrierProtocol*>(carrier.get()))
            nested->shutdown();
    for (const Ref<ElementCarrier>& carrier : tabViewCarriers())
        dynamic_cast<NestedFormCarrierProtocol*>(carrier.get())->shutdown();
    if (Ref<FBFormContentView> view = formContentView())
        for (const Ref<View>& subview : std::vector<Ref<View>>(view->subviews()))
            subview->removeFromSuperview();
    clearCarriers();
    editingContextCarrier_ = nullptr;
    filesOwnerCarrier_ = nullptr;
    filesOwnerObservation_.reset();
    poweredUp_ = false;
}

OVEditingContext* FBFormContent::editingContext() const
{
    auto* carrier = dynamic_cast<EditingContextCarrierProtocol*>(editingContextCarrier_.get());
    return carrier ? carrier->editingContext() : nullptr;
}

// Answers the object of the last controller in the table, not that of filesOwnerCarrier_.
// controllerCarrierForController appends, so after carriers for A and then B it is B's.
Object* FBFormContent::filesOwner() const
{
    if (controllerCarriers_.empty())
        return nullptr;
    auto* carrier = dynamic_cast<ControllerCarrierProtocol*>(controllerCarriers_.back().carrier.get());
    return carrier ? carrier->controllerObject() : nullptr;
}

// Finds the carrier or makes it: the first request creates, records, observes and shows it, and
// later ones get the same carrier. Nil when the factory makes none.
ComponentCarrier* FBFormContent::displayGroupCarrierForDisplayGroup(UIDisplayGroup* displayGroup)
{
    if (!displayGroup)
        return nullptr;
    // The anchor group's carrier is held outside the table, so without this test a second one
    // would be made for it.
    if (displayGroup == anchorDisplayGroup_.get())
        return anchorDisplayGroupCarrier_.get();
    if (ComponentCarrier* carrier = carrierInTable(displayGroupCarriers_, displayGroup))
        return carrier;
    Ref<ComponentCarrier> carrier = createDisplayGroupCarrier(*displayGroup);
    if (!carrier)
        return nullptr;
    displayGroupCarriers_.push_back({Ref<UIDisplayGroup>(displayGroup), carrier, observeComponent(displayGroup)});
    if (Ref<FBFormContentView> view = formContentView())
        view->addSubview(*carrier);
    return carrier.get();
}

// Works like displayGroupCarrierForDisplayGroup, without an anchor case. New entries go to the end
// of the table, and filesOwner depends on that order.
ComponentCarrier* FBFormContent::controllerCarrierForController(UIController* controller)
{
    if (!controller)
        return nullptr;
    if (ComponentCarrier* carrier = carrierInTable(controllerCarriers_, controller))
        return carrier;
    Ref<ComponentCarrier> carrier = createControllerCarrier(*controller);
    if (!carrier)
        return nullptr;
    controllerCarriers_.push_back({Ref<UIController>(controller), carrier, observeComponent(controller)});
    if (Ref<FBFormContentView> view = formContentView())
        view->addSubview(*carrier);
    return carrier.get();
}

ComponentCarrier* FBFormContent::subFormCarrierForSubForm(UISubForm* subForm)
{
    if (!subForm)
        return nullptr;
    if (ComponentCarrier* carrier = carrierInTable(subFormCarriers_, subForm))
        return carrier;
    Ref<ComponentCarrier> carrier = createSubFormCarrier(*subForm);
    if (!carrier)
        return nullptr;
    if (auto* nested = dynamic_cast<SubFormCarrierProtocol*>(carrier.get()))
        nested->setFormContent(this);
    subFormCarriers_.push_back({Ref<UISubForm>(subForm), carrier, observeComponent(subForm)});
    if (Ref<FBFormContentView> view = formContentView())
        view->addSubview(*carrier);
    return carrier.get();
}

// Makes the carriers of enclosing boxes first by calling itself with the foundation. For a field
// in box B inside box A the calls run field, B, A, nil, and each carrier is then put on the
// content view of the box around it.
ElementCarrier* FBFormContent::elementCarrierForElement(UIElement* element)
{
    if (!element)
        return nullptr;
    if (ElementCarrier* carrier = carrierInTable(elementCarriers_, element))
        return carrier;
    Ref<View> superview(formContentView());
    if (ElementCarrier* boxCarrier = elementCarrierForElement(element->foundation()))
        if (auto* box = dynamic_cast<BoxCarrierProtocol*>(boxCarrier); box && box->contentView())
            superview = box->contentView();
    Ref<ElementCarrier> carrier = createElementCarrier(*element);
    elementCarriers_.push_back({Ref<UIElement>(element), carrier, observeComponent(element)});
    if (superview)
        superview->addSubview(*carrier);
    // Laid out only after it has been given its superview. If this throws, the entry is already in
    // the table, where removeControl can find it to undo the addition.
    carrier->updateForDesign();
    return carrier.get();
}

// Only looks up. Unlike the methods above it never makes a carrier, so nil can mean that the part
// has not been given one yet.
ComponentCarrier* FBFormContent::componentCarrierForComponent(UIComponent* component) const
{
    if (!component)
        return nullptr;
    if (ComponentCarrier* carrier = carrierInTable(elementCarriers_, component))
        return carrier;
    if (ComponentCarrier* carrier = carrierInTable(displayGroupCarriers_, component))
        return carrier;
    if (ComponentCarrier* carrier = carrierInTable(controllerCarriers_, component))
        return carrier;
    if (ComponentCarrier* carrier = carrierInTable(subFormCarriers_, component))
        return carrier;
    return component == anchorDisplayGroup_.get() ? anchorDisplayGroupCarrier_.get() : nullptr;
}

// This content's own tables come first, then each tab view's pages in order, depth first, as the
// search calls itself on a page's content. Sub forms are not entered.
ComponentCarrier* FBFormContent::findComponentCarrierForComponent(UIComponent* component) const
{
    if (ComponentCarrier* carrier = componentCarrierForComponent(component))
        return carrier;
    for (const Ref<ElementCarrier>& carrier : tabViewCarriers()) {
        auto* tabView = dynamic_cast<TabViewCarrierProtocol*>(carrier.get());
        for (size_t page = 0; page < tabView->numberOfPages(); ++page) {
            FBFormContentView* pageView = tabView->formContentViewForPageAtIndex(page);
            FBFormContent* pageContent = pageView ? pageView->formContent() : nullptr;
            if (ComponentCarrier* found = pageContent ? pageContent->findComponentCarrierForComponent(component) : nullptr)
                return found;
        }
    }
    return nullptr;
}

ControlCarrier* FBFormContent::controlCarrierForControl(UIControl* control) const
{
    if (!control)
        return nullptr;
    if (control->isEditingContext())
        return editingContextCarrier_.get();
    if (control->isFilesOwner())
        return filesOwnerCarrier_.get();
    return componentCarrierForComponent(as<UIComponent>(control));
}

ControlCarrier* FBFormContent::findControlCarrierForControl(UIControl* control) const
{
    if (ControlCarrier* carrier = controlCarrierForControl(control))
        return carrier;
    return findComponentCarrierForComponent(as<UIComponent>(control));
}

// Goes on after a match, so when two carriers share a controller the later one is answered.
ComponentCarrier* FBFormContent::subFormCarrierForSubFormController(Object* subFormController) const
{
    ComponentCarrier* found = nullptr;
    for (const auto& entry : subFormCarriers_) {
        auto* subForm = dynamic_cast<SubFormCarrierProtocol*>(entry.carrier.get());
        if (subForm && subForm->subFormController() == subFormController)
            found = entry.carrier.get();
    }
    return found;
}

std::vector<Ref<ElementCarrier>> FBFormContent::elementCarriers() const
{
    std::vector<Ref<ElementCarrier>> carriers;
    appendCarriers(carriers, elementCarriers_);
    return carriers;
}

std::vector<Ref<ComponentCarrier>> FBFormContent::subFormCarriers() const
{
    std::vector<Ref<ComponentCarrier>> carriers;
    appendCarriers(carriers, subFormCarriers_);
    return carriers;
}

std::vector<Ref<Object>> FBFormContent::subFormControllers() const
{
    std::vector<Ref<Object>> controllers;
    for (const auto& entry : subFormCarriers_)
        if (auto* subForm = dynamic_cast<SubFormCarrierProtocol*>(entry.carrier.get()))
            if (Object* controller = subForm->subFormController())
                controllers.emplace_back(controller);
    return controllers;
}

std::vector<Ref<ElementCarrier>> FBFormContent::tabViewCarriers() const
{
    std::vector<Ref<ElementCarrier>> carriers;
    for (const auto& entry : elementCarriers_)
        if (dynamic_cast<TabViewCarrierProtocol*>(entry.carrier.get()))
            carriers.push_back(entry.carrier);
    return carriers;
}

std::vector<Ref<ControlCarrier>> FBFormContent::powerFirstCarriers()
{
    // Without an editing context carrier, as after shutdown, the list would lack its first entry.
    // The direct call lets an exception from the layout reach the caller.
    if (!editingContextCarrier_)
        updateForDesign();
    std::vector<Ref<ControlCarrier>> carriers;
    appendCarrier(carriers, editingContextCarrier_);
    appendCarrier(carriers, filesOwnerCarrier_);
    appendCarrier(carriers, anchorDisplayGroupCarrier_);
    appendCarriers(carriers, displayGroupCarriers_);
    appendCarriers(carriers, controllerCarriers_);
    return carriers;
}

// Controllers come before display groups here, the reverse of powerFirstCarriers, and elements
// take part only in this list. The editing context and the files owner are not in it.
std::vector<Ref<ControlCarrier>> FBFormContent::powerSecondCarriers() const
{
    std::vector<Ref<ControlCarrier>> carriers;
    appendCarriers(carriers, controllerCarriers_);
    appendCarriers(carriers, displayGroupCarriers_);
    appendCarriers(carriers, elementCarriers_);
    appendCarrier(carriers, anchorDisplayGroupCarrier_);
    return carriers;
}

// Sub forms and elements lead, and the editing context and the files owner, which lead
// powerFirstCarriers, close the list. Sub forms are in neither of the two lists above.
std::vector<Ref<ControlCarrier>> FBFormContent::powerDownCarriers() const
{
    std::vector<Ref<ControlCarrier>> carriers;
    appendCarriers(carriers, subFormCarriers_);
    appendCarriers(carriers, elementCarriers_);
    appendCarriers(carriers, displayGroupCarriers_);
    appendCarrier(carriers, anchorDisplayGroupCarrier_);
    appendCarriers(carriers, controllerCarriers_);
    appendCarrier(carriers, editingContextCarrier_);
    appendCarrier(carriers, filesOwnerCarrier_);
    return carriers;
}

std::vector<Ref<ControlCarrier>> FBFormContent::invisibleCarriers() const
{
    std::vector<Ref<ControlCarrier>> carriers;
    appendCarriers(carriers, controllerCarriers_);
    appendCarriers(carriers, displayGroupCarriers_);
    appendCarriers(carriers, subFormCarriers_);
    appendCarrier(carriers, editingContextCarrier_);
    appendCarrier(carriers, anchorDisplayGroupCarrier_);
    appendCarrier(carriers, filesOwnerCarrier_);
    return carriers;
}

// The order counts: rubberbandWithEvent takes the first carrier under the pointer, so an element
// wins over a display group it overlaps.
std::vector<Ref<ControlCarrier>> FBFormContent::receiveConnectionCarriers() const
{
    std::vector<Ref<ControlCarrier>> carriers;
    for (const auto& entry : elementCarriers_) {
        auto* box = as<UIBoxElement>(entry.part.get());
        if (!box || box->boxType() == UIBoxElement::titledBox)
            carriers.emplace_back(entry.carrier.get());
    }
    appendCarriers(carriers, controllerCarriers_);
    appendCarriers(carriers, displayGroupCarriers_);
    appendCarriers(carriers, subFormCarriers_);
    appendCarrier(carriers, anchorDisplayGroupCarrier_);
    appendCarrier(carriers, editingContextCarrier_);
    appendCarrier(carriers, filesOwnerCarrier_);
    return carriers;
}

// Moves a carrier to the surface that its element's foundation calls for. Answers the new
// superview, or nil when the carrier is already there or the element or surface is missing.
View* FBFormContent::placeElementCarrierOnCorrectSuperView(ElementCarrier& carrier)
{
    UIElement* element = carrier.element();
    Ref<View> target(formContentView());
    if (ElementCarrier* boxCarrier = element ? elementCarrierForElement(element->foundation()) : nullptr)
        if (auto* box = dynamic_cast<BoxCarrierProtocol*>(boxCarrier); box && box->contentView())
            target = box->contentView();
    if (!element || !target || carrier.superview() == target.get())
        return nullptr;
    Ref<ElementCarrier> keep(&carrier);
    const Point origin = carrier.frame().origin;
    const Point anchor = element->anchorOrigin();
    // Has to happen while the carrier still has its old superview, whose coordinates the anchor is
    // in.
    const Point converted = target->convertPointFromView(anchor, carrier.superview());
    carrier.removeFromSuperview();
    element->setAnchorOrigin(converted);
    // Keeps the distance between anchor and frame, which differ when a label stands left of the
    // control. With the anchor at (100, 60), the frame at (40, 58) and the converted anchor at
    // (80, 30), the frame goes to (20, 28).
    carrier.setFrameOrigin(makePoint(converted.x + origin.x - anchor.x, converted.y + origin.y - anchor.y));
    target->addSubview(carrier);
    return target.get();
}

// Takes the part out of its box, the tables and the form; with cascade a box's elements go first.
// Answers false for a control that has no carrier in a table and is not the anchor group, and the
// form then keeps it.
bool FBFormContent::removeControl(UIControl* control, bool cascade)
{
    if (!control || !form_)
        return false;
    Ref<UIControl> removed(control);
    if (auto* box = as<UIBoxElement>(control); box && cascade) {
        // A copy, because each removal shortens the box's own list. One failure ends the call with
        // the box still in place and the elements removed so far gone.
        const std::vector<Ref<UIElement>> elements = box->elements();
        for (auto element = elements.rbegin(); element != elements.rend(); ++element)
            if (!removeControl(element->get(), true))
                return false;
    }
    if (auto* element = as<UIElement>(control))
        if (auto* foundation = as<UIBoxElement>(element->foundation()))
            foundation->removeElement(element);
    if (eraseEntry(elementCarriers_, control) || eraseEntry(displayGroupCarriers_, control) || eraseEntry(controllerCarriers_, control)
        || eraseEntry(subFormCarriers_, control))
        return form_->removeControl(control);
    if (control == form_->anchorDisplayGroup()) {
        SRLog("removing anchorDisplayGroup %@", control);
        removeAnchorCarrier();
        form_->removeAnchorDisplayGroup();
        return true;
    }
    return false;
}

void FBFormContent::selectComponent(UIComponent* component, bool extendingSelection)
{
    if (Ref<FBFormContentView> view = formContentView())
        view->selectObject(componentCarrierForComponent(component), extendingSelection);
}

void FBFormContent::populateSelectedObjectToInspector()
{
    Ref<FBFormContentView> view = formContentView();
    if (!view)
        return;
    Object* inspected = view->selectedObject();
    // A selected box can have a selection on its own surface. The loop goes down to the innermost
    // one and stops at a box in which nothing is selected, which is then inspected itself.
    while (auto* box = dynamic_cast<BoxCarrierProtocol*>(inspected)) {
        FBRubberbandView* inner = box->contentView();
        Object* innerSelection = inner ? inner->selectedObject() : nullptr;
        if (!innerSelection)
            break;
        inspected = innerSelection;
    }
    if (!inspected) {
        view->selectObject(form_.get(), false);
        return;
    }
    if (CarrierFormInspector* inspector = carrierFormInspector()) {
        auto userInfo = MutableDictionary::dictionary();
        if (Object* controller = formControllerOf(*view))
            userInfo->setObjectForKey(controller, "formController");
        inspector->activateClient(inspected, userInfo.get());
    }
}

void FBFormContent::postFormDidChangeNotification()
{
    NotificationCenter::defaultCenter().postNotificationName(FBFormDidChangeNotification, form_.get());
}

// Only an Exception becomes a report and false; anything else thrown passes through. A drop uses
// the answer to undo itself.
bool FBFormContent::layOutReportingFailure()
{
    try {
        updateForDesign();
        return true;
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
        return false;
    }
}

// The layout or an observer may let go of the content, so it holds itself until the end. The
// notification goes out even when the layout failed.
void FBFormContent::layOutAfterDesignChange()
{
    Ref<FBFormContent> keep(this);
    layOutReportingFailure();
    postFormDidChangeNotification();
}

void FBFormContent::componentDidChange(Notification* notification) { layOutAfterDesignChange(); }

// Goes along at the origin's height, then straight up or down to the target: from (10, 20) to (70,
// 50) it bends at (70, 20). Each call makes a new path, so connectToTarget can append the target's
// frame to it.
Ref<BezierPath> FBFormContent::pathFromOrigin(Point origin, Point current, View* clipView)
{
    Ref<BezierPath> path = BezierPath::bezierPath();
    path->moveToPoint(origin);
    path->lineToPoint(makePoint(current.x, origin.y));
    path->lineToPoint(current);
    path->setLineWidth(2.0);
    return path;
}
