#pragma once

#include "Desivo/Connections/UIConnection.h"

// The nineteen connection kinds, one class each, in the order of the kinds table.

// A control's action: "action" names the message the target receives, "argument" (one argument)
// or "argument1" … "argumentN" the values of its arguments.
class UIActionConnection : public UIConnection {
    OBJECT_CLASS(UIActionConnection)
public:
    // The number of ":" in the outlet of the list's first "action" connection (0 without one).
    static int numberOfArgumentsForConnections(const Connections& connections);
    static Ref<Array> argumentAspectsForConnections(const Connections& connections);

    Ref<Array> aspectsForConnections(const Connections& connections) const override;
    // The list's action connections whose "argument…" aspect the action no longer takes.
    Connections invalidConnections(const Connections& connections) const override;
    Ref<String> markup() const override;

protected:
    int kindIndex() const override { return 0; }
};

// A table view's display group and, after it, the aspects that supply the items of the combo box
// columns of the owning table view.
class UITableViewConnection : public UIConnection {
    OBJECT_CLASS(UITableViewConnection)
public:
    Ref<Array> aspectsForConnections(const Connections& connections) const override;

protected:
    int kindIndex() const override { return 3; }
};

// The display groups of a tab view's pages: "anchor1" … "anchorN" for its N pages.
class UITabViewConnection : public UIConnection {
    OBJECT_CLASS(UITabViewConnection)
public:
    Ref<Array> aspectsForConnections(const Connections& connections) const override;

protected:
    int kindIndex() const override { return 16; }
};

// Kinds that add nothing to the base but their kind and, for some, their own connector markup.
#define DESIVO_CONNECTION_KIND(ClassName, Kind, ...)                                                 \
    class ClassName : public UIConnection {                                                        \
        OBJECT_CLASS(ClassName)                                                                    \
    public:                                                                                        \
        __VA_ARGS__                                                                                \
    protected:                                                                                     \
        int kindIndex() const override { return Kind; }                                            \
    }

DESIVO_CONNECTION_KIND(UIValueConnection, 1, Ref<String> markup() const override;);
DESIVO_CONNECTION_KIND(UIEnabledConnection, 2, Ref<String> markup() const override;);
DESIVO_CONNECTION_KIND(UIOutlineViewConnection, 4);
DESIVO_CONNECTION_KIND(UIDragHandlerConnection, 5, Ref<String> markup() const override;);
DESIVO_CONNECTION_KIND(UIContainerViewConnection, 6);
// The display group writes the master-detail link itself.
DESIVO_CONNECTION_KIND(UIMasterDetailConnection, 7, Ref<String> markup() const override;);
DESIVO_CONNECTION_KIND(UIPopUpConnection, 8);
DESIVO_CONNECTION_KIND(UISwitchConnection, 9, Ref<String> markup() const override;);
DESIVO_CONNECTION_KIND(UIRadioConnection, 10, Ref<String> markup() const override;);
DESIVO_CONNECTION_KIND(UITextViewConnection, 11, Ref<String> markup() const override;);
DESIVO_CONNECTION_KIND(UIImageConnection, 12, Ref<String> markup() const override;);
DESIVO_CONNECTION_KIND(UIOutletConnection, 13, Ref<String> markup() const override;);
DESIVO_CONNECTION_KIND(UIPickTextConnection, 14);
DESIVO_CONNECTION_KIND(UISubFormConnection, 15);
DESIVO_CONNECTION_KIND(UIComboConnection, 17);
DESIVO_CONNECTION_KIND(UIUploadConnection, 18);

#undef DESIVO_CONNECTION_KIND
