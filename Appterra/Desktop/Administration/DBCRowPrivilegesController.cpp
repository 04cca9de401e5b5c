/*
 * Shows and stores default row privileges through a browser of two columns, classes then users,
 * and three matrices of three switches. fetchObjects fills the name lists and the class model,
 * then has the browser load. A browser click runs populatePrivileges, which turns a stored bit
 * mask into switch states; a switch click runs extractPrivileges, which turns the states into text
 * and stores it for the class's tables. Both directions start from the browser's current selection
 * and rely on the row order of privilegeNames.
 */
#include "Appterra/Desktop/Administration/DBCRowPrivilegesController.h"

#include "Appterra/Meta/FBMetaController.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Objekto/ClassModel/OBClass.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Objekto/Converter/OBModelConverter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"

#include <algorithm>
#include <cstdint>
#include <utility>

DEFINE_CLASS(DBCRowPrivilegesController, DBCPageController,
    c.adopts<BrowserDelegate>();
    c.method("browserClicked:", &DBCRowPrivilegesController::browserClicked);
    c.method("matrixClicked:", &DBCRowPrivilegesController::matrixClicked););

namespace {

// The index of a name is its row in each matrix and its bit within that matrix's three bits of the
// mask, so reordering the names would mislabel stored privileges.
const char* const privilegeNames[] = {"SELECT", "UPDATE", "DELETE"};

// With every privilege for everybody where nothing is stored.
constexpr int64_t fullPrivilegesMask = 0x1FF;

Ref<Matrix> makePrivilegesMatrix(View& box, double x, const char* title, Object& target)
{
    // The prototype gets its switch type before the matrix is made from it. Three rows of 22 fill
    // the matrix's height of 66.
    auto prototype = make<ButtonCell>();
    prototype->setButtonType(SwitchButton);
    auto matrix = make<Matrix>(makeRect(x, 10, 160, 66), HighlightModeMatrix, prototype.get(), 3, 1);
    matrix->setCellSize(Size {160, 22});
    for (long row = 0; row < 3; ++row)
        matrix->cellAtRowColumn(row, 0)->setTitle(*String::format("%s %s", title, privilegeNames[row]));
    matrix->setTarget(&target);
    matrix->setAction(Selector("matrixClicked:"));
    box.addSubview(*matrix);
    return matrix;
}

} // namespace

// Starts with an empty model, so that model_ can be asked for a class before a property list has
// been read.
DBCRowPrivilegesController::DBCRowPrivilegesController() : model_(make<OBModel>()) {}

DBCRowPrivilegesController::~DBCRowPrivilegesController() = default;

void DBCRowPrivilegesController::makeViews()
{
    View& box = this->box();
    browser_ = make<Browser>(makeRect(10, 90, 540, 260));
    browser_->setMaxVisibleColumns(2);
    browser_->setDelegate(this);
    browser_->setTarget(this);
    browser_->setAction(Selector("browserClicked:"));
    box.addSubview(*browser_);
    ownerMatrix_ = makePrivilegesMatrix(box, 10, "Owner", *this);
    groupMatrix_ = makePrivilegesMatrix(box, 190, "Group", *this);
    otherMatrix_ = makePrivilegesMatrix(box, 370, "Others", *this);
    // Lies inside the area of the matrices, which reach from y 10 to 76; fetchObjects hides them
    // whenever the note shows.
    noteField_ = makeNote(makeRect(10, 34, 540, 22));
}

void DBCRowPrivilegesController::fetchObjects()
{
    auto* meta = metaController();
    auto stored = meta ? meta->obmodelPropertyList() : nullptr;
    // Anything but an array leaves the previous model in place, and the class list then keeps its
    // former names.
    if (auto* classes = as<Array>(stored.get()))
        model_ = OBModel::modelWithPropertyList(*classes);
    classes_ = model_->classNames();
    users_ = rowTexts(meta ? meta->users().get() : nullptr, "username");
    const bool keepsPrivileges = meta && meta->keepsRowPrivileges();
    // With a meta controller either the note or the matrices show; without one both are hidden.
    showNote(*noteField_, meta && !keepsPrivileges ? "NoRowPrivileges" : nullptr);
    for (Matrix* matrix : {ownerMatrix_.get(), groupMatrix_.get(), otherMatrix_.get()})
        matrix->setHidden(!keepsPrivileges);
    // Comes last because the browser asks this delegate for its rows, and those answers are read
    // from classes_ and users_.
    browser_->loadColumnZero();
}

Ref<String> DBCRowPrivilegesController::selectedClass() const
{
    Cell* cell = browser_->selectedCellInColumn(0);
    return cell ? cell->stringValue() : nullptr;
}

Ref<String> DBCRowPrivilegesController::selectedUser() const
{
    Cell* cell = browser_->selectedCellInColumn(1);
    return cell ? cell->stringValue() : nullptr;
}

Ref<Array> DBCRowPrivilegesController::tablesOfSelectedClass() const
{
    auto tables = MutableArray::array();
    auto name = selectedClass();
    // A null at any of these steps, as with no selection or an unknown class, ends in the empty
    // array, which callers recognise by its count.
    auto obclass = name ? model_->classNamed(*name) : nullptr;
    auto model = obclass ? OBModelConverter::fbmodelForOBClass(*obclass) : nullptr;
    if (!model)
        return tables;
    OVEntityList entities = model->sortedTableEntities();
    // A class model converted on its own has no common root entity: its tables are those of every
    // entity that is no view, by entity name.
    if (entities.empty()) {
        for (const auto& entity : model->entities())
            if (!entity->isViewEntity())
                entities.push_back(entity);
        std::sort(entities.begin(), entities.end(), [](const Ref<OVEntity>& left, const Ref<OVEntity>& right) {
            // Equal names give false in both directions, as the strict ordering of std::sort
            // requires.
            return left->name()->compare(*right->name()) == ComparisonResult::Ascending;
        });
    }
    // Entities without an external name are passed over, so the result can be shorter than the
    // list of entities.
    for (const auto& entity : entities)
        if (const auto& external = entity->externalName())
            tables->addObject(external.get());
    return tables;
}

void DBCRowPrivilegesController::populatePrivileges()
{
    auto user = selectedUser();
    auto tables = tablesOfSelectedClass();
    auto* meta = metaController();
    // Returns with the boxes untouched, both their states and their enabling, until a class with
    // tables and a user are chosen.
    if (!meta || !user || tables->count() == 0)
        return;
    // One table, the last, stands for the whole class, because extractPrivileges hands the same
    // text to the meta controller for all of its tables.
    auto stored = meta->defaultPrivilegesForUser(user.get(), as<String>(tables->lastObject()));
    auto* storedMask = as<Number>(stored.get());
    const int64_t mask = storedMask ? storedMask->longLongValue() : fullPrivilegesMask;
    auto current = meta->currentUser();
    const bool enabled = isSystemSession() || (current && user->uppercaseString()->isEqualToString(current.get()));
    Matrix* matrices[] = {ownerMatrix_.get(), groupMatrix_.get(), otherMatrix_.get()};
    for (int part = 0; part < 3; ++part) {
        matrices[part]->setEnabled(enabled);
        // Each matrix takes three bits, lowest first: DELETE (row 2) of the group (part 1) is bit
        // 1 * 3 + 2 = 5. A mask of 0x0F thus ticks the owner's three boxes and the group's SELECT.
        for (int row = 0; row < 3; ++row)
            matrices[part]->cellAtRowColumn(row, 0)->setState(((mask >> (part * 3 + row)) & 1) ? OnState : OffState);
    }
}

Ref<String> DBCRowPrivilegesController::privilegesStringFromMatrix(const Matrix& matrix) const
{
    auto ticked = MutableArray::array();
    // The limit of 3 keeps the index inside privilegeNames if a matrix has more rows.
    for (long row = 0; row < std::min(matrix.numberOfRows(), 3L); ++row)
        if (Cell* cell = matrix.cellAtRowColumn(row, 0); cell && cell->state() == OnState)
            ticked->addObject(String::withUTF8(privilegeNames[row]).get());
    // The nil for an unticked matrix makes privilegesString leave out its whole part, not write an
    // empty one.
    return ticked->count() ? ticked->componentsJoinedByString(*"+"_s) : nullptr;
}

Ref<String> DBCRowPrivilegesController::privilegesString() const
{
    auto parts = MutableArray::array();
    // With all owner boxes and the group's SELECT ticked, the result is
    // "USER=SELECT+UPDATE+DELETE, GROUP=SELECT"; the "*" part is missing because nothing is ticked
    // for others.
    const std::pair<const char*, const Matrix*> matrices[] = {{"USER", ownerMatrix_.get()}, {"GROUP", groupMatrix_.get()}, {"*", otherMatrix_.get()}};
    for (const auto& [who, matrix] : matrices)
        if (auto privileges = privilegesStringFromMatrix(*matrix))
            parts->addObject(String::format("%s=%@", who, privileges).get());
    return parts->componentsJoinedByString(*", "_s);
}

void DBCRowPrivilegesController::extractPrivileges()
{
    // The text is built anew from all nine boxes, not just the clicked one, so the boxes must
    // already show the chosen user's state when a click arrives.
    auto* meta = metaController();
    auto user = selectedUser();
    auto tables = tablesOfSelectedClass();
    if (meta && tables->count())
        meta->setDefaultPrivileges(*privilegesString(), user.get(), *tables);
}

void DBCRowPrivilegesController::browserClicked(Object*) { populatePrivileges(); }

void DBCRowPrivilegesController::matrixClicked(Object*) { extractPrivileges(); }

long DBCRowPrivilegesController::browserNumberOfRowsInColumn(Browser*, long column)
{
    // Column 1 lists the same users whichever class is selected in column 0.
    const Array* names = column == 0 ? classes_.get() : users_.get();
    return names ? long(names->count()) : 0;
}

void DBCRowPrivilegesController::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    const Array* names = column == 0 ? classes_.get() : users_.get();
    if (names && row >= 0 && size_t(row) < names->count())
        cell->setStringValue(*as<String>(names->objectAtIndex(size_t(row))));
    // A class is no leaf, so selecting it opens the column of users; a user ends the path.
    if (auto* browserCell = as<BrowserCell>(cell))
        browserCell->setLeaf(column != 0);
}
