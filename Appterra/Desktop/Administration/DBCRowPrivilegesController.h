#pragma once

#include "Appterra/Desktop/Administration/DBCPageViewControllerProtocol.h"
#include "Platform/Gui/Lists/Browser.h"

class Matrix;
class OBModel;
class TextField;

// The privileges page: for a class of the stored class model and a user, the default row
// privileges of the class's tables as nine boxes (SELECT, UPDATE, DELETE for the owner, the group
// and all others). Every click is written to the database at once. The boxes are on for the
// system user, and for a user's own row.
class DBCRowPrivilegesController : public DBCPageController, public BrowserDelegate {
    OBJECT_CLASS(DBCRowPrivilegesController)
public:
    DBCRowPrivilegesController();
    ~DBCRowPrivilegesController() override;

    Ref<String> title() const override { return "Privileges"_s; }
    void activate() override { fetchObjects(); }

    void fetchObjects();
    // Shows the mask stored for the chosen class and user (all nine boxes without one).
    void populatePrivileges();
    // Writes the boxes as the privileges of the chosen user on every table of the chosen class.
    void extractPrivileges();
    // The ticked rows' names of the matrix ("SELECT+DELETE"); nil when none is ticked.
    Ref<String> privilegesStringFromMatrix(const Matrix& matrix) const;
    // The parts "USER=", "GROUP=" and "*=" of the ticked matrices, joined by ", "; "" for none.
    Ref<String> privilegesString() const;
    // The external names of the chosen class's tables, by entity name; empty without a class.
    Ref<Array> tablesOfSelectedClass() const;

    // Actions.
    void browserClicked(Object* sender);
    void matrixClicked(Object* sender);

    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;

    // Outlets.
    Browser& browser() const { return *browser_; }
    Matrix& ownerMatrix() const { return *ownerMatrix_; }
    Matrix& groupMatrix() const { return *groupMatrix_; }
    Matrix& otherMatrix() const { return *otherMatrix_; }
    // In the matrices' place where the database keeps no default row privileges.
    TextField& noteField() const { return *noteField_; }

protected:
    void makeViews() override;

private:
    Ref<String> selectedClass() const;
    Ref<String> selectedUser() const;

    Ref<Browser> browser_;
    Ref<Matrix> ownerMatrix_;
    Ref<Matrix> groupMatrix_;
    Ref<Matrix> otherMatrix_;
    Ref<TextField> noteField_;
    Ref<Array> classes_;
    Ref<Array> users_;
    Ref<OBModel> model_;
};
