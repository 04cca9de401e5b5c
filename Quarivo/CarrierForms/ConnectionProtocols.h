#pragma once

#include <string_view>

// What a carrier must answer to own a connection of a kind, or to be its target: one protocol per
// role, an abstract class with default answers. A carrier class adopts a protocol by deriving from
// it next to its carrier base and registering it (`c.adopts<UIValueConnectionTargetProtocol>()`),
// so that its operations answer by name too. The kinds' validity tests ask whether a carrier
// adopts the protocol of the role; the associations call the operations.

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/Selector.h"

class ComboBox;
class FormContainerView;
class ImageView;
class Matrix;
class Object;
class OVDisplayGroup;
class OutlineView;
class PopUpButton;
class String;
class TableView;
class TextField;
class TextView;
class UIConnection;
class UIContainerViewElement;
class UIOutlineViewElement;
class UITableViewElement;
class View;

// Whether the connection's aspect asks its target for an action (a receiver and a selector).
bool isActionConnection(UIConnection* connection);
// Whether the connection's outlet is that name.
bool connectionOutletIs(UIConnection* connection, std::string_view outlet);

// A control that sends an action: its carrier becomes the control's target.
class UIActionConnectionOwnerProtocol {
public:
    virtual ~UIActionConnectionOwnerProtocol() = default;
    virtual void setAction(const Selector& action) {}
    virtual void setTarget(Object* target) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("setAction:", &UIActionConnectionOwnerProtocol::setAction);
        c.method("setTarget:", &UIActionConnectionOwnerProtocol::setTarget);
    }
};

// What receives an action aimed at the carrier and which operation it performs (by name); nil
// for none.
class UIActionConnectionTargetProtocol {
public:
    virtual ~UIActionConnectionTargetProtocol() = default;
    virtual Ref<String> selectorForConnection(UIConnection* connection) { return nullptr; }
    virtual Ref<Object> receiverForConnection(UIConnection* connection) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("selectorForConnection:", &UIActionConnectionTargetProtocol::selectorForConnection);
        c.method("receiverForConnection:", &UIActionConnectionTargetProtocol::receiverForConnection);
    }
};

// A field that shows a value: pushed by setValue, or bound on the field itself.
class UIValueConnectionOwnerProtocol {
public:
    virtual ~UIValueConnectionOwnerProtocol() = default;
    virtual void setValue(Object* value) {}
    virtual TextField* valueField() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("setValue:", &UIValueConnectionOwnerProtocol::setValue);
        c.method("valueField", &UIValueConnectionOwnerProtocol::valueField);
    }
};

class UIValueConnectionTargetProtocol {
public:
    virtual ~UIValueConnectionTargetProtocol() = default;
    virtual Ref<Object> valueForConnection(UIConnection* connection) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("valueForConnection:", &UIValueConnectionTargetProtocol::valueForConnection);
    }
};

class UIEnabledConnectionOwnerProtocol {
public:
    virtual ~UIEnabledConnectionOwnerProtocol() = default;
    virtual void setEnabled(bool enabled) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("setEnabled:", &UIEnabledConnectionOwnerProtocol::setEnabled);
    }
};

class UIEnabledConnectionTargetProtocol {
public:
    virtual ~UIEnabledConnectionTargetProtocol() = default;
    virtual bool enabledForConnection(UIConnection* connection) { return false; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("enabledForConnection:", &UIEnabledConnectionTargetProtocol::enabledForConnection);
    }
};

class UITableViewConnectionOwnerProtocol {
public:
    virtual ~UITableViewConnectionOwnerProtocol() = default;
    virtual TableView* tableView() const { return nullptr; }
    virtual UITableViewElement* tableViewElement() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("tableView", &UITableViewConnectionOwnerProtocol::tableView);
        c.method("tableViewElement", &UITableViewConnectionOwnerProtocol::tableViewElement);
    }
};

// The carrier of a running display group: tables, outlines and tab pages show its objects.
class UITableViewConnectionTargetProtocol {
public:
    virtual ~UITableViewConnectionTargetProtocol() = default;
    virtual OVDisplayGroup* displayGroup() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("displayGroup", &UITableViewConnectionTargetProtocol::displayGroup);
    }
};

class UIOutlineViewConnectionOwnerProtocol {
public:
    virtual ~UIOutlineViewConnectionOwnerProtocol() = default;
    virtual OutlineView* outlineView() const { return nullptr; }
    virtual UIOutlineViewElement* outlineViewElement() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("outlineView", &UIOutlineViewConnectionOwnerProtocol::outlineView);
        c.method("outlineViewElement", &UIOutlineViewConnectionOwnerProtocol::outlineViewElement);
    }
};

class UIOutlineViewConnectionTargetProtocol {
public:
    virtual ~UIOutlineViewConnectionTargetProtocol() = default;
    virtual OVDisplayGroup* displayGroup() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder&)
    {
        // "displayGroup" is registered by the table view target protocol, which every adopter of
        // this one adopts too.
    }
};

// A view that takes a drag-and-drop handler (a form table or container view).
class UIDragHandlerConnectionOwnerProtocol {
public:
    virtual ~UIDragHandlerConnectionOwnerProtocol() = default;
    virtual View* displayView() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("displayView", &UIDragHandlerConnectionOwnerProtocol::displayView);
    }
};

// The carrier of a running controller object, which handles drags and takes outlets.
class UIDragHandlerConnectionTargetProtocol {
public:
    virtual ~UIDragHandlerConnectionTargetProtocol() = default;
    virtual Object* controllerObject() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("controllerObject", &UIDragHandlerConnectionTargetProtocol::controllerObject);
    }
};

class UIContainerViewConnectionOwnerProtocol {
public:
    virtual ~UIContainerViewConnectionOwnerProtocol() = default;
    virtual FormContainerView* containerView() const { return nullptr; }
    virtual UIContainerViewElement* containerViewElement() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("containerView", &UIContainerViewConnectionOwnerProtocol::containerView);
        c.method("containerViewElement", &UIContainerViewConnectionOwnerProtocol::containerViewElement);
    }
};

class UIPopUpConnectionOwnerProtocol {
public:
    virtual ~UIPopUpConnectionOwnerProtocol() = default;
    virtual PopUpButton* popUpButton() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("popUpButton", &UIPopUpConnectionOwnerProtocol::popUpButton);
    }
};

class UISwitchConnectionOwnerProtocol {
public:
    virtual ~UISwitchConnectionOwnerProtocol() = default;
    virtual Matrix* switchMatrix() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("switchMatrix", &UISwitchConnectionOwnerProtocol::switchMatrix);
    }
};

class UIRadioConnectionOwnerProtocol {
public:
    virtual ~UIRadioConnectionOwnerProtocol() = default;
    virtual Matrix* radioMatrix() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("radioMatrix", &UIRadioConnectionOwnerProtocol::radioMatrix);
    }
};

class UITextViewConnectionOwnerProtocol {
public:
    virtual ~UITextViewConnectionOwnerProtocol() = default;
    virtual TextView* textView() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("textView", &UITextViewConnectionOwnerProtocol::textView);
    }
};

class UIImageConnectionOwnerProtocol {
public:
    virtual ~UIImageConnectionOwnerProtocol() = default;
    virtual ImageView* imageView() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("imageView", &UIImageConnectionOwnerProtocol::imageView);
    }
};

// A search field: its text filters a display group.
class UIPickTextConnectionOwnerProtocol {
public:
    virtual ~UIPickTextConnectionOwnerProtocol() = default;
    virtual TextField* valueField() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder&)
    {
        // "valueField" is registered by the value owner protocol, which every adopter of this one
        // adopts too.
    }
};

class UIComboConnectionOwnerProtocol {
public:
    virtual ~UIComboConnectionOwnerProtocol() = default;
    virtual ComboBox* comboBox() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("comboBox", &UIComboConnectionOwnerProtocol::comboBox);
    }
};

// A field that uploads a file's data and name.
class UIUploadConnectionOwnerProtocol {
public:
    virtual ~UIUploadConnectionOwnerProtocol() = default;
    virtual void setValue(Object* value) {}
    virtual TextField* valueField() const { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder&)
    {
        // "setValue:" and "valueField" are registered by the value owner protocol, which every
        // adopter of this one adopts too.
    }
};

// Where an uploaded value goes: the key of the selected object. "takeValue:forKey:" is the key-value
// setter of every object, so the operation answers in C++ only.
class UIUploadConnectionTargetProtocol {
public:
    virtual ~UIUploadConnectionTargetProtocol() = default;
    virtual void takeValue(Object* value, const String& key) {}

    template <class Builder>
    static void registerSelectors(Builder&)
    {
    }
};

// The roles that ask nothing of the carrier: adopting them is the whole answer.
#define QUARIVO_MARKER_CONNECTION_PROTOCOL(Name)                                                    \
    class Name {                                                                                   \
    public:                                                                                        \
        virtual ~Name() = default;                                                                 \
        template <class Builder>                                                                   \
        static void registerSelectors(Builder&)                                                    \
        {                                                                                          \
        }                                                                                          \
    }

QUARIVO_MARKER_CONNECTION_PROTOCOL(UIMasterDetailConnectionOwnerProtocol);
QUARIVO_MARKER_CONNECTION_PROTOCOL(UIMasterDetailConnectionTargetProtocol);
QUARIVO_MARKER_CONNECTION_PROTOCOL(UIOutletConnectionOwnerProtocol);
QUARIVO_MARKER_CONNECTION_PROTOCOL(UISubFormConnectionOwnerProtocol);
QUARIVO_MARKER_CONNECTION_PROTOCOL(UITabViewConnectionOwnerProtocol);
QUARIVO_MARKER_CONNECTION_PROTOCOL(UITabViewConnectionTargetProtocol);

#undef QUARIVO_MARKER_CONNECTION_PROTOCOL
