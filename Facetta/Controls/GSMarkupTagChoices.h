#pragma once

#include "Facetta/Desktop/GSMarkupTagControl.h"

class MenuItem;

// The base of the item tags: an item makes nothing itself; the control it belongs to makes its
// item and hands it over as the tag's platform object.
class GSMarkupTagChoiceItem : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagChoiceItem)
public:
    const Class* defaultPlatformObjectClass() const override { return nullptr; }

protected:
    const Class* platformObjectAlloc() override { return nullptr; }
    void platformObjectInit() override {}
};

// "popUpButton": one item per child tag, titled with the child's translated "title"; without
// children one item "Untitled". An item is always selected once the items are made.
class GSMarkupTagPopUpButton : public GSMarkupTagControl {
    OBJECT_CLASS(GSMarkupTagPopUpButton)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    void platformObjectInit() override;
};

// "popUpButtonItem": the pop-up's item made for it is its platform object; it takes the item's
// "tag", "action" (an operation some class registers, sent along the responder chain) and "key".
class GSMarkupTagPopUpButtonItem : public GSMarkupTagChoiceItem {
    OBJECT_CLASS(GSMarkupTagPopUpButtonItem)
public:
    void takeItem(MenuItem& item);
};

// "comboBox": eight visible items, entry mode 1, the child tags' translated titles as items
// unless it uses a data source ("usesDataSource" yes).
class GSMarkupTagComboBox : public GSMarkupTagControl {
    OBJECT_CLASS(GSMarkupTagComboBox)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    void platformObjectInit() override;
};

// "comboBoxItem": only a title for its combo box; it makes nothing.
class GSMarkupTagComboBoxItem : public GSMarkupTagChoiceItem {
    OBJECT_CLASS(GSMarkupTagComboBoxItem)
public:
    bool hasPlatformObject() const override { return false; }
};

// "radio": a column of radio buttons, one per child tag, tagged by their row from 0; "editable"
// "no" keeps the choice from clicks.
class GSMarkupTagRadio : public GSMarkupTagControl {
    OBJECT_CLASS(GSMarkupTagRadio)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    void platformObjectInit() override;
};

// "radioItem": the radio's cell made for it is its platform object.
class GSMarkupTagRadioItem : public GSMarkupTagChoiceItem {
    OBJECT_CLASS(GSMarkupTagRadioItem)
};
