#pragma once

#include "Desivo/Connections/UIConnection.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"

#include <vector>

class Cell;
class ComponentCarrier;
class ControlCarrier;
class FBAssociation;
class FBFormContent;
class FBTableViewAssociation;
class OVDisplayGroup;

// The run-time meaning of the connections of one kind that one component owns in a powered-up
// carrier form: made by the owner carrier's power-up from the connections (in the owner's order),
// fired once and again whenever a target carrier it depends on changes state, shut down at the
// owner's power-down. Each kind either binds a view of the owner to the display group of a target
// display group carrier (an application-kit association), pushes a value or an enabled state from
// the target carrier into the owner at every fire, or hands something over once.
//
// Ownership: the association holds the owner and target carriers and connections it works from,
// and the binding it made, which it breaks exactly once at shutdown (the display groups' observer
// registry holds a binding until then).
class UIAssociation : public Object, public CarrierAssociation {
    OBJECT_CLASS(UIAssociation)
public:
    UIAssociation();
    ~UIAssociation() override;

    // A new association of the class for the connections; nil when the class makes none of them.
    template <class Association>
    static Ref<Object> create(const UIConnection::Connections& connections, FBFormContent* content)
    {
        auto association = make<Association>();
        return association->initWithConnections(connections, content) ? association : nullptr;
    }

    // Takes what the association needs of the connections and makes its binding; NO when it makes
    // no association of them. The base keeps nothing.
    virtual bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) { return true; }
    void fire() override {}
    void shutdown() override {}
    void handleControlCarrierStateDidChange(Notification* notification) override { fire(); }

    // The carriers of a connection's owner and target in the content.
    static ComponentCarrier* ownerCarrier(const UIConnection* connection, const FBFormContent* content);
    static ControlCarrier* targetCarrier(const UIConnection* connection, const FBFormContent* content);
    // The running group of a display group carrier (the anchor's included); nil for another carrier.
    static OVDisplayGroup* displayGroupOfCarrier(ControlCarrier* carrier);
    static UIConnection* firstWithAspect(const UIConnection::Connections& connections, std::string_view aspect);
};

// An association that makes one application-kit binding on a view of its owner carrier and, at
// shutdown, ends the editing in the owner's window and breaks that binding.
class UIBindingAssociation : public UIAssociation {
    OBJECT_CLASS(UIBindingAssociation)
public:
    UIBindingAssociation();
    ~UIBindingAssociation() override;

    void shutdown() override;
    ComponentCarrier* owner() const { return owner_.get(); }
    FBAssociation* binding() const { return binding_.get(); }

protected:
    void setOwner(ComponentCarrier* owner);
    // Keeps the binding, establishes it and, unless told not to, shows the current values.
    void establish(Ref<FBAssociation> binding, bool refresh = true);
    // Makes the owner window's first responder nil, so that a pending edit is taken.
    void endEditing() const;
    // After the binding was broken; nothing in the base.
    virtual void didBreakBinding() {}

private:
    Ref<ComponentCarrier> owner_;
    Ref<FBAssociation> binding_;
};

// Kind 0: the owner's control gets its carrier as target, which performs the actions when the
// person acts.
class UIActionAssociation : public UIAssociation {
    OBJECT_CLASS(UIActionAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
    void shutdown() override;

private:
    Ref<ComponentCarrier> owner_;
};

// Kind 1: a value bound on the owner's field for a key of a display group carrier's group, else
// pushed from the target carrier at every fire ("@" outlets, other carriers).
class UIValueAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UIValueAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
    void fire() override;
    bool isControlAssociation() const { return binding() != nullptr; }

private:
    Ref<UIConnection> connection_;
    Ref<ControlCarrier> target_;
};

// Kind 2: the owner's enabled state pushed from the target carrier at every fire.
class UIEnabledAssociation : public UIAssociation {
    OBJECT_CLASS(UIEnabledAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
    void fire() override;

private:
    Ref<UIConnection> connection_;
    Ref<ComponentCarrier> owner_;
    Ref<ControlCarrier> target_;
};

// Kind 3: the table's columns bound to the rows' keys, with switch and combo-box cells where the
// element says.
class UITableViewAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UITableViewAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
    const std::vector<Ref<Cell>>& displayObjects() const { return displayObjects_; }

private:
    void didBreakBinding() override;

    Ref<UIConnection> connection_;
    Ref<ControlCarrier> target_;
    std::vector<Ref<Cell>> displayObjects_;
};

// Kind 4: the outline shows the tree below the group's selected object.
class UIOutlineViewAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UIOutlineViewAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;

private:
    void didBreakBinding() override;

    Ref<UIConnection> connection_;
    Ref<ControlCarrier> target_;
};

// Kind 5: the owner's view takes the target's controller object as drag-and-drop handler.
class UIDragHandlerAssociation : public UIAssociation {
    OBJECT_CLASS(UIDragHandlerAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
    void shutdown() override;

private:
    Ref<UIConnection> connection_;
    Ref<ComponentCarrier> owner_;
    Ref<ControlCarrier> target_;
};

// Kind 6: the container view shows the group's objects as items; none without a connection.
class UIContainerViewAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UIContainerViewAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;

private:
    void didBreakBinding() override;
};

// Kinds 7, 15 and 16: read by the display group carriers when they build or share their groups;
// nothing at run time.
class UIMasterDetailAssociation : public UIAssociation {
    OBJECT_CLASS(UIMasterDetailAssociation)
};

class UISubFormAssociation : public UIAssociation {
    OBJECT_CLASS(UISubFormAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;

private:
    Ref<ComponentCarrier> owner_;
};

class UITabViewAssociation : public UIAssociation {
    OBJECT_CLASS(UITabViewAssociation)
};

// Kinds 8 and 17: the pop-up button and the combo box list one group's objects and choose for
// another; bound when any aspect's target is a display group carrier.
class UIPopUpAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UIPopUpAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
    bool isPopUpAssociation() const { return binding() != nullptr; }
};

class UIComboAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UIComboAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
    bool isComboAssociation() const { return binding() != nullptr; }
};

// Kinds 9 to 12: the owner's view bound to one key of a display group carrier's group.
class UISwitchAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UISwitchAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
};

class UIRadioAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UIRadioAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
};

class UITextViewAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UITextViewAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
};

class UIImageAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UIImageAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
};

// Kind 13: the owner's controller object gets the target carriers in the outlets its class
// registered (key setters named by the aspects); other names are ignored.
class UIOutletAssociation : public UIAssociation {
    OBJECT_CLASS(UIOutletAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
};

// Kind 14: the owner's field filters the group of the last connection's target by the match keys.
class UIPickTextAssociation : public UIBindingAssociation {
    OBJECT_CLASS(UIPickTextAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
};

// Kind 18: records whether the upload goes to a key of a display group carrier's group.
class UIUploadAssociation : public UIAssociation {
    OBJECT_CLASS(UIUploadAssociation)
public:
    bool initWithConnections(const UIConnection::Connections& connections, FBFormContent* content) override;
    void shutdown() override;
    bool isControlAssociation() const { return isControlAssociation_; }

private:
    Ref<UIConnection> connection_;
    Ref<ComponentCarrier> owner_;
    Ref<ControlCarrier> target_;
    bool isControlAssociation_ = false;
};

// Registers the association of every connection kind with the carrier registry, and the carrier
// makers of display groups, the anchor, controllers and files owners and the editing context.
// Quarivo::initialize_Quarivo runs it.
void registerCarrierFormClasses();
