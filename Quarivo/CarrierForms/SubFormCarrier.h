#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/CarrierForms/CarrierIcon.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/FormViews/FormDesignMode.h"

class FBFormController;
class FBSubFormController;
class Image;

// The carrier of a sub-form: an icon with the sub-form's title (typed in place). A double click on
// the icon in design mode, or its "open" action in data mode, opens the sub-form in a window of
// its own (one per carrier, shown again when asked again): the form the session holds under the
// sub-form's identifier, else the form embedded in it. An identifier the session does not know
// opens an empty window after the message "No access to form with identifier %@". The parent
// form's power, fetch, save and shutdown reach the opened sub-form through the carrier.
//
// Ownership: the sub-form's controller, from its first opening until its shutdown; the form
// content that holds the carrier is a back link.
class SubFormCarrier : public ComponentCarrier,
                       public SubFormCarrierProtocol,
                       public FormComponentCarrier,
                       public ControlTextEditingDelegate,
                       public UISubFormConnectionOwnerProtocol,
                       public UIActionConnectionTargetProtocol {
    OBJECT_CLASS(SubFormCarrier)
public:
    SubFormCarrier();
    ~SubFormCarrier() override;

    // Keeps the description; the frame is the icon's size plus 40 by 20 points.
    void initWithSubForm(UISubForm& subForm);
    // The image resource "SubForm".
    static Image* subFormImage();

    UISubForm* subForm() const override;
    void setFormContent(FBFormContent* content) override;
    FBFormContent* formContent() const { return formContent_.get(); }
    // The surface of the form that holds the carrier.
    FBFormContentView* parentFormContentView() const;
    // The parent form's controller, and the sub-form's (nil until first opened).
    FBFormController* formController() const;
    Object* subFormController() const override;
    FBSubFormController* openedController() const { return subFormController_.get(); }
    FBFormContentView* subFormContentView() const;
    // The owner controller object of the sub-form's content.
    Object* filesOwner() const;

    // Makes the sub-form's controller once and gives it its form.
    void createFormController();
    // Opens the sub-form's window (powered up unless the session designs).
    void showSubForm();
    void releaseFormController();

    void powerupWithEditingContext(OVEditingContext* editingContext) override;
    void powerdown() override;
    void powerdownForDesignMode() override;
    void shutdown() override;
    void fetch() override;
    void modelDidSave() override;

    // "open" to an action aspect: the carrier runs showSubForm.
    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;
    Ref<Object> receiverForConnection(UIConnection* connection) override;
    Ref<String> selectorForConnection(UIConnection* connection) override;

    // The icon and the title ("Untitled" without one), renamed by typing.
    void updateForDesign() override;
    void controlTextDidChange(Notification* notification) override { icon_.noteTitleTyped(); }
    void controlTextDidEndEditing(Notification* notification) override;

private:
    bool opensSubForm(UIConnection* connection) const;

    CarrierIcon icon_;
    Ref<FBSubFormController> subFormController_;
    WeakRef<FBFormContent> formContent_;
};

Ref<ComponentCarrier> makeSubFormCarrier(UISubForm& subForm);
