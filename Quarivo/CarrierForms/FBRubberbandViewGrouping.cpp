// Grouping the selected element carriers into a new box, and dissolving a box. Both only in design
// mode; the elements keep their place on the screen.

#include "Quarivo/CarrierForms/FBRubberbandView.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"

#include <algorithm>

namespace {

// Puts the new box in place of the grouped elements in the box that held them, where the first of
// them stood, so that the enclosing box lists each element once.
void replaceGroupedElements(UIBoxElement& enclosing, const std::vector<Ref<UIElement>>& grouped, UIElement& box)
{
    // The new list is complete before the old one is taken out. With A, B, C, D in the enclosing
    // box and B and D grouped, it becomes A, box, C.
    std::vector<Ref<UIElement>> elements;
    bool placed = false;
    for (const Ref<UIElement>& element : enclosing.elements()) {
        if (std::find(grouped.begin(), grouped.end(), element) == grouped.end()) {
            elements.push_back(element);
        } else if (!placed) {
            elements.emplace_back(&box);
            placed = true;
        }
    }
    // None of the grouped elements was listed in the enclosing box, so the new box goes to the
    // end.
    if (!placed)
        elements.emplace_back(&box);
    enclosing.removeElements(enclosing.elements());
    enclosing.addElements(elements);
}

} // namespace

Rect boxRectAroundElements(const Rect& united, int32_t boxType)
{
    // 18 points above for the title and 7 on the other sides, hence 14 more in width and 18 + 7 =
    // 25 in height. Elements united at (100, 100) of size 200 by 50 get a box at (93, 82) of size
    // 214 by 75.
    if (boxType == UIBoxElement::titledBox)
        return makeRect(united.origin.x - 7, united.origin.y - 18, united.size.width + 14, united.size.height + 25);
    return makeRect(united.origin.x - 2, united.origin.y - 2, united.size.width + 4, united.size.height + 4);
}

// The V commands take the selection from top to bottom, the H commands from left to right; this
// order becomes the order of the elements in the new box. Grid and titled box count as V.
void FBRubberbandView::groupInVBox(Object* sender) { groupInVWithBoxType(UIBoxElement::column); }
void FBRubberbandView::groupInHBox(Object* sender) { groupInHWithBoxType(UIBoxElement::row); }
void FBRubberbandView::groupInVSplit(Object* sender) { groupInVWithBoxType(UIBoxElement::verticalSplit); }
void FBRubberbandView::groupInHSplit(Object* sender) { groupInHWithBoxType(UIBoxElement::horizontalSplit); }
void FBRubberbandView::groupInGrid(Object* sender) { groupInVWithBoxType(UIBoxElement::grid); }
void FBRubberbandView::groupInTBox(Object* sender) { groupInVWithBoxType(UIBoxElement::titledBox); }

void FBRubberbandView::groupInVWithBoxType(int32_t boxType) { groupSorted(selectedObjectsVerticallySorted(), boxType); }

void FBRubberbandView::groupInHWithBoxType(int32_t boxType) { groupSorted(selectedObjectsHorizontallySorted(), boxType); }

void FBRubberbandView::groupSorted(const std::vector<Ref<Object>>& sorted, int32_t boxType)
{
    Ref<FBFormContent> content(formContent());
    // One member that is no element carrier, such as the form, is enough to refuse the whole
    // command.
    const bool onlyElements
        = !sorted.empty() && std::all_of(sorted.begin(), sorted.end(), [](const Ref<Object>& member) { return as<ElementCarrier>(member.get()) != nullptr; });
    if (!inDesignMode() || !onlyElements || !content) {
        Application::beep();
        return;
    }
    // Carriers and elements are held here in sorted order, since the selection that also owns the
    // carriers is emptied next.
    std::vector<Ref<ElementCarrier>> carriers;
    std::vector<Ref<UIElement>> elements;
    for (const Ref<Object>& member : sorted) {
        carriers.emplace_back(as<ElementCarrier>(member.get()));
        elements.emplace_back(carriers.back()->element());
    }
    deselectAllObjects();
    // Starts from the zero rectangle, which unionRect ignores as empty; otherwise the union would
    // reach to the surface's origin.
    Rect united {};
    for (const Ref<ElementCarrier>& carrier : carriers)
        united = unionRect(united, carrier->frame());

    UIForm* form = content->form();
    auto box = make<UIBoxElement>();
    box->setBoxType(boxType);
    form->addControl(box.get());
    UIBoxElement* enclosing = lookupFoundation();
    box->setFoundation(enclosing);
    box->setAnchorRect(boxRectAroundElements(united, boxType));
    // Without an enclosing box the elements lie on the form's own surface, and there is no list to
    // put in order.
    if (enclosing)
        replaceGroupedElements(*enclosing, elements, *box);
    ElementCarrier* boxCarrier = nullptr;
    try {
        boxCarrier = content->elementCarrierForElement(box.get());
        boxCarrier->updateForDesign();
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
        content->removeControl(box.get());
        form->removeControl(box.get());
        if (enclosing)
            enclosing->addElements(elements);
        content->layOutReportingFailure();
        return;
    }
    auto* boxRole = dynamic_cast<BoxCarrierProtocol*>(boxCarrier);
    if (Ref<FBRubberbandView> inner = boxRole ? boxRole->contentView() : nullptr) {
        for (const Ref<ElementCarrier>& carrier : carriers) {
            Ref<View> tracking(carrier->trackingView());
            UIElement* element = carrier->element();
            // The origin is converted before addSubview, while the view's superview is still the
            // old surface; afterwards the same numbers would be read in the inner surface's
            // coordinates and the element would jump.
            const Point origin = inner->convertPointFromView(element->anchorOrigin(), tracking->superview());
            inner->addSubview(*tracking);
            element->setAnchorOrigin(origin);
        }
    }
    // Added only now that the box has its carrier, so the failure path above need not take them
    // out of the box again.
    box->addElements(elements);
    // After grouping into a titled box the selection stays empty, as it was cleared above.
    if (boxType != UIBoxElement::titledBox)
        selectObject(boxCarrier, false);
    content->layOutAfterDesignChange();
}

void FBRubberbandView::ungroup(Object* sender)
{
    Ref<FBFormContent> content(formContent());
    if (!inDesignMode() || !content)
        return;
    UIForm* form = content->form();
    Ref<ElementCarrier> group(selectedElementCarrier());
    // If the element carrier selected last is no box, or none is selected, the form's master box
    // is dissolved instead, if there is one.
    if (!group || !dynamic_cast<BoxCarrierProtocol*>(group.get())) {
        UIBoxElement* masterBox = form->masterBox();
        try {
            group = masterBox ? content->elementCarrierForElement(masterBox) : nullptr;
        } catch (const Exception& exception) {
            SRErrorManager::reportException(exception);
            return;
        }
    }
    Ref<UIBoxElement> box(group ? as<UIBoxElement>(group->element()) : nullptr);
    // The surface on which the box itself lies; its elements move out onto it.
    Ref<FBRubberbandView> surface(group ? group->rubberbandView() : nullptr);
    if (!box || !surface) {
        Application::beep();
        return;
    }
    ComponentCarrier* enclosingCarrier = componentCarrier(*surface);
    // A copy of the list, because the box is emptied below while the elements are still needed for
    // the enclosing box.
    const std::vector<Ref<UIElement>> elements = box->elements();
    try {
        for (const Ref<UIElement>& element : elements) {
            Ref<View> tracking(content->elementCarrierForElement(element.get())->trackingView());
            // As in grouping, converted before the view changes its superview.
            const Point origin = surface->convertPointFromView(element->anchorOrigin(), tracking->superview());
            surface->addSubview(*tracking);
            element->setAnchorOrigin(origin);
        }
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
        return;
    }
    box->removeElements(box->elements());
    form->removeControl(box.get());
    content->removeControl(box.get());
    // The selection must not keep a carrier whose box is gone. The local Ref still holds the
    // carrier, so its tracking view can be removed next.
    std::erase_if(selectedObjects_, [&group](const Ref<Object>& member) { return member.get() == group.get(); });
    group->trackingView()->removeFromSuperview();
    // If the box lay inside another box, that one takes over the elements. On the form's own
    // surface there is no holder, the cast of null gives null, and the elements stay without an
    // enclosing box.
    if (dynamic_cast<BoxCarrierProtocol*>(enclosingCarrier))
        if (auto* enclosing = as<UIBoxElement>(enclosingCarrier->component()))
            enclosing->addElements(elements);
    content->layOutAfterDesignChange();
}
