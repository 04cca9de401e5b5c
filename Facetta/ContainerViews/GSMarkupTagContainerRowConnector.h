#pragma once

#include "Facetta/Markup/GSMarkupConnector.h"
#include "Platform/Core/Runtime/WeakRef.h"

class GSContainerRowAssociation;

// The "containerRowConnector": binds the row of a "containerRow" tag ("source") to the key ("key")
// of a display group ("target") through a GSContainerRowAssociation. The carrier keeps the
// connector; letting it go breaks the binding.
class GSMarkupTagContainerRowConnector : public GSMarkupConnector {
    OBJECT_CLASS(GSMarkupTagContainerRowConnector)
public:
    GSMarkupTagContainerRowConnector();
    ~GSMarkupTagContainerRowConnector() override;

    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;

    // The binding while it stands; nil once it was broken.
    GSContainerRowAssociation* association() const;

private:
    WeakRef<GSContainerRowAssociation> association_;
};
