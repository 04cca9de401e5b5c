// Drops of the palette's parts and of the model's entities onto a form content view or a box content
// view. A drop from another program carries the same types, so a part is made only from what the
// table allows, and an entity only when the form's model has one of that name.

#include "Quarivo/CarrierForms/FBFormContentView.h"

#include "Desivo/Controllers/UIController.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UIBoxElement.h"
#include "Desivo/Elements/UIBrowserElement.h"
#include "Desivo/Elements/UIButtonElement.h"
#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIListElements.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Desivo/Elements/UIUploadElement.h"
#include "Desivo/Elements/UIValueElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/CarrierForms/CarrierFormInspector.h"
#include "Quarivo/CarrierForms/CarrierFormPboardTypes.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"

namespace {

using namespace CarrierFormPboardType;

// What a drop of one type makes; nil refuses the drop.
using PartMaker = Ref<UIComponent> (*)(Pasteboard& pasteboard, OVModel* model);

// One kind of drop. showsInspector is looked at only after the part has been laid out without
// failure.
struct DropRow {
    const char* type;
    PartMaker makePart;
    bool showsInspector;
};

template <class Part>
Ref<UIComponent> plainPart(Pasteboard&, OVModel*)
{
    return make<Part>();
}

// The entity row builds its group itself, since it sets the entity's name as the title and leaves
// the delayed flag at its default.
Ref<UIComponent> untitledDisplayGroup(bool delayed)
{
    auto group = make<UIDisplayGroup>();
    group->setTitle(String::withUTF8("Untitled").get());
    group->setFetchOnLoad(true);
    group->setAutoSelect(true);
    group->setDelayed(delayed);
    return group;
}

// The palette's rows, then the entity list's; the first type the pasteboard holds decides.
const DropRow dropRows[] = {
    {ValueElement,
        [](Pasteboard&, OVModel*) -> Ref<UIComponent> {
            auto element = make<UIValueElement>();
            element->setLabel(String::withUTF8("Untitled").get());
            element->setEditable(true);
            return element;
        },
        true},
    {TableViewElement,
        [](Pasteboard&, OVModel*) -> Ref<UIComponent> {
            auto element = make<UITableViewElement>();
            element->setSortOrderingsModifiable(true);
            return element;
        },
        true},
    {OutlineViewElement, plainPart<UIBrowserElement>, true},
    {ContainerElement, plainPart<UIContainerViewElement>, true},
    {ButtonElement,
        [](Pasteboard&, OVModel*) -> Ref<UIComponent> {
            auto element = make<UIButtonElement>();
            element->setTitle(String::withUTF8("Button").get());
            return element;
        },
        true},
    {PopUpElement, plainPart<UIPopUpElement>, true},
    {SwitchElement, plainPart<UISwitchElement>, true},
    {RadioElement, plainPart<UIRadioElement>, true},
    {TextViewElement, plainPart<UITextViewElement>, true},
    {ImageElement,
        [](Pasteboard&, OVModel*) -> Ref<UIComponent> {
            auto element = make<UIImageElement>();
            element->setFrameStyle(2);
            return element;
        },
        true},
    {WebViewElement, plainPart<UIWebViewElement>, true},
    {MapViewElement, plainPart<UIMapViewElement>, true},
    {Controller,
        [](Pasteboard&, OVModel*) -> Ref<UIComponent> {
            auto controller = make<UIController>();
            controller->setTitle(String::withUTF8("Controller").get());
            return controller;
        },
        true},
    {SubForm,
        [](Pasteboard&, OVModel*) -> Ref<UIComponent> {
            auto subForm = make<UISubForm>();
            subForm->setTitle(String::withUTF8("Untitled").get());
            return subForm;
        },
        true},
    {DisplayGroup, [](Pasteboard&, OVModel*) { return untitledDisplayGroup(true); }, true},
    {DraggedEntity,
        [](Pasteboard& pasteboard, OVModel* model) -> Ref<UIComponent> {
            // The pasteboard carries only a name. Without a controller there is no model, so an
            // entity drop is refused while the other rows, which ignore the model, still work.
            Ref<String> entityName = pasteboard.stringForType(*String::withUTF8(DraggedEntity));
            if (!entityName || !model || !model->entityNamed(*entityName))
                return nullptr;
            auto group = make<UIDisplayGroup>();
            group->setTitle(entityName.get());
            group->setEntityName(entityName.get());
            group->setFetchOnLoad(true);
            group->setAutoSelect(true);
            return group;
        },
        false},
    {InfoElement,
        [](Pasteboard&, OVModel*) -> Ref<UIComponent> {
            auto element = make<UIInfoElement>();
            element->setText(String::withUTF8("Message Text").get());
            return element;
        },
        true},
    {TabViewElement, plainPart<UITabViewElement>, true},
    {ComboElement, plainPart<UIComboElement>, true},
    {SliderElement, plainPart<UISliderElement>, false},
    {UploadElement, plainPart<UIUploadElement>, true},
    {BoxElement, plainPart<UIBoxElement>, true},
    {SpaceElement, plainPart<UISpaceElement>, true},
};

// Walks the table, not the pasteboard, so the row order settles ties: a pasteboard holding both
// the slider and the value type makes a value field. Nil when no row's type is present.
const DropRow* rowForPasteboard(Pasteboard& pasteboard)
{
    Ref<Array> types = pasteboard.types();
    for (const DropRow& row : dropRows)
        if (types->containsObject(String::withUTF8(row.type).get()))
            return &row;
    return nullptr;
}

// The dragged image's rectangle in the flipped view: the drop's anchor rectangle.
Rect droppedImageRect(const View& view, DraggingInfo& info)
{
    const Point corner = view.convertPointFromView(info.draggedImageLocation(), nullptr);
    const Size size = info.draggedImageSize();
    // The location is the image's lower left corner, which has the larger y in a flipped view, so
    // the height is subtracted to find the top. A converted corner at (30, 120) with an 80 × 22
    // image gives the rectangle (30, 98, 80, 22).
    return makeRect(corner.x, corner.y - size.height, size.width, size.height);
}

// Both views answer this mask whatever is being dragged; addElementFromPasteboard decides whether
// the drop yields a part.
constexpr unsigned acceptedDropOperations = DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;

} // namespace

// Makes the part, joins it to the form and to the box if there is one, lays out, and takes it all
// back when the layout fails. The anchor rectangle must be in the coordinates of the surface
// dropped on.
bool FBFormContentView::addElementFromPasteboard(Pasteboard& pasteboard, const Rect& anchorRect, UIBoxElement* foundation)
{
    Ref<FBFormContent> content = formContent_;
    UIForm* form = content ? content->form() : nullptr;
    const DropRow* row = form ? rowForPasteboard(pasteboard) : nullptr;
    CarrierFormControllerProtocol* controller = carrierFormControllerOf(*this);
    Ref<UIComponent> part = row ? row->makePart(pasteboard, controller ? controller->fbmodel() : nullptr) : nullptr;
    if (!part)
        return false;
    auto* element = as<UIElement>(part.get());
    // Done before the layout, because elementCarrierForElement reads the foundation to choose the
    // surface for a new carrier. A part that is no element joins the form alone, even when dropped
    // on a box.
    if (element && foundation)
        foundation->addElement(element);
    form->addControl(part.get());
    const Selector selectComponent("selectComponent:");
    // A delay of 0 puts the selection off to a later turn of the run loop. The part has no carrier
    // yet, and selectComponent could find none before the layout below.
    performSelector(*content, selectComponent, part.get(), 0);
    if (element)
        element->setAnchorRect(anchorRect);
    if (!content->layOutReportingFailure()) {
        // The queued selection has to go too; otherwise it would run for a part that the form no
        // longer has.
        cancelPreviousPerformRequestsWithTarget(*content, selectComponent, part.get());
        if (element && foundation)
            foundation->removeElement(element);
        content->removeControl(part.get());
        // The content's removeControl goes on to the form only if it found a carrier for the part.
        // This call covers a layout that failed before the carrier was made.
        form->removeControl(part.get());
        // Lays out once more without the part; the drop has failed either way, so the result is
        // not used.
        content->layOutReportingFailure();
        return false;
    }
    content->postFormDidChangeNotification();
    // Slider and entity drops leave the inspector as it is.
    if (CarrierFormInspector* inspector = row->showsInspector ? carrierFormInspector() : nullptr)
        inspector->show();
    return true;
}

unsigned FBFormContentView::draggingEntered(DraggingInfo* info) { return acceptedDropOperations; }

bool FBFormContentView::performDragOperation(DraggingInfo* info)
{
    return addElementFromPasteboard(*info->draggingPasteboard(), droppedImageRect(*this, *info), nullptr);
}

unsigned FBBoxContentView::draggingEntered(DraggingInfo* info) { return acceptedDropOperations; }

bool FBBoxContentView::performDragOperation(DraggingInfo* info)
{
    // The form content view named by the box's carrier does the work; without one the drop is
    // refused.
    ComponentCarrier* box = componentCarrier(*this);
    Ref<FBFormContentView> contentView(box ? box->formContentView() : nullptr);
    if (!contentView)
        return false;
    // The rectangle is converted to this view and not to the form's, because an element's anchor
    // is kept in the coordinates of the surface its carrier lies on.
    return contentView->addElementFromPasteboard(*info->draggingPasteboard(), droppedImageRect(*this, *info), as<UIBoxElement>(box->component()));
}
