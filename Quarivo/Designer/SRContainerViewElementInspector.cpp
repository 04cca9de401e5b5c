/*
 * Shows a container view element in the inspector's controls and writes the user's changes back to
 * the element. Activation fills the controls from the element; after that the check boxes, the
 * column fields and the key buttons each store their own part and announce the change. The seven
 * flags are driven by one table of member pointers, used for reading and for writing, and the
 * three keys share setItemKey(), which differs only in the accessors, the field and the attribute
 * test it is given. The element holds the values, and the inspector looks it up again for each
 * action.
 */
#include "Quarivo/Designer/SRContainerViewElementInspector.h"

#include "Desivo/Elements/UIContainerViewElement.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Quarivo/CarrierForms/ContainerViewElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/Designer/ElementInspectorControls.h"
#include "Quarivo/Designer/GetKeyController.h"

DEFINE_CLASS(SRContainerViewElementInspector, SRTableColumnsInspector,
    OUTLET_SETTER(SRContainerViewElementInspector, DraggingEnabledSwitch, draggingEnabledSwitch);
    OUTLET_SETTER(SRContainerViewElementInspector, AllowsMultipleSelectionSwitch, allowsMultipleSelectionSwitch);
    OUTLET_SETTER(SRContainerViewElementInspector, AllowsEmptySelectionSwitch, allowsEmptySelectionSwitch);
    OUTLET_SETTER(SRContainerViewElementInspector, AllowsDeletionSwitch, allowsDeletionSwitch);
    OUTLET_SETTER(SRContainerViewElementInspector, ConfirmDeletionSwitch, confirmDeletionSwitch);
    OUTLET_SETTER(SRContainerViewElementInspector, HexpandButton, hexpandButton);
    OUTLET_SETTER(SRContainerViewElementInspector, VexpandButton, vexpandButton);
    OUTLET_SETTER(SRContainerViewElementInspector, ImageRadioMatrix, imageRadioMatrix);
    OUTLET_SETTER(SRContainerViewElementInspector, ImageView, imageView);
    OUTLET_SETTER(SRContainerViewElementInspector, ImageKeyField, imageKeyField);
    OUTLET_SETTER(SRContainerViewElementInspector, ImageSetKeyButton, imageSetKeyButton);
    OUTLET_SETTER(SRContainerViewElementInspector, BlobKeyField, blobKeyField);
    OUTLET_SETTER(SRContainerViewElementInspector, NameKeyField, nameKeyField);
    c.method("attributesSwitchClicked", &SRContainerViewElementInspector::attributesSwitchClicked);
    c.method("imageSetKey", &SRContainerViewElementInspector::imageSetKey);
    c.method("blobSetKey", &SRContainerViewElementInspector::blobSetKey);
    c.method("nameSetKey", &SRContainerViewElementInspector::nameSetKey);
    c.method("updateEnabling", &SRContainerViewElementInspector::updateEnabling);
    c.method("updateFormatField", &SRContainerViewElementInspector::updateFormatField);
    c.method("extractValues", &SRContainerViewElementInspector::extractValues););

namespace {

// Ties one switch to the getter and setter of the flag it shows. Member pointers are kept instead
// of objects, so the table is constant and the button and element are looked up at the moment of
// use.
struct ContainerFlag {
    Button* (SRContainerViewElementInspector::*button)() const;
    bool (UITableViewElement::*get)() const noexcept;
    void (UITableViewElement::*set)(bool);
};

// A row serves both directions: activateClient() reads through it and attributesSwitchClicked()
// writes through it. The accessors belong to UITableViewElement, which the container element
// derives from, so they work on both pointer types. The rows do not depend on each other's order.
constexpr ContainerFlag containerFlags[] = {
    {&SRContainerViewElementInspector::draggingEnabledSwitch, &UITableViewElement::draggingEnabled, &UITableViewElement::setDraggingEnabled},
    {&SRContainerViewElementInspector::allowsMultipleSelectionSwitch, &UITableViewElement::allowsMultipleSelection,
        &UITableViewElement::setAllowsMultipleSelection},
    {&SRContainerViewElementInspector::allowsEmptySelectionSwitch, &UITableViewElement::allowsEmptySelection, &UITableViewElement::setAllowsEmptySelection},
    {&SRContainerViewElementInspector::allowsDeletionSwitch, &UITableViewElement::allowsDeletion, &UITableViewElement::setAllowsDeletion},
    {&SRContainerViewElementInspector::confirmDeletionSwitch, &UITableViewElement::confirmDeletion, &UITableViewElement::setConfirmDeletion},
    {&SRContainerViewElementInspector::hexpandButton, &UITableViewElement::horizontallyExpandable, &UITableViewElement::setHorizontallyExpandable},
    {&SRContainerViewElementInspector::vexpandButton, &UITableViewElement::verticallyExpandable, &UITableViewElement::setVerticallyExpandable},
};

// A null attribute passes, so a key path that leads to no attribute of the entity can still be
// stored as an image key. An attribute that is found must name the class "NSImage"; one without a
// class name is refused.
bool attributeHoldsImage(const OVAttribute* attribute)
{
    return !attribute || (attribute->valueClassName() && attribute->valueClassName()->isEqualToASCII("NSImage"));
}

// Unlike the image test this refuses a null attribute, so without an entity, or with a path it
// does not resolve, no data key is stored.
bool attributeHoldsData(const OVAttribute* attribute)
{
    return attribute && attribute->valueClassName() && attribute->valueClassName()->isEqualToASCII("NSData");
}

// Takes any choice, and exists so that nameSetKey() can pass a test of the same signature.
bool anyKey(const OVAttribute*) { return true; }

} // namespace

Ref<String> SRContainerViewElementInspector::smibName() const { return "ContainerViewElementInspector"_s; }

ContainerViewElementCarrier* SRContainerViewElementInspector::containerViewElementCarrier() const
{
    return as<ContainerViewElementCarrier>(componentCarrier());
}

void SRContainerViewElementInspector::activateClient(Object* client)
{
    // The base class handles the client first; component() and the column controls are read only
    // afterwards.
    SRTableColumnsInspector::activateClient(client);
    auto* element = as<UIContainerViewElement>(component());
    if (!element)
        return;
    if (TableView* table = columnTableView())
        table->reloadData();
    // Without image data the view is set to null, otherwise the picture of the element shown
    // before would remain.
    if (ImageView* image = imageView())
        image->setImage(element->imageData() ? Image::imageWithData(*element->imageData()).get() : nullptr);
    showText(imageKeyField(), element->imageKey());
    showText(blobKeyField(), element->blobKey());
    showText(nameKeyField(), element->nameKey());
    // Tag 1 marks the cell for images taken from each object, tag 0 the cell for the fixed image.
    if (Matrix* matrix = imageRadioMatrix())
        matrix->selectCellWithTag(element->usesCustomImage() ? 1 : 0);
    updateEnabling();
    updateFormatField();
    for (const ContainerFlag& flag : containerFlags)
        showFlag((this->*flag.button)(), (element->*flag.get)());
}

void SRContainerViewElementInspector::attributesSwitchClicked()
{
    Ref<UITableViewElement> element = tableElement();
    if (!element)
        return;
    // The action does not say which box was clicked, so all seven flags are stored from what the
    // boxes show. The six that were not clicked just get their displayed value again. This relies
    // on activateClient() having filled the boxes from the same element.
    for (const ContainerFlag& flag : containerFlags)
        ((*element).*flag.set)(flagShown((this->*flag.button)()));
    postComponentDidChange();
}

void SRContainerViewElementInspector::controlTextDidChange(Notification*)
{
    // A negative index means that no column is selected, so there is nothing the typed text could
    // belong to.
    if (selectedColumn() < 0)
        return;
    storeColumnFields();
    postComponentDidChange();
}

void SRContainerViewElementInspector::updateEnabling()
{
    TableView* table = columnTableView();
    // Follows the number of rows and not the selection: with three columns and none selected the
    // button is still enabled.
    if (Button* remove = columnRemoveButton())
        remove->setEnabled(table && table->numberOfRows() > 0);
    auto* element = as<UIContainerViewElement>(component());
    // Without an element this is false, which turns the key controls off and the image view on.
    // The two sides are always opposite, so only one source of the image can be edited at a time.
    const bool custom = element && element->usesCustomImage();
    for (Control* control : std::initializer_list<Control*> {imageSetKeyButton(), imageKeyField()})
        if (control)
            control->setEnabled(custom);
    if (ImageView* image = imageView())
        image->setEnabled(!custom);
}

void SRContainerViewElementInspector::updateFormatField()
{
    TextField* format = columnFormatField();
    UITableViewElement* element = tableElement();
    const long column = selectedColumn();
    if (!format)
        return;
    // The sign is tested before the cast, because -1 as size_t would become a huge index. The
    // result is null without an element, without a selection, or when the column has no format,
    // and each of these disables the field.
    String* shown = element && column >= 0 ? element->formatForColumnAtIndex(static_cast<size_t>(column)) : nullptr;
    format->setEnabled(shown != nullptr);
    showText(format, shown);
}

// Runs the key picker with the current key, tests the attribute behind the chosen key, then stores
// and shows it. For example, a key whose attribute names "NSData" is refused when picked as the
// image key, leaving element and field as they were, but is stored when picked as the data key.
void SRContainerViewElementInspector::setItemKey(String* (UIContainerViewElement::*current)() const,
    void (UIContainerViewElement::*store)(const String*), TextField* field, bool (*accepts)(const OVAttribute* attribute))
{
    // The picker's modal run may move the designer's selection: the element and carrier are held.
    Ref<UIContainerViewElement> element = as<UIContainerViewElement>(component());
    Ref<ContainerViewElementCarrier> carrier = containerViewElementCarrier();
    if (!element)
        return;
    // The entity may be null. The attribute then stays null too, so the outcome rests on `accepts`
    // alone: an image or name key is taken, a data key is not.
    Ref<OVEntity> entity = carrier ? carrier->entity() : nullptr;
    Ref<String> key = GetKeyController::controller().runForEntity(entity.get(), ((*element).*current)(), true, false, true);
    // A null key means the picker gave no choice; the old key stays and nothing is announced.
    if (!key)
        return;
    Ref<OVAttribute> attribute = entity ? entity->findAttributeNamed(*key, true) : nullptr;
    if (!accepts(attribute.get()))
        return;
    ((*element).*store)(key.get());
    showText(field, key.get());
    // Posted with the held element as its object, so the announcement names the element that was
    // changed even if component() has become another one during the modal run.
    NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, element.get());
}

void SRContainerViewElementInspector::imageSetKey()
{
    setItemKey(&UIContainerViewElement::imageKey, &UIContainerViewElement::setImageKey, imageKeyField(), attributeHoldsImage);
}

void SRContainerViewElementInspector::blobSetKey()
{
    setItemKey(&UIContainerViewElement::blobKey, &UIContainerViewElement::setBlobKey, blobKeyField(), attributeHoldsData);
}

void SRContainerViewElementInspector::nameSetKey()
{
    setItemKey(&UIContainerViewElement::nameKey, &UIContainerViewElement::setNameKey, nameKeyField(), anyKey);
}
