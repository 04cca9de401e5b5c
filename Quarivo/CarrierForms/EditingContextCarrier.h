#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Quarivo/CarrierForms/CarrierIcon.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/ControlCarrier.h"
#include "Quarivo/FormViews/FormDesignMode.h"

#include <vector>

class Image;

// The carrier of the form's editing context, which connections name through the placeholder
// control of identifier -1: its actions save and refetch, its values and enabled states tell
// whether the context has changes, the date, constant truth values and the user's rights. In data
// mode every change, save or invalidation of the context is re-posted as
// ControlCarrierDidChangeStateNotification, so the associations bound to it follow.
//
// Ownership: the placeholder (as its control) and the context while powered up.
class EditingContextCarrier : public ControlCarrier,
                              public EditingContextCarrierProtocol,
                              public FormComponentCarrier,
                              public UIActionConnectionTargetProtocol,
                              public UIValueConnectionTargetProtocol,
                              public UIEnabledConnectionTargetProtocol {
    OBJECT_CLASS(EditingContextCarrier)
public:
    // The placeholder and a frame of the icon's size plus 20 points both ways.
    EditingContextCarrier();
    ~EditingContextCarrier() override;

    // The image resource "EditingContext".
    static Image* editingContextImage();
    // "save", "refetch".
    static const Array& actionOutlets();
    // "hasChanges", "hasNoChanges", "calendarDate", "true", "false", "isUpdateEnabled",
    // "isInsertEnabled", "isDeleteEnabled".
    static const Array& singleValueOutlets();

    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;

    void powerupWithEditingContext(OVEditingContext* editingContext) override;
    void powerdown() override;
    void powerdownForDesignMode() override { powerdown(); }
    OVEditingContext* editingContext() const override { return editingContext_.get(); }
    void handleNotification(Notification* notification) { notifyObservers(); }

    Ref<Object> receiverForConnection(UIConnection* connection) override;
    Ref<String> selectorForConnection(UIConnection* connection) override;
    // By the outlet's place among the single-value outlets; nil and NO for any other outlet, and for
    // those that ask the context while there is none.
    Ref<Object> valueForConnection(UIConnection* connection) override;
    bool enabledForConnection(UIConnection* connection) override;

    void updateForDesign() override;
    CarrierIcon& icon() { return icon_; }

private:
    CarrierIcon icon_;
    Ref<OVEditingContext> editingContext_;
    std::vector<ObserverToken> observations_;
};
