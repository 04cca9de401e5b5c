// The design layout: the non-visual carriers (editing context, files owner, anchor display group,
// display groups, controllers, sub-forms) in rows along the bottom edge of the flipped content
// view, left to right; the element carriers where their anchor rectangles put them.

#include "Quarivo/CarrierForms/FBFormContent.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Controllers/UIController.h"
#include "Desivo/Controllers/UIFilesOwner.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVEntity.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"

#include <algorithm>

// The pen of the carrier rows and the views not placed yet.
struct FBFormContent::DesignRows {
    FBFormContentView& view;
    std::vector<Ref<View>> stale;
    double rowLine;
    double widthLimit;
    double pen = 0;

    explicit DesignRows(FBFormContentView& surface)
        : view(surface), stale(surface.subviews()), rowLine(surface.bounds().size.height), widthLimit(surface.bounds().size.width)
    {
    }

    void keep(View* placed)
    {
        std::erase_if(stale, [placed](const Ref<View>& view) { return view.get() == placed; });
    }

    // Puts the carrier itself at the pen on the row line; a selected carrier's frame goes where it
    // keeps the carrier there.
    void place(ControlCarrier& carrier)
    {
        if (!carrier.superview())
            view.addSubview(carrier);
        carrier.updateForDesign();
        View* tracking = carrier.trackingView();
        const double margin = tracking == &carrier ? 0 : (tracking->frame().size.height - carrier.frame().size.height) / 2;
        tracking->setFrameOrigin(makePoint(pen - margin, rowLine - carrier.frame().size.height - margin));
        pen += carrier.controlRect().size.width + 10;
        keep(tracking);
    }

    // After a display group, controller or sub-form: a new row when the next would pass the width.
    void wrapAfter(ControlCarrier& carrier)
    {
        const Rect rect = carrier.controlRect();
        if (pen + rect.size.width > widthLimit) {
            rowLine -= rect.size.height + 10;
            pen = 0;
        }
    }
};

void FBFormContent::updateForDesign()
{
    if (poweredUp_) {
        SRLog("updateForDesign should not be called when powered up");
        return;
    }
    Ref<FBFormContentView> view = formContentView();
    if (!view || !form_)
        return;
    Ref<FBFormContent> keep(this);
    DesignRows rows(*view);
    view->removeRubberPath();
    CarrierFormControllerProtocol* controller = carrierFormControllerOf(*view);
    if (controller && controller->hasEditingContext()) {
        if (!editingContextCarrier_)
            editingContextCarrier_ = createEditingContextCarrier();
        if (Ref<ControlCarrier> carrier = editingContextCarrier_) {
            if (!carrier->superview())
                view->addSubview(*carrier);
            carrier->updateForDesign();
            carrier->setFrameOrigin(makePoint(0, rows.rowLine - carrier->frame().size.height));
            rows.pen = carrier->frame().size.width + 10;
            rows.keep(carrier.get());
        }
    }
    layOutAnchorAndFilesOwner(rows);
    for (UIDisplayGroup* displayGroup : form_->displayGroups())
        if (Ref<ComponentCarrier> carrier = displayGroupCarrierForDisplayGroup(displayGroup)) {
            rows.place(*carrier);
            rows.wrapAfter(*carrier);
        }
    for (UIController* part : form_->controllers())
        if (Ref<ComponentCarrier> carrier = controllerCarrierForController(part)) {
            if (auto* controllerCarrier = dynamic_cast<ControllerCarrierProtocol*>(carrier.get()))
                controllerCarrier->setSessionController(controller ? controller->sessionController() : nullptr);
            rows.place(*carrier);
            rows.wrapAfter(*carrier);
        }
    for (UISubForm* subForm : form_->subForms())
        if (Ref<ComponentCarrier> carrier = subFormCarrierForSubForm(subForm)) {
            rows.place(*carrier);
            rows.wrapAfter(*carrier);
        }
    for (UIElement* element : form_->elements()) {
        Ref<ElementCarrier> carrier(elementCarrierForElement(element));
        carrier->updateForDesign();
        rows.keep(carrier->trackingView());
    }
    forgetCarriersOfRemovedParts();
    for (const Ref<View>& stale : rows.stale)
        stale->removeFromSuperview();
    view->setNeedsDisplay(true);
}

void FBFormContent::layOutAnchorAndFilesOwner(DesignRows& rows)
{
    bool removedAnchor = false;
    bool ownForm = false;
    UIDisplayGroup* group = designAnchorDisplayGroup(rows.view, removedAnchor, ownForm);
    if (anchorDisplayGroupCarrier_ && group != anchorDisplayGroup_.get())
        removedAnchor = removeAnchorCarrier() || removedAnchor;
    if (ownForm && !removedAnchor) {
        CarrierFormControllerProtocol* controller = carrierFormControllerOf(rows.view);
        const bool filesOwnerWanted = form_->filesOwner() || (controller && controller->hasFilesOwner());
        if (filesOwnerWanted && !filesOwnerCarrier_) {
            UIFilesOwner* owner = form_->filesOwnerCreateIfNotExists(true);
            filesOwnerCarrier_ = createControllerCarrier(*owner);
            filesOwnerObservation_ = observeComponent(owner);
        }
        if (filesOwnerWanted && filesOwnerCarrier_)
            rows.place(*filesOwnerCarrier_);
    }
    if (group && !anchorDisplayGroupCarrier_) {
        anchorDisplayGroupCarrier_ = createAnchorDisplayGroupCarrier(*group);
        if (anchorDisplayGroupCarrier_) {
            anchorDisplayGroup_ = group;
            anchorObservation_ = observeComponent(group);
            rows.view.addSubview(*anchorDisplayGroupCarrier_);
        }
    }
    if (anchorDisplayGroupCarrier_)
        rows.place(*anchorDisplayGroupCarrier_);
}

// The anchor display group of the form where it lives: a tab page and a sub-form take the entity of
// the group their parent's anchor connection names, a form whose controller names an entity takes
// that one, any other form its own anchor group (these two are forms of their own, which may show a
// files owner). An anchor carrier is removed where no group results, where the group was made just
// now, and where the page or sub-form has no such connection.
UIDisplayGroup* FBFormContent::designAnchorDisplayGroup(FBFormContentView& view, bool& removedAnchor, bool& ownForm)
{
    ComponentCarrier* owningCarrier = componentCarrier(view);
    CarrierFormControllerProtocol* controller = carrierFormControllerOf(view);
    if (auto* tabView = dynamic_cast<TabViewCarrierProtocol*>(owningCarrier)) {
        Ref<String> page = tabView->pageIdentifierForFormContentView(view);
        UITabViewElement* element = tabView->tabViewElement();
        UIConnection* connection = page && element ? UIConnection::lastWithAspect(element->connections(), page->utf8()) : nullptr;
        if (as<UITabViewConnection>(connection))
            return anchorGroupForConnection(connection, owningCarrier->formContentView(), removedAnchor);
    } else if (controller && controller->isSubFormController()) {
        FBFormContentView* parent = controller->parentFormContentView();
        FBFormContent* parentContent = parent ? parent->formContent() : nullptr;
        auto* subFormCarrier = dynamic_cast<SubFormCarrierProtocol*>(
            parentContent ? parentContent->subFormCarrierForSubFormController(formControllerOf(view)) : nullptr);
        UISubForm* subForm = subFormCarrier ? subFormCarrier->subForm() : nullptr;
        UIConnection* connection = subForm ? UIConnection::lastWithAspect(subForm->connections(), "anchor") : nullptr;
        if (as<UISubFormConnection>(connection))
            return anchorGroupForConnection(connection, parent, removedAnchor);
    } else {
        ownForm = true;
        if (!controller || !controller->answersEntityName())
            return form_->anchorDisplayGroup();
        bool created = false;
        Ref<String> entityName = controller->entityName();
        UIDisplayGroup* group = form_->anchorDisplayGroupForEntityNamed(entityName.get(), &created);
        if (!group || created)
            removedAnchor = removeAnchorCarrier();
        return group;
    }
    removedAnchor = removeAnchorCarrier();
    return form_->anchorDisplayGroup();
}

// The anchor group of the entity of the display group that the parent's anchor connection aims at.
UIDisplayGroup* FBFormContent::anchorGroupForConnection(UIConnection* connection, FBFormContentView* holderView, bool& removedAnchor)
{
    FBFormContent* holder = holderView ? holderView->formContent() : nullptr;
    auto* target = dynamic_cast<DisplayGroupCarrierProtocol*>(holder ? holder->controlCarrierForControl(connection->target()) : nullptr);
    OVEntity* entity = target ? target->entity() : nullptr;
    bool created = false;
    UIDisplayGroup* group = form_->anchorDisplayGroupForEntityNamed(entity ? entity->name().get() : nullptr, &created);
    if (!group || created)
        removedAnchor = removeAnchorCarrier();
    return group;
}

bool FBFormContent::removeAnchorCarrier()
{
    Ref<ComponentCarrier> carrier = std::move(anchorDisplayGroupCarrier_);
    anchorDisplayGroup_ = nullptr;
    anchorObservation_.reset();
    if (!carrier)
        return false;
    carrier->trackingView()->removeFromSuperview();
    return true;
}

// A form that took a new property list (a paste) holds new parts: the carriers of the parts it no
// longer holds go, and with them the observation of those parts.
void FBFormContent::forgetCarriersOfRemovedParts()
{
    auto forget = [](auto& table, const auto& parts) {
        std::erase_if(table, [&parts](const auto& entry) {
            if (std::find(parts.begin(), parts.end(), entry.part.get()) != parts.end())
                return false;
            entry.carrier->trackingView()->removeFromSuperview();
            return true;
        });
    };
    forget(elementCarriers_, form_->elements());
    forget(displayGroupCarriers_, form_->displayGroups());
    forget(controllerCarriers_, form_->controllers());
    forget(subFormCarriers_, form_->subForms());
}
