#include "Quarivo/FormWindows/FBPrivilegesDrawerController.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"

namespace {

constexpr int allPrivileges = 511;
constexpr int ownerReadBit = 64;

// Owner, group, others; each read, update, delete. Owner read is 64, others delete 4.
int privilegeBit(int switchIndex)
{
    int party = switchIndex / 3;
    int kind = switchIndex % 3;
    return 1 << ((2 - party) * 3 + kind);
}

template <int Index>
void setSwitchOutlet(FBPrivilegesDrawerController& self, Object* button)
{
    self.setPrivilegeSwitch(Index, button);
}

Ref<String> textOrEmpty(Object* value)
{
    auto* text = as<String>(nilForNull(value));
    return text ? Ref<String>(text) : String::string();
}

} // namespace

DEFINE_CLASS(FBPrivilegesDrawerController, Object,
    c.keySetter("setOwnerField:", &FBPrivilegesDrawerController::setOwnerField);
    c.keySetter("setGroupField:", &FBPrivilegesDrawerController::setGroupField);
    c.keySetter("setClassField:", &FBPrivilegesDrawerController::setClassField);
    c.keySetter("setOwnerReadSwitch:", &setSwitchOutlet<0>);
    c.keySetter("setOwnerUpdateSwitch:", &setSwitchOutlet<1>);
    c.keySetter("setOwnerDeleteSwitch:", &setSwitchOutlet<2>);
    c.keySetter("setGroupReadSwitch:", &setSwitchOutlet<3>);
    c.keySetter("setGroupUpdateSwitch:", &setSwitchOutlet<4>);
    c.keySetter("setGroupDeleteSwitch:", &setSwitchOutlet<5>);
    c.keySetter("setOtherReadSwitch:", &setSwitchOutlet<6>);
    c.keySetter("setOtherUpdateSwitch:", &setSwitchOutlet<7>);
    c.keySetter("setOtherDeleteSwitch:", &setSwitchOutlet<8>);
    c.method("grabProperties", &FBPrivilegesDrawerController::grabProperties);
    c.method("displayProperties", &FBPrivilegesDrawerController::displayProperties);
    c.method("objectDidChange:", &FBPrivilegesDrawerController::objectDidChange););

FBPrivilegesDrawerController::FBPrivilegesDrawerController() = default;

FBPrivilegesDrawerController::~FBPrivilegesDrawerController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (drawer_)
        drawer_->close(nullptr);
    if (carrier_)
        carrier_->shutdown();
}

Ref<FBPrivilegesDrawerController> FBPrivilegesDrawerController::initWithDisplayGroup(OVDisplayGroup& displayGroup)
{
    assertMainThread();
    auto controller = make<FBPrivilegesDrawerController>();
    controller->displayGroup_ = &displayGroup;
    displayGroup.setObserveObjects(true);
    controller->carrier_ = loadSmibNamed(*"EnterpriseObjectPermissions"_s, controller.get());
    TextField* field = controller->ownerField();
    Window* formWindow = field ? field->window() : nullptr;
    Ref<View> content = formWindow ? formWindow->contentView() : nullptr;
    if (!controller->carrier_ || !content)
        return nullptr;
    formWindow->setContentView(make<View>(content->frame()).get());
    controller->drawer_ = make<Drawer>(content->frame().size, MaxXEdge);
    controller->drawer_->setContentView(content.get());
    NotificationCenter::defaultCenter().addObserver(controller.get(), Selector("objectDidChange:"), &OVObjectDidChangeNotification, &displayGroup);
    return controller;
}

Button* FBPrivilegesDrawerController::privilegeSwitch(int index) const { return switches_[index].get(); }
TextField* FBPrivilegesDrawerController::ownerField() const { return ownerField_.get(); }
TextField* FBPrivilegesDrawerController::groupField() const { return groupField_.get(); }
TextField* FBPrivilegesDrawerController::classField() const { return classField_.get(); }

void FBPrivilegesDrawerController::setPrivilegeSwitch(int index, Object* button) { switches_[index] = as<Button>(button); }
void FBPrivilegesDrawerController::setOwnerField(Object* field) { ownerField_ = as<TextField>(field); }
void FBPrivilegesDrawerController::setGroupField(Object* field) { groupField_ = as<TextField>(field); }
void FBPrivilegesDrawerController::setClassField(Object* field) { classField_ = as<TextField>(field); }

void FBPrivilegesDrawerController::displayProperties()
{
    auto* object = displayGroup_ ? as<OVObject>(displayGroup_->selectedObject()) : nullptr;
    auto* stored = object ? as<Number>(nilForNull(object->valueForKey("privileges"_key).get())) : nullptr;
    int privileges = stored ? stored->intValue() : allPrivileges;
    auto valueAt = [object](const char* path) -> Ref<Object> { return object ? nilForNull(object->valueForKeyPath(*String::withUTF8(path))) : nullptr; };
    if (TextField* field = ownerField())
        field->setStringValue(*textOrEmpty(valueAt("owner.username").get()));
    if (TextField* field = groupField())
        field->setStringValue(*textOrEmpty(valueAt("group.name").get()));
    if (TextField* field = classField())
        field->setStringValue(*textOrEmpty(valueAt("class.name").get()));
    for (int index = 0; index < numberOfSwitches; ++index)
        if (Button* button = privilegeSwitch(index))
            button->setState((privileges & privilegeBit(index)) ? 1 : 0);
}

void FBPrivilegesDrawerController::grabProperties()
{
    int privileges = ownerReadBit;
    for (int index = 1; index < numberOfSwitches; ++index)
        if (Button* button = privilegeSwitch(index); button && button->state() > 0)
            privileges |= privilegeBit(index);
    if (auto* object = displayGroup_ ? as<OVObject>(displayGroup_->selectedObject()) : nullptr)
        object->takeValueForKey(Number::numberWithInt(privileges).get(), &"privileges"_key);
    displayProperties();
}

void FBPrivilegesDrawerController::objectDidChange(Notification*) { displayProperties(); }

void FBPrivilegesDrawerController::shutdown()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (drawer_)
        drawer_->close(nullptr);
}
