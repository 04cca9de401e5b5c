#pragma once

// What the form content and the design surface ask of the carriers of particular kinds: boxes,
// display groups, controllers, the editing context, sub-forms and tab views. Each kind's carrier
// class adopts its protocol next to its carrier base; the content recognises the kinds by them.

#include "Platform/Core/Values/String.h"

class FBFormContent;
class FBFormContentView;
class FBRubberbandView;
class OVDisplayGroup;
class OVEditingContext;
class OVEntity;
class Object;
class UIDisplayGroup;
class UISubForm;
class UITabViewElement;

// The carrier of a box element: the surface inside it holds the carriers of the box's elements.
class BoxCarrierProtocol {
public:
    virtual ~BoxCarrierProtocol() = default;
    virtual FBRubberbandView* contentView() const { return nullptr; }
};

// The carrier of a display group, and of the form's anchor display group.
class DisplayGroupCarrierProtocol {
public:
    virtual ~DisplayGroupCarrierProtocol() = default;
    virtual UIDisplayGroup* uidisplayGroup() const { return nullptr; }
    // The run-time group; nil in design mode.
    virtual OVDisplayGroup* displayGroup() const { return nullptr; }
    // The entity the group shows; nil when it cannot be told.
    virtual OVEntity* entity() const { return nullptr; }
};

// The carrier of a controller or of the form's files owner.
class ControllerCarrierProtocol {
public:
    virtual ~ControllerCarrierProtocol() = default;
    virtual void setSessionController(Object* sessionController) {}
    // The run-time controller object; nil in design mode.
    virtual Object* controllerObject() const { return nullptr; }
    // A tab page holding the form became, or stopped being, the page shown.
    virtual void pageDidBecomeKey() {}
    virtual void pageDidResignKey() {}
};

// The carrier of the form's editing context.
class EditingContextCarrierProtocol {
public:
    virtual ~EditingContextCarrierProtocol() = default;
    virtual OVEditingContext* editingContext() const { return nullptr; }
};

// A carrier that holds forms of its own (sub-forms, the pages of tab views): the content powers,
// fetches and shuts them down through it.
class NestedFormCarrierProtocol {
public:
    virtual ~NestedFormCarrierProtocol() = default;
    virtual void fetch() {}
    virtual void shutdown() {}
};

class SubFormCarrierProtocol : public NestedFormCarrierProtocol {
public:
    virtual void setFormContent(FBFormContent* content) {}
    virtual UISubForm* subForm() const { return nullptr; }
    // The controller of the sub-form's window; nil while it has none.
    virtual Object* subFormController() const { return nullptr; }
};

class TabViewCarrierProtocol : public NestedFormCarrierProtocol {
public:
    virtual UITabViewElement* tabViewElement() const { return nullptr; }
    virtual size_t numberOfPages() const { return 0; }
    virtual FBFormContentView* formContentViewForPageAtIndex(size_t index) const { return nullptr; }
    // The identifier of the tab view item that shows the surface ("anchor1", ...); nil for none.
    virtual Ref<String> pageIdentifierForFormContentView(const FBFormContentView& view) const { return nullptr; }
};
