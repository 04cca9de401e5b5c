#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/CarrierForms/CarrierIcon.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/FormViews/FormDesignMode.h"

class FBSessionController;
class Image;
class UIController;

// Posted when the carrier is clicked with Shift, with the carrier as object and "className" (the
// description's class name) in the user info.
DECLARE_NOTIFICATION_NAME(ControllerCarrierDoubleClickedNotification);

// The carrier of a controller description: in design mode an icon with the title typed in place;
// in data mode the owner of a new instance of the business controller class the description names,
// which the outlet connections fill, whose methods are action targets and which handles drags. The
// class is looked up only among the business form controller classes (subclasses of
// NativeSuperController made by a factory); another name makes no instance.
//
// Ownership: the description (as its control) and the instance from power-up to power-down; the
// session controller is a back link.
class ControllerCarrier : public ComponentCarrier,
                          public ControllerCarrierProtocol,
                          public FormComponentCarrier,
                          public ControlTextEditingDelegate,
                          public UIOutletConnectionOwnerProtocol,
                          public UIActionConnectionTargetProtocol,
                          public UIDragHandlerConnectionTargetProtocol {
    OBJECT_CLASS(ControllerCarrier)
public:
    ControllerCarrier();
    ~ControllerCarrier() override;

    // Keeps the description; the frame is the icon's size plus 40 by 20 points.
    virtual void initWithController(UIController& controller);
    // The image resource "Controller".
    static Image* controllerImage();
    // The business form controller class of the name; nil for any other name.
    static const Class* controllerClassNamed(const String& name);

    UIController* controller() const;
    Object* controllerObject() const override { return controller_.get(); }
    // The description's outlet names: the aspects of outlet connections drawn from the carrier.
    Ref<Array> aspects() const;
    // The description's action names for an action mask; nil otherwise.
    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;

    void setSessionController(Object* sessionController) override;
    FBSessionController* sessionController() const;

    // Data mode: every power-up makes a new instance; a power-down shuts the associations down,
    // then lets the instance go after telling it "powerdown".
    void powerupWithEditingContext(OVEditingContext* editingContext) override;
    void powerdown() override;
    void powerdownForDesignMode() override;
    // Gives a business controller its session, then wakes it.
    void awakeFromSleep() override;
    // Passed on to the instance when it answers them.
    void updateAfterRefetch() override;
    void windowDidBecomeKey() override;
    void pageDidBecomeKey() override;
    void pageDidResignKey() override;

    // Actions aimed at the carrier go to the instance, the outlet naming the method.
    Ref<Object> receiverForConnection(UIConnection* connection) override;
    Ref<String> selectorForConnection(UIConnection* connection) override;

    void mouseDown(Event* event) override;
    void updateForDesign() override;
    void controlTextDidChange(Notification* notification) override { icon_.noteTitleTyped(); }
    void controlTextDidEndEditing(Notification* notification) override;

    CarrierIcon& icon() { return icon_; }

private:
    void releaseInstance();

    CarrierIcon icon_;
    WeakRef<Object> sessionController_;
    Ref<Object> controller_;
};

// The carrier of the form's owner: a controller carrier with the fixed title "File's Owner".
class FilesOwnerCarrier : public ControllerCarrier {
    OBJECT_CLASS(FilesOwnerCarrier)
public:
    FilesOwnerCarrier();
    ~FilesOwnerCarrier() override;

    void updateForDesign() override;
};
