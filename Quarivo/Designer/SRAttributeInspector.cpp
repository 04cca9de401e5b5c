/*
 * Shows one attribute of a class model in a form and writes edits straight back to it. Activation
 * loads the form, keeps the attribute and the model editor, and fills the controls according to
 * the attribute's category. After that the switches, the role pop-up and the info text each have
 * their own handler, which changes the attribute and then marks the model edited. Without an
 * attribute the handlers do nothing, and without a model editor the marking is skipped.
 */
#include "Quarivo/Designer/SRAttributeInspector.h"

#include "Objekto/ClassModel/OBAttribute.h"
#include "Objekto/ClassModel/OBClass.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/Designer/ElementInspectorControls.h"

DEFINE_CLASS(SRAttributeInspector, SRComponentInspector,
    c.adopts<TextViewDelegate>();
    OUTLET_SETTER(SRAttributeInspector, RoleSwitch, roleSwitch);
    OUTLET_SETTER(SRAttributeInspector, PopUp, popUp);
    OUTLET_SETTER(SRAttributeInspector, AllowsNullSwitch, allowsNullSwitch);
    OUTLET_SETTER(SRAttributeInspector, ValidateToManyBackSwitch, validateToManyBackSwitch);
    OUTLET_SETTER(SRAttributeInspector, WidthField, widthField);
    OUTLET_SETTER(SRAttributeInspector, FaultsField, faultsField);
    OUTLET_SETTER(SRAttributeInspector, InfoView, infoView);
    c.method("extractValues", &SRAttributeInspector::extractValues);
    c.method("popUpClicked", &SRAttributeInspector::popUpClicked););
DEFINE_CLASS(OBAttributeInspector, SRAttributeInspector, );

SRAttributeInspector::SRAttributeInspector() = default;
SRAttributeInspector::~SRAttributeInspector() = default;

Ref<String> SRAttributeInspector::smibName() const { return "OBAttributeInspector"_s; }

// Making this object the text view's delegate is what brings typing in the info text to
// textDidChange().
void SRAttributeInspector::inspectorFormLoaded()
{
    if (TextView* info = infoView())
        info->setDelegate(this);
}

// The base call is made for its effect, loading the form and building the tab view; its result is
// dropped. The answer is the view of the first tab, so the tab bar is left out, or null when there
// are no tabs.
View* SRAttributeInspector::inspectorView()
{
    SRComponentInspector::inspectorView();
    TabView* tabs = tabView();
    TabViewItem* attributes = tabs && tabs->numberOfTabViewItems() > 0 ? tabs->tabViewItemAtIndex(0) : nullptr;
    return attributes ? attributes->view() : nullptr;
}

Object* SRAttributeInspector::client() const { return attribute_.get(); }

// The attribute is kept, so client() goes on answering it after the model editor is released.
void SRAttributeInspector::deactivate()
{
    modelController_ = nullptr;
    SRComponentInspector::deactivate();
}

void SRAttributeInspector::activateClientUserInfo(Object* client, Dictionary* userInfo)
{
    // The form has to be loaded before the outlets are read below, since they are null until then.
    inspectorView();
    attribute_ = as<OBAttribute>(client);
    Object* controller = userInfo ? userInfo->objectForKey(*"modelController"_s) : nullptr;
    // The interface does not derive from Object, so the editor is held as a plain Object and cast
    // across at each use. An object that does not implement the interface is treated as no editor
    // at all.
    modelController_ = dynamic_cast<SRAttributeInspectorModelController*>(controller) ? controller : nullptr;
    OBAttribute* attribute = attribute_.get();
    // Switched off first and enabled again further down for plain attributes, so it stays disabled
    // for relations and when there is no attribute.
    if (Button* allowsNull = allowsNullSwitch())
        allowsNull->setEnabled(false);
    if (!attribute)
        return;
    if (TextView* info = infoView())
        info->setString(attribute->info() ? *attribute->info() : *String::string());
    if (TextField* width = widthField()) {
        width->setEnabled(attribute->allowsWidth());
        // A width of 0 shows as an empty field, as does an attribute that allows no width; a width
        // of 40 shows as "40".
        width->setStringValue(attribute->allowsWidth() && attribute->width() ? *String::format("%u", attribute->width()) : *String::string());
    }
    const int category = attribute->category();
    // True for relations other than a plain reference, many-to-many included.
    const bool faults = category != OBAttribute::Attribute && category != OBAttribute::Reference;
    if (TextField* field = faultsField()) {
        field->setEnabled(faults);
        field->setObjectValue(faults ? attribute->numberOfFaultsToFire().get() : nullptr);
    }
    if (category == OBAttribute::Attribute) {
        if (Button* allowsNull = allowsNullSwitch()) {
            allowsNull->setEnabled(true);
            showFlag(allowsNull, attribute->allowsNull());
        }
    } else if (category == OBAttribute::ManyToMany) {
        showRoleClasses();
    } else if (category != OBAttribute::Reference) {
        showFlag(validateToManyBackSwitch(), attribute->validateToManyBack());
    }
}

// Needs a non-null attribute_, which activateClientUserInfo() has checked. Fills the pop-up with
// the model's classes in name order and selects the attribute's present role.
void SRAttributeInspector::showRoleClasses()
{
    OBAttribute& attribute = *attribute_;
    PopUpButton* classes = popUp();
    for (Control* control : std::initializer_list<Control*> {roleSwitch(), classes})
        if (control)
            control->setEnabled(attribute.allowsRole());
    if (!classes)
        return;
    classes->removeAllItems();
    auto* controller = dynamic_cast<SRAttributeInspectorModelController*>(modelController_.get());
    OBModel* model = controller ? &controller->obmodel() : nullptr;
    if (!model)
        return;
    auto byName = MutableDictionary::dictionary();
    // Every class at any level: roles are classes of their own, which sub-classes alone leave out.
    model->collectAllClasses(*byName);
    // NotFound stands for no role and clears the selection below. With classes A, B and C and role
    // B, the loop leaves index 1, so the switch goes on and B is selected.
    size_t roleIndex = NotFound;
    Ref<Array> names = byName->sortedKeys();
    for (const Ref<Object>& name : *names) {
        auto* roleClass = as<OBClass>(byName->objectForKey(*name));
        classes->addItemWithTitle(*as<String>(name.get()));
        // The item carries the class itself, so popUpClicked() needs no second lookup by title.
        classes->itemAtIndex(classes->numberOfItems() - 1)->setRepresentedObject(roleClass);
        if (roleClass && roleClass == attribute.role().get())
            roleIndex = classes->numberOfItems() - 1;
    }
    showFlag(roleSwitch(), roleIndex != NotFound);
    classes->selectItemAtIndex(roleIndex);
}

void SRAttributeInspector::markModelEdited()
{
    if (auto* controller = dynamic_cast<SRAttributeInspectorModelController*>(modelController_.get()))
        controller->setModelEdited(true);
}

void SRAttributeInspector::extractValues()
{
    Ref<OBAttribute> attribute = attribute_;
    if (!attribute)
        return;
    // Turning the role switch on just opens the pop-up, as no class is known yet; popUpClicked()
    // stores the one picked. Turning it off clears both the selection and the stored role.
    if (flagShown(roleSwitch())) {
        if (PopUpButton* classes = popUp())
            classes->setEnabled(true);
    } else {
        if (PopUpButton* classes = popUp())
            classes->selectItemAtIndex(NotFound);
        attribute->setRole(nullptr);
        markModelEdited();
    }
    attribute->setAllowsNull(flagShown(allowsNullSwitch()));
    markModelEdited();
    attribute->setValidateToManyBack(flagShown(validateToManyBackSwitch()));
    markModelEdited();
}

void SRAttributeInspector::popUpClicked()
{
    MenuItem* item = popUp() ? popUp()->selectedItem() : nullptr;
    if (!attribute_ || !item)
        return;
    attribute_->setRole(as<OBClass>(item->representedObject()));
    // Picking a class implies having a role, so the switch is brought in line with the attribute.
    showFlag(roleSwitch(), true);
    markModelEdited();
}

void SRAttributeInspector::textDidChange(Notification*)
{
    if (!attribute_ || !infoView())
        return;
    attribute_->setInfo(infoView()->string().get());
    markModelEdited();
}
