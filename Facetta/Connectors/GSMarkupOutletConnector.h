#pragma once

#include "Facetta/Markup/GSMarkupConnector.h"

// "outlet": sets the source object's outlet named by "key" to the target. Only an outlet the
// source's class registers as a key setter ("set<Key>:") is set; classes keep their outlets as
// weak references, so the connector leaves nothing behind and is not kept.
class GSMarkupOutletConnector : public GSMarkupConnector {
    OBJECT_CLASS(GSMarkupOutletConnector)
public:
    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;
};

// "dragHandler": gives a view that takes one its drag-and-drop handler and lets it take drops.
// The connector keeps the view; letting it go takes the handler away again.
class GSMarkupDragHandlerConnector : public GSMarkupConnector {
    OBJECT_CLASS(GSMarkupDragHandlerConnector)
public:
    GSMarkupDragHandlerConnector();
    ~GSMarkupDragHandlerConnector() override;

    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;

private:
    Ref<Object> source_;
};
