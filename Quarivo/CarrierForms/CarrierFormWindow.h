#pragma once

// What the design surface asks of the window of a carrier form and of the window's form
// controller. The carrier form window and its controller adopt these; a window that adopts neither
// keeps no current surface and has no controller, and its surfaces still select and move carriers.

#include "Platform/Core/Values/String.h"

class FBFormContentView;
class FBRubberbandView;
class OVModel;
class Object;
class View;

// Adopted by the window of a carrier form next to FormDesignModeWindow, which answers the mode.
class CarrierFormWindowProtocol {
public:
    virtual ~CarrierFormWindowProtocol() = default;

    // The surface the window's editing commands (rows, columns, grouping, copy and paste) go to.
    virtual FBRubberbandView* currentRubberbandView() const { return nullptr; }
    virtual void setCurrentRubberbandView(FBRubberbandView* view) {}
    // The form controller of the window (its delegate); nil without one.
    virtual Object* formController() const { return nullptr; }
};

// Adopted by the form controller of a carrier form window: what the design layout and the drops
// ask of it.
class CarrierFormControllerProtocol {
public:
    virtual ~CarrierFormControllerProtocol() = default;

    // Whether the design layout shows a carrier for the form's editing context, and one for a files
    // owner even when the form has none.
    virtual bool hasEditingContext() const { return false; }
    virtual bool hasFilesOwner() const { return false; }
    // A controller that names the entity of its form's anchor display group answers YES and the name.
    virtual bool answersEntityName() const { return false; }
    virtual Ref<String> entityName() const { return nullptr; }
    // The session the form belongs to; its controller carriers are given it.
    virtual Object* sessionController() const { return nullptr; }
    // The model whose entities may be dropped onto the form as display groups.
    virtual OVModel* fbmodel() const { return nullptr; }
    // The controller of a sub-form embedded in another form answers YES and the surface of the form
    // that embeds it.
    virtual bool isSubFormController() const { return false; }
    virtual FBFormContentView* parentFormContentView() const { return nullptr; }
};

// The window of the view as a carrier form window; nil for another window or none.
CarrierFormWindowProtocol* carrierFormWindowOf(const View& view);
// The form controller of the view's carrier form window, and the same as the protocol (nil when the
// controller does not adopt it).
Object* formControllerOf(const View& view);
CarrierFormControllerProtocol* carrierFormControllerOf(const View& view);
