/*
 * Shows the owner, group, class and privileges of a display group's selected object in a drawer
 * whose views are taken from a loaded form. The factory loads the form with the new controller as
 * its owner, which fills the outlets, then moves the form window's content into the drawer and
 * only then starts observing the group. Change notifications and switch clicks both end in
 * displayProperties, which reads the object afresh, so no copy of its values is kept here.
 */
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

// Nil, the null placeholder and a value that is no string all come out as an empty string, so a
// field is cleared instead of keeping the previous object's text.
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
    PrivilegeSwitches::registerOutlets<FBPrivilegesDrawerController, &FBPrivilegesDrawerController::switches_>(c);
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
    // The form window has no outlet of its own, so it is reached through the owner field. A form
    // that loads but leaves that field unset is refused like one that does not load.
    TextField* field = controller->ownerField();
    Window* formWindow = field ? field->window() : nullptr;
    // Held by a Ref because the window is about to get another content view and may give up its
    // own hold before the drawer has this one.
    Ref<View> content = formWindow ? formWindow->contentView() : nullptr;
    if (!controller->carrier_ || !content)
        return nullptr;
    // A view sits in one window at a time, so an empty view of the same frame takes its place
    // before the drawer gets it.
    formWindow->setContentView(make<View>(content->frame()).get());
    controller->drawer_ = make<Drawer>(content->frame().size, MaxXEdge);
    controller->drawer_->setContentView(content.get());
    NotificationCenter::defaultCenter().addObserver(controller.get(), Selector("objectDidChange:"), &OVObjectDidChangeNotification, &displayGroup);
    return controller;
}

Button* FBPrivilegesDrawerController::privilegeSwitch(int index) const { return switches_.buttons[static_cast<size_t>(index)].get(); }
TextField* FBPrivilegesDrawerController::ownerField() const { return ownerField_.get(); }
TextField* FBPrivilegesDrawerController::groupField() const { return groupField_.get(); }
TextField* FBPrivilegesDrawerController::classField() const { return classField_.get(); }

void FBPrivilegesDrawerController::setOwnerField(Object* field) { ownerField_ = as<TextField>(field); }
void FBPrivilegesDrawerController::setGroupField(Object* field) { groupField_ = as<TextField>(field); }
void FBPrivilegesDrawerController::setClassField(Object* field) { classField_ = as<TextField>(field); }

void FBPrivilegesDrawerController::displayProperties()
{
    auto* object = displayGroup_ ? as<OVObject>(displayGroup_->selectedObject()) : nullptr;
    auto valueAt = [object](const char* path) -> Ref<Object> { return object ? nilForNull(object->valueForKeyPath(*String::withUTF8(path))) : nullptr; };
    if (TextField* field = ownerField())
        field->setStringValue(*textOrEmpty(valueAt("owner.username").get()));
    if (TextField* field = groupField())
        field->setStringValue(*textOrEmpty(valueAt("group.name").get()));
    if (TextField* field = classField())
        field->setStringValue(*textOrEmpty(valueAt("class.name").get()));
    switches_.show(storedPrivileges(object));
}

void FBPrivilegesDrawerController::grabProperties()
{
    // By the header's bits, owner read, update and delete plus group read are stored as 64 + 128 +
    // 256 + 8 = 456.
    if (auto* object = displayGroup_ ? as<OVObject>(displayGroup_->selectedObject()) : nullptr)
        object->takeValueForKey(Number::numberWithInt(switches_.shown()).get(), &"privileges"_key);
    // Read back from the object, so the switches follow the value it holds and not the click.
    // Without a selection nothing was stored, and they return to the state for no object.
    displayProperties();
}

void FBPrivilegesDrawerController::objectDidChange(Notification*) { displayProperties(); }

void FBPrivilegesDrawerController::shutdown()
{
    // The carrier and the drawer object stay until the destructor, which repeats these steps for a
    // controller that was not shut down.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (drawer_)
        drawer_->close(nullptr);
}
