#pragma once

#include "Facetta/Markup/GSMarkupTagObject.h"

// The "containerRow" tag: one line of a container view item's title (FBContainerRow). The row
// keeps its "dateFormat", else its "numberFormat", as its format; the key of its value comes from
// the container row connector that binds it.
class GSMarkupTagContainerRow : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagContainerRow)
public:
    const Class* defaultPlatformObjectClass() const override;
    // The row is always an FBContainerRow.
    bool useInstanceOfAttribute() const override;

protected:
    void platformObjectInit() override;
};
