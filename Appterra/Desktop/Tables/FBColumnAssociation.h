#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"

class ComboBoxCell;
class Dictionary;
class Key;
class TableColumn;
class FBTableViewAssociation;

// Binds one column of a table ("value": the display group of the rows and the key the column
// shows). Connecting it makes sure the column's table has a table view association, made by the
// first column connected and joined by the others, and registers it there under the column's
// identifier; the table view association reads, writes and draws the cells.
class FBColumnAssociation : public FBAssociation {
    OBJECT_CLASS(FBColumnAssociation)
public:
    using FBAssociation::FBAssociation;

    const Array& aspects() const override;
    void establishConnection() override;
    // The table view association redisplays the table.
    void subjectChanged() override {}

    TableColumn* tableColumn() const;
    FBTableViewAssociation* tableViewAssociation() const;
    // The "value" key, interned when the connection was established; nil before or without one.
    const Key* valueKey() const { return valueKey_; }

private:
    const Key* valueKey_ = nullptr;
};

// A column of check boxes: its cells show numbers (on for values other than none, 0 and "")
// and an edit writes 1 or no value. The class alone marks the column.
class FBSwitchColumnAssociation : public FBColumnAssociation {
    OBJECT_CLASS(FBSwitchColumnAssociation)
public:
    using FBColumnAssociation::FBColumnAssociation;
};

// A column whose cell offers the values of a key of another group's displayed objects ("items",
// no key): the last component of the "value" key. Rows without a value may show one of the
// additional options, keyed by the row object's alternative value.
class FBComboColumnAssociation : public FBColumnAssociation {
    OBJECT_CLASS(FBComboColumnAssociation)
public:
    using FBColumnAssociation::FBColumnAssociation;

    const Array& aspects() const override;
    // Refills the cell's items when the objects of the "items" group or their values changed.
    void subjectChanged() override;

    ComboBoxCell* comboBoxCell() const;
    void setAdditionalOptionsDic(Dictionary* options);
    Dictionary* additionalOptionsDic() const { return additionalOptionsDic_.get(); }

private:
    Ref<Dictionary> additionalOptionsDic_;
};
