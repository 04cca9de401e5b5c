// Data mode: powering the carriers up in two phases and down again, the initial fetch and the
// key-view loop of the element carriers.

#include "Quarivo/CarrierForms/FBFormContent.h"

#include "Desivo/Components/UIElement.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/CarrierOrderings.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"

namespace {

// Answers null for a null carrier as well as for one that does not implement
// DisplayGroupCarrierProtocol, since dynamic_cast passes null through; callers can hand in an
// unset anchor carrier.
OVDisplayGroup* displayGroupOf(ControlCarrier* carrier)
{
    auto* displayGroupCarrier = dynamic_cast<DisplayGroupCarrierProtocol*>(carrier);
    return displayGroupCarrier ? displayGroupCarrier->displayGroup() : nullptr;
}

// A template because the sub-form and tab view lists hold different carrier types; a carrier that
// is no nested-form carrier is skipped.
template <class Carriers>
void fetchNestedForms(const Carriers& carriers)
{
    for (const auto& carrier : carriers)
        if (auto* nested = dynamic_cast<NestedFormCarrierProtocol*>(carrier.get()))
            nested->fetch();
}

} // namespace

void FBFormContent::powerupWithEditingContext(OVEditingContext* editingContext)
{
    // The view owns this content, so the reference keeps it alive should a carrier's call release
    // the view.
    Ref<FBFormContent> keep(this);
    Ref<FBFormContentView> view = formContentView();
    if (view)
        view->selectObject(nullptr);
    for (const Ref<ControlCarrier>& carrier : powerFirstCarriers())
        carrier->powerupWithEditingContext(editingContext);
    for (const Ref<ControlCarrier>& carrier : powerSecondCarriers())
        carrier->powerup();
    // Nothing changes between the two calls: the pair tells the observers of the anchor group to
    // take its state afresh, and comes after the second phase, when the associations exist.
    if (OVDisplayGroup* anchorGroup = displayGroupOf(anchorDisplayGroupCarrier_.get())) {
        OVObserverCenter::notifyObserversObjectWillChange(anchorGroup);
        OVObserverCenter::notifyObserversObjectDidChange(anchorGroup);
    }
    for (const Ref<ComponentCarrier>& carrier : subFormCarriers())
        carrier->powerupWithEditingContext(editingContext);
    for (const Ref<ElementCarrier>& carrier : tabViewCarriers())
        carrier->powerupWithEditingContext(editingContext);
    // A carrier taken out here that belongs to the design rows gets its superview back in
    // DesignRows::place at the next design layout.
    for (const Ref<ControlCarrier>& carrier : invisibleCarriers())
        carrier->removeFromSuperview();
    // Waking comes last, when the nested sub-forms and tab pages are powered too.
    for (const Ref<ControlCarrier>& carrier : powerSecondCarriers())
        carrier->awakeFromSleep();
    // Set only at the end, so isPoweredUp still answers false to carriers asking during power-up.
    poweredUp_ = true;
    if (view)
        view->setNeedsDisplay(true);
}

void FBFormContent::powerdownForDesignMode()
{
    Ref<FBFormContent> keep(this);
    // Cleared before the layout below, because updateForDesign only logs and returns while the
    // flag is set.
    poweredUp_ = false;
    for (const Ref<ControlCarrier>& carrier : powerDownCarriers())
        carrier->powerdownForDesignMode();
    // Back in design mode at a person's switch: a part without carrier is reported, not raised.
    layOutReportingFailure();
}

void FBFormContent::powerdown()
{
    Ref<FBFormContent> keep(this);
    poweredUp_ = false;
    for (const Ref<ControlCarrier>& carrier : powerDownCarriers())
        carrier->powerdown();
}

void FBFormContent::fetch()
{
    for (const auto& entry : displayGroupCarriers_)
        if (entry.part->fetchOnLoad())
            if (Ref<OVDisplayGroup> displayGroup = displayGroupOf(entry.carrier.get()))
                displayGroup->fetch();
    // Nested forms fetch after this content's own groups, sub-forms before tab pages.
    fetchNestedForms(subFormCarriers());
    fetchNestedForms(tabViewCarriers());
}

void FBFormContent::updateAfterRefetch()
{
    for (const Ref<ControlCarrier>& carrier : powerSecondCarriers())
        carrier->updateAfterRefetch();
}

void FBFormContent::windowDidBecomeKey()
{
    for (const Ref<ControlCarrier>& carrier : powerFirstCarriers())
        carrier->windowDidBecomeKey();
}

void FBFormContent::pageDidBecomeKey()
{
    for (const auto& entry : controllerCarriers_)
        if (auto* controller = dynamic_cast<ControllerCarrierProtocol*>(entry.carrier.get()))
            controller->pageDidBecomeKey();
}

void FBFormContent::pageDidResignKey()
{
    for (const auto& entry : controllerCarriers_)
        if (auto* controller = dynamic_cast<ControllerCarrierProtocol*>(entry.carrier.get()))
            controller->pageDidResignKey();
}

void FBFormContent::postSelectionDidChangeNotification()
{
    if (OVDisplayGroup* anchorGroup = displayGroupOf(anchorDisplayGroupCarrier_.get()))
        anchorGroup->postSelectionDidChangeNotification();
}

void FBFormContent::updateForData()
{
    // Only carriers of key view elements enter the loop; a carrier without an element goes with
    // the others, which are updated but not linked.
    std::vector<Ref<ElementCarrier>> keyViewCarriers;
    std::vector<Ref<ElementCarrier>> others;
    for (const Ref<ElementCarrier>& carrier : elementCarriers())
        (carrier->element() && carrier->element()->isKeyViewElement() ? keyViewCarriers : others).push_back(carrier);
    sortByOrdering(keyViewCarriers, [](const Ref<ElementCarrier>& mine, const Ref<ElementCarrier>& other) { return mine->compare(*other); });
    View* firstKeyView = nullptr;
    View* lastKeyView = nullptr;
    bool linked = false;
    for (const Ref<ElementCarrier>& carrier : keyViewCarriers) {
        if (!carrier->updateForData())
            continue;
        // The flag, not firstKeyView, marks the first linked carrier, as that carrier may answer a
        // null first key view.
        if (!linked)
            firstKeyView = carrier->firstKeyView();
        else if (lastKeyView)
            lastKeyView->setNextKeyView(carrier->firstKeyView());
        lastKeyView = carrier->lastKeyView();
        linked = true;
    }
    // Closes the loop. With sorted carriers A, B, C where B's updateForData answers false, A's
    // last view leads to C's first and C's last back to A's first; a single carrier leads back to
    // itself. Without a first key view the loop ends at the content view.
    if (lastKeyView)
        lastKeyView->setNextKeyView(firstKeyView ? firstKeyView : formContentView());
    for (const Ref<ElementCarrier>& carrier : others)
        carrier->updateForData();
}
