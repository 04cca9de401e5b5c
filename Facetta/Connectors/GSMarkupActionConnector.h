#pragma once

#include "Facetta/Desktop/GSMarkupTagControl.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <vector>

class Number;
class OVDisplayGroup;

// "action" (or "doubleaction"): when its control acts, calls the named action on the target with
// one argument per ":" of the name. Argument n comes from "argument<n>": missing, the control
// itself; "<name>.<outlet>", that outlet of the named object (a display group's or text field's
// outlet, or another object's registered key accessor); "<name>", the named object. A provider
// that names nothing is left out, with a warning.
//
// With a display group as target the action is one of the group's own operations ("insert",
// "insertObject:", "insertObjects:", "delete", "selectNext", "selectPrevious", "fetch", or
// their "@" names as form descriptions write them), else an action of its selected object.
// An object's entity action of that name comes first; otherwise only an operation the
// receiver's class registers is called. Whatever the dispatch raises is shown to the person and
// goes no further. The control's tag keeps the connector; source, target and providers are not
// owned.
class GSMarkupActionConnector : public GSMarkupConnector, public GSMarkupPerformingConnector {
    OBJECT_CLASS(GSMarkupActionConnector)
public:
    GSMarkupActionConnector();
    ~GSMarkupActionConnector() override;

    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;
    void performAction() override;

    bool isDoubleAction() const noexcept override { return doubleAction_; }
    // The number 1 for a double action, nil otherwise.
    Ref<Number> isDoubleActionAsNumber() const;

private:
    struct Provider {
        WeakRef<Object> object;
        Ref<String> outlet;
    };

    void collectProviders(const GSMarkupCarrier& carrier, Object& source);
    Ref<Object> valueOfProvider(const Provider& provider) const;
    void dispatch();

    WeakRef<Object> source_;
    WeakRef<Object> target_;
    Ref<String> action_;
    bool doubleAction_ = false;
    std::vector<Provider> providers_;
};
