#pragma once

#include "Facetta/Connectors/GSMarkupAssociationConnector.h"

// "popUpConnector": a pop-up's titles from a key of a display group's objects and, with a
// "foreignKey", its choice written to that key of the groups named by "selectedObject",
// "selectedTitle" and "selectedIndex". Without titles group or key the pop-up keeps its own items
// and binds only the choice by title and index.
class GSMarkupTagPopUpConnector : public GSMarkupAssociationConnector {
    OBJECT_CLASS(GSMarkupTagPopUpConnector)
public:
    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;
};

// "comboBoxConnector": a combo box's titles from a display group and, with a "foreignKey", its
// choice by object or title.
class GSMarkupTagComboBoxConnector : public GSMarkupAssociationConnector {
    OBJECT_CLASS(GSMarkupTagComboBoxConnector)
public:
    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;
};

// "pickText": a text field that picks an object of a display group by what is typed, matched
// from the left against "leftMatchKey1", or anywhere against "matchKey1" to "matchKey3".
class GSMarkupTagPickTextConnector : public GSMarkupAssociationConnector {
    OBJECT_CLASS(GSMarkupTagPickTextConnector)
public:
    bool initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier) override;
};
