#pragma once

#include "Facetta/Markup/GSMarkupConnector.h"
#include "Platform/Core/Runtime/WeakRef.h"

class FBColumnAssociation;

// The "tableColumnConnector": binds a "tableColumn" tag's column ("source") to a key of a display
// group ("target", "key") through the column association of its cell kind; a combo column also
// takes its items from the "itemsTarget" group and is not bound without one. The first bound
// column gives its table a table view association, which learns whether the person may sort.
//
// The carrier keeps the connector; letting it go ends the binding of the whole table.
class GSMarkupTagTableColumnConnector : public GSMarkupConnector {
    OBJECT_CLASS(GSMarkupTagTableColumnConnector)
public:
    GSMarkupTagTableColumnConnector();
    ~GSMarkupTagTableColumnConnector() override;

    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;

    FBColumnAssociation* association() const;

private:
    // The display group observes the association and keeps it.
    WeakRef<FBColumnAssociation> association_;
};
