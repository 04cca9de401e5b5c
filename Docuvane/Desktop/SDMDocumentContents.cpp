// The document window's table of contents: a drawer holding an outline of the section tree that
// jumps to a section on a double click and moves sections by dragging them.
#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/SDMDroppedRecords.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Lists/OutlineView.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Pasteboard/DragOperation.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>

namespace {

// The same type name is written by writeRecordsToPasteboard, read by droppedRecordsOfEntity and
// repeated as a literal where the category table registers its dragged types, so a change here has
// to be made there too.
constexpr const char* ObjectsPboardType = "OVObjectsPboardType";

// Reads the inverse of "subsections". A section without a parent gives a null pointer, which the
// callers test for, because nilForNull turns a stored Null object into one.
OVObject* parentSection(OVObject& section) { return as<OVObject>(nilForNull(section.valueForKey(*"backTo_Section_subsections"_s)).get()); }

bool contains(const std::vector<OVObject*>& sections, const OVObject* section)
{
    return std::find(sections.begin(), sections.end(), section) != sections.end();
}

} // namespace

// The drawer.

void SDMDocumentController::createTOCDrawer()
{
    const Rect frame {{0, 0}, {SDMLeastDrawerWidth, SDMDrawerHeightAtCreation}};
    auto scrollView = make<ScrollView>(frame);
    scrollView->setHasVerticalScroller(true);
    outlineView_ = make<OutlineView>(frame);
    outlineView_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    outlineView_->registerForDraggedTypes(*Array::withObjects({String::withUTF8(ObjectsPboardType).get()}));
    outlineView_->setDraggingSourceOperationMaskForLocal(DragOperationEvery, true);
    outlineView_->setDraggingSourceOperationMaskForLocal(DragOperationEvery, false);
    outlineView_->setAllowsMultipleSelection(true);
    auto column = make<TableColumn>("key"_s.get());
    column->setEditable(false);
    column->setWidth(SDMLeastDrawerWidth);
    outlineView_->addTableColumn(*column);
    outlineView_->setOutlineTableColumn(column.get());
    outlineView_->setHeaderView(nullptr);
    // From here on the outline asks this controller for its rows; shutdown() clears the data
    // source again.
    outlineView_->setDataSource(this);
    outlineView_->setTarget(this);
    outlineView_->setDoubleAction(Selector("outlineViewDoubleClicked"));
    scrollView->setDocumentView(outlineView_.get());
    tocDrawer_ = makeDrawer(*scrollView, MinXEdge, drawerWidth("tocDrawerSize", SDMLeastDrawerWidth));
}

void SDMDocumentController::showTOC(Object*)
{
    if (!tocDrawer_)
        createTOCDrawer();
    toggleDrawer(*tocDrawer_, this);
    // The reload follows whether the drawer was opened or closed, so an opened drawer lists the
    // subsections as the records have them now.
    reloadOutline();
}

void SDMDocumentController::reloadOutline()
{
    // The cached lists go first: reloadData makes the outline ask its data source again, and
    // outlineChildrenOf would otherwise answer with the old order.
    outlineChildren_.clear();
    if (outlineView_)
        outlineView_->reloadData();
}

void SDMDocumentController::outlineViewDoubleClicked()
{
    // Row -1 stands for a click beside the rows or for a missing outline. It becomes a null
    // section, for which showSectionStart just returns false.
    const long row = outlineView_ ? outlineView_->clickedRow() : -1;
    showSectionStart(row >= 0 ? as<OVObject>(outlineView_->itemAtRow(row)) : nullptr);
}

// The outline's data source: the shown document's subsections, sorted once per reload.

const std::vector<Ref<OVObject>>& SDMDocumentController::outlineChildrenOf(Object* item)
{
    // A null item is the outline's top level and stands for the shown document. Without a document
    // the lookup runs under the null key and yields an empty list, which stays cached until the
    // next reloadOutline.
    auto* section = item ? as<OVObject>(item) : this->section();
    auto found = outlineChildren_.find(section);
    if (found != outlineChildren_.end())
        return found->second;
    // The list holds references, so the sections stay alive as long as the cache entry does;
    // outlineViewChildOfItem hands out plain pointers taken from it.
    std::vector<Ref<OVObject>> children;
    if (section)
        for (OVObject* child : SDMSection::sortedSubsections(*section))
            children.emplace_back(child);
    return outlineChildren_.emplace(section, std::move(children)).first->second;
}

long SDMDocumentController::outlineViewNumberOfChildrenOfItem(OutlineView*, Object* item)
{
    return static_cast<long>(outlineChildrenOf(item).size());
}

Object* SDMDocumentController::outlineViewChildOfItem(OutlineView*, long index, Object* item)
{
    const auto& children = outlineChildrenOf(item);
    // The sign is tested before the cast, since -1 as size_t would be a huge number. An index
    // outside the list gives null.
    return index >= 0 && static_cast<size_t>(index) < children.size() ? children[static_cast<size_t>(index)].get() : nullptr;
}

// Whether a row can expand is found by building its child list, so this call sorts and caches the
// subsections one level ahead of what is displayed.
bool SDMDocumentController::outlineViewIsItemExpandable(OutlineView*, Object* item) { return !outlineChildrenOf(item).empty(); }

Object* SDMDocumentController::outlineViewObjectValueForTableColumnByItem(OutlineView*, TableColumn*, Object* item)
{
    auto* section = as<OVObject>(item);
    return section ? nilForNull(section->valueForKey(*"title"_s)).get() : nullptr;
}

// Puts the identities of the records on the pasteboard as strings, not the records themselves;
// droppedRecordsOfEntity looks the records up again in the receiving context. Items that are no
// records or have no identity are left out without failing the drag.
bool writeRecordsToPasteboard(Array* items, Pasteboard* pasteboard)
{
    if (!items || !pasteboard)
        return false;
    auto identities = MutableArray::array();
    for (const auto& item : items->elements())
        if (auto* record = as<OVObject>(item.get()); record && record->objectID())
            identities->addObject(record->objectID()->stringRepresentation().get());
    const Ref<String> type = String::withUTF8(ObjectsPboardType);
    pasteboard->declareTypes(*Array::withObjects({type.get()}), nullptr);
    return pasteboard->setPropertyList(identities.get(), *type);
}

bool SDMDocumentController::outlineViewWriteItemsToPasteboard(OutlineView*, Array* items, Pasteboard* pasteboard)
{
    return writeRecordsToPasteboard(items, pasteboard);
}

// Refuses nothing while the mouse moves. Whether the sections may go to the target is decided in
// outlineViewAcceptDropItemChildIndex, once they are dropped.
unsigned SDMDocumentController::outlineViewValidateDropProposedItemProposedChildIndex(OutlineView*, DraggingInfo*, Object*, long)
{
    return DragOperationEvery;
}

// Dropping sections: they leave their parent and join the target at the index, after the moved
// ones the target's later subsections; the text is rebuilt from the records.

std::vector<OVObject*> SDMDocumentController::sisterSectionsForSections(const std::vector<OVObject*>& sections, OVObject*& parent)
{
    // Reduces a mixed selection to sections sharing one parent, the highest one met. With root
    // holding A and B, and A holding A1, dragging [A1, B] first takes A as parent and collects A1.
    // B's parent is root, which contains A, so the walk restarts with root: A1 no longer matches,
    // and the result is [B] with parent root. A1 stays inside A.
    std::vector<OVObject*> sisters;
    parent = nullptr;
    for (size_t index = 0; index < sections.size(); ++index) {
        OVObject* ownParent = parentSection(*sections[index]);
        if (!parent)
            parent = ownParent;
        if (ownParent && ownParent != parent && SDMSection::sectionHasSubSection(*ownParent, *parent)) {
            // A section higher up: the walk starts again below its parent.
            parent = ownParent;
            sisters.clear();
            // The loop's increment wraps this value to 0, so the walk starts over at the first
            // section. It ends because the parent moves further up the tree with every restart.
            index = static_cast<size_t>(-1);
            continue;
        }
        // Sections from a branch beside the chosen parent are dropped from the result: if A and C
        // are sisters, dragging [A1, C1] yields just A1.
        if (ownParent == parent)
            sisters.push_back(sections[index]);
    }
    return sisters;
}

// Resolves a drag into records of the given context, in pasteboard order and without duplicates. A
// null entity name admits records of all entities. A drag without a source object in this process
// gives an empty list, as does a missing pasteboard or context.
std::vector<OVObject*> droppedRecordsOfEntity(DraggingInfo& info, OVEditingContext* context, const char* entityName)
{
    std::vector<OVObject*> records;
    Pasteboard* pasteboard = info.draggingPasteboard();
    if (!info.draggingSource() || !pasteboard || !context)
        return records;
    std::vector<Ref<OVObjectID>> identities;
    Ref<Object> texts = pasteboard->propertyListForType(*String::withUTF8(ObjectsPboardType));
    // Elements that don't yield an identity are skipped, so a partly readable list still delivers
    // its other records.
    if (auto* list = as<Array>(texts.get()))
        for (const auto& element : list->elements())
            if (Ref<OVObjectID> identity = OVObjectID::objectIDWithStringRepresentation(as<String>(element.get())))
                identities.push_back(identity);
    // Form tables drag the archive of their rows' identities.
    if (Ref<Array> archived = objectIDsOnPasteboard(*pasteboard))
        for (const auto& element : archived->elements())
            if (auto* identity = as<OVObjectID>(element.get()))
                identities.emplace_back(identity);
    const Ref<String> entity = entityName ? String::withUTF8(entityName) : nullptr;
    for (const Ref<OVObjectID>& identity : identities) {
        Ref<OVObject> object = context->objectForObjectID(*identity);
        // The duplicate test is needed because the same record may stand in both forms on the
        // pasteboard.
        if (object && (!entity || object->isKindOfEntityNamed(*entity)) && !contains(records, object.get()))
            records.push_back(object.get());
    }
    return records;
}

std::vector<OVObject*> SDMDocumentController::droppedRecords(DraggingInfo& info, const char* entityName)
{
    return droppedRecordsOfEntity(info, documentContext(), entityName);
}

bool SDMDocumentController::outlineViewAcceptDropItemChildIndex(OutlineView*, DraggingInfo* info, Object* item, long index)
{
    OVObject* root = section();
    // A drop on the outline's top level comes without an item and means the document itself.
    auto* target = item ? as<OVObject>(item) : root;
    OVEditingContext* context = documentContext();
    if (!info || !root || !target || !context || !info->draggingSource())
        return false;
    std::vector<OVObject*> dragged = droppedRecords(*info, "SDM_Section");
    OVObject* parent = nullptr;
    // Also sets parent, the section the sisters are taken from; the access test and the
    // renumbering below rely on it.
    const std::vector<OVObject*> sisters = sisterSectionsForSections(dragged, parent);
    Ref<OVObject> user = context->currentUser();
    // A section never moves into its own subtree, and only the user who may change the document
    // and the sections' parent moves sections.
    for (OVObject* sister : sisters)
        if (sister == target || SDMSection::sectionHasSubSection(*sister, *target) || SDMSection::rootSectionForSection(sister) != root)
            return false;
    if (!context->updateAccessGranted(*root, user.get()) || (parent && !context->updateAccessGranted(*parent, user.get())))
        return false;
    // Typed text has to reach the records before the move, because rebuildTextFromRecords replaces
    // the whole text by what the records hold. From here on the drop counts as accepted, even when
    // there is nothing to move.
    writeBackEditedSections();
    if (!sisters.empty()) {
        std::vector<OVObject*> subsections = SDMSection::sortedSubsections(*target);
        // A negative index means a drop onto the target itself and appends. Larger indexes are cut
        // to the number of subsections, counted before the moved ones are taken out.
        const size_t insertion = index < 0 ? subsections.size() : std::min(static_cast<size_t>(index), subsections.size());
        // Makes room for the moved sections. With subsections a, b, c and x, y dropped at index 1,
        // b gets 10001 and c 10002, while x and y get 1 and 2 below, giving a, x, y, b, c. A moved
        // section that already belongs to the target may get a high number here too, but it is
        // overwritten in the next loop.
        for (size_t position = insertion; position < subsections.size(); ++position)
            subsections[position]->takeValueForKey(Number::numberWithLongLong(static_cast<long long>(10000 + position)).get(), &*"sortIndex"_s);
        for (size_t position = 0; position < sisters.size(); ++position) {
            // Keeps the section alive between leaving its old parent and joining the target, when
            // neither relationship holds it.
            Ref<OVObject> moved(sisters[position]);
            if (OVObject* from = parentSection(*moved))
                from->removeObjectFromBothSidesOfRelationshipWithKey(moved.get(), *"subsections"_s, true);
            target->addObjectToBothSidesOfRelationshipWithKey(moved.get(), *"subsections"_s);
            moved->takeValueForKey(Number::numberWithLongLong(static_cast<long long>(insertion + position)).get(), &*"sortIndex"_s);
        }
        // The old parent is renumbered first and the target after it; within one parent both calls
        // concern the same section.
        if (parent)
            SDMSection::updateSortIndexesForSubsectionsOfSection(*parent);
        SDMSection::updateSortIndexesForSubsectionsOfSection(*target);
    }
    rebuildTextFromRecords();
    reloadOutline();
    return true;
}

void SDMDocumentController::rebuildTextFromRecords()
{
    OVObject* root = section();
    if (!root)
        return;
    // Uses the identifier dictionary the storage already has, unlike populateFromDisplayGroup,
    // which builds a new one and also clears the undo steps.
    Ref<MutableAttributedString> text = SDMSection::attributedStringForLevel(0, false, *root, textStorage_->identifierDic());
    // Replacing the text must not count as the user's editing. The flag has to be reset at the
    // end, or later typing would go unnoticed.
    textStorage_->setSuppressModificationNotification(true);
    textStorage_->beginEditing();
    // The attachments of the old text are shut down while they are still in the storage; after
    // setAttributedString they could no longer be reached through it.
    shutdownProperties(*textStorage_);
    textStorage_->setAttributedString(*text);
    // Runs over the new text inside the same editing group, so that the replacement and the
    // corrected attributes are handled as one change.
    fixPropertyAttributesInRange(*textStorage_, Range {0, textStorage_->length()});
    textStorage_->endEditing();
    textStorage_->setSuppressModificationNotification(false);
}

void SDMDocumentController::outlineViewUpdateDraggingItemsForDrag(OutlineView*, DraggingInfo* info)
{
    SRLog("updateDraggingItemsForDrag from %@", info ? info->draggingSource() : nullptr);
}
