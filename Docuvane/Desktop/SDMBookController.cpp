/*
 * Shows a book as an outline of chapters, entries and documents, and turns commands, double clicks
 * and drops into changes of its records. The book is the display group's selected object, read
 * anew at each use. Changes to the order follow one path: alter the relationship, give provisional
 * sort numbers, let SDMBook renumber, then reload the outline, which reads the children again by
 * `sortIndex`. awakeFromSleep must run first, as it connects the outline and the notifications.
 * The abstract's drawer is built at its first use and writes its text into the book after each
 * edit.
 */
#include "Docuvane/Desktop/SDMBookController.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Docuvane/Desktop/SDMBookOutlineScrollView.h"
#include "Docuvane/Desktop/SDMDocumentController.h"
#include "Docuvane/Desktop/SDMDroppedRecords.h"
#include "Docuvane/Desktop/SDMPrintLateXController.h"
#include "Docuvane/Documents/SDMBook.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Lists/OutlineView.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Pasteboard/DragOperation.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Panels/GetObjectNameController.h"

#include <algorithm>

// These strings are what notifications, actions and form outlets look up at run time. A renamed
// selector has to be changed here and in awakeFromSleep, which names three of them again.
// "delete:" leads to deleteSelection because `delete` is a reserved word in C++.
DEFINE_CLASS(SDMBookController, NativeSuperController, c.adopts<OutlineViewDataSource>();
    c.method("windowDidBecomeKey:", &SDMBookController::windowDidBecomeKey);
    c.method("displayGroupDidChangeSelection:", &SDMBookController::displayGroupDidChangeSelection);
    c.method("updateTitle", &SDMBookController::updateTitle);
    c.method("save:", &SDMBookController::save);
    c.method("revert:", &SDMBookController::revert);
    c.method("printLaTeX", &SDMBookController::printLaTeX);
    c.method("rename:", &SDMBookController::rename);
    c.method("addChapter", &SDMBookController::addChapter);
    c.method("createSection", &SDMBookController::createSection);
    c.method("delete:", &SDMBookController::deleteSelection);
    c.method("remove", &SDMBookController::remove);
    c.method("itemDoubleClicked", &SDMBookController::itemDoubleClicked);
    c.method("bookmarkObject:", &SDMBookController::bookmarkObject);
    c.method("showAbstract:", &SDMBookController::showAbstract);
    c.keySetter("setBookDisplayGroup:", &SDMBookController::setBookDisplayGroup);
    c.keySetter("setOutlineView:", &SDMBookController::setOutlineView);
    c.keySetter("setMainWin:", &SDMBookController::setMainWin);
    c.keySetter("setAbstractTextView:", &SDMBookController::setAbstractTextView);
    c.keySetter("setAppendixTableView:", &SDMBookController::setAppendixTableView););

namespace {

constexpr const char* BookDragType = "OVBookDragType";
// "Only documents can go into a chapter ..."
constexpr int misplacedDropMessage = 19;
// "The document has changes that are not saved ..."
constexpr int unsavedChangesMessage = 18;
// Entries and chapters dropped at a place are numbered from here on for a moment, above every
// number in use, so that renumbering puts them after the dropped ones.
constexpr long long droppedSortIndexOffset = 10000;
// Entries of a new chapter or document start here, after the chapter's existing entries.
constexpr long long appendedSortIndex = 1000;
constexpr double abstractDrawerHeight = 100;

// A null record is of no kind, so the tests below can take the result of a failed cast or lookup
// without a check before.
bool isKind(const OVObject* record, const char* entity) { return record && record->isKindOfEntityNamed(*String::withUTF8(entity)); }
bool isChapter(const OVObject* record) { return isKind(record, "SDM_Chapter"); }
bool isEntry(const OVObject* record) { return isKind(record, "SDM_Chapter_sections"); }
bool isSection(const OVObject* record) { return isKind(record, "SDM_Section"); }

// An empty value and a value of another class both come back as nullptr. The pointer does not own
// the record: code that takes a record out of a relationship holds a Ref to it first, as remove
// and moveEntryToChapter do.
OVObject* recordForKey(OVObject& record, const char* key) { return as<OVObject>(nilForNull(record.valueForKey(*String::withUTF8(key))).get()); }

// The chapter holding an entry (the back link of its chapter's list).
OVObject* chapterOfEntry(OVObject& entry) { return recordForKey(entry, "backTo_Chapter_chapter_sections"); }

void setNumber(OVObject& record, long long sortIndex) { record.takeValueForKey(Number::numberWithLongLong(sortIndex).get(), &*"sortIndex"_s); }

// The item's children in the outline, each list by `sortIndex`.
std::vector<OVObject*> childrenOf(OVObject* book, OVObject* item)
{
    // No item stands for the root of the outline, whose children are the book's chapters. Without
    // a selected book the outline is empty.
    if (!item)
        return book ? SDMSection::sortedMembers(*book, *"chapters"_s) : std::vector<OVObject*> {};
    if (isChapter(item))
        return SDMSection::sortedMembers(*item, *"chapter_sections"_s);
    // An entry only places a document in a chapter, so its children are the subsections of the
    // document under `section`. An entry without a document is a leaf.
    if (isEntry(item)) {
        OVObject* document = recordForKey(*item, "section");
        return document ? SDMSection::sortedSubsections(*document) : std::vector<OVObject*> {};
    }
    return isSection(item) ? SDMSection::sortedSubsections(*item) : std::vector<OVObject*> {};
}

} // namespace

SDMBookController::SDMBookController() = default;

SDMBookController::~SDMBookController()
{
    // Both back references are cut along with the notifications, so that neither the outline nor
    // the text storage calls a controller that is gone.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (abstractTextStorage_)
        abstractTextStorage_->setDelegate(nullptr);
    if (OutlineView* outline = outlineView())
        outline->setDataSource(nullptr);
}

void SDMBookController::setOutlineView(Object* view)
{
    // A form may connect the scroll view around the outline instead of the outline itself; then
    // the outline inside it is taken. Any other view leaves the outlet null, which the methods
    // using it check for.
    if (auto* scrollView = as<SDMBookOutlineScrollView>(view))
        view = &scrollView->outlineView();
    outlineView_ = as<OutlineView>(view);
}

void SDMBookController::setMainWin(Object* window) { mainWin_ = as<Window>(window); }
void SDMBookController::setAbstractTextView(Object* view)
{
    if (auto* scrollView = as<ScrollView>(view))
        view = scrollView->documentView();
    abstractTextView_ = as<TextView>(view);
}
void SDMBookController::setAppendixTableView(Object* view) { appendixTableView_ = as<TableView>(view); }

void SDMBookController::awakeFromSleep()
{
    if (OutlineView* outline = outlineView()) {
        // Rows of the outline itself, and records dragged out of form tables (the documents list's).
        outline->registerForDraggedTypes(*Array::withObjects({String::withUTF8(BookDragType).get(), String::withUTF8(OVObjectIDPboardType).get()}));
        // Set once for drags within the application (true) and once for drags to other
        // applications (false).
        outline->setDraggingSourceOperationMaskForLocal(DragOperationEvery, true);
        outline->setDraggingSourceOperationMaskForLocal(DragOperationEvery, false);
        // The last column shows the hierarchy and takes up the change in width when the view is
        // resized. The count is tested first because back() of an empty list is undefined.
        if (outline->numberOfColumns() > 0) {
            TableColumn* last = outline->tableColumns().back().get();
            outline->setOutlineTableColumn(last);
            last->setResizingMask(TableColumnAutoresizingMask);
        }
        outline->setDataSource(this);
        outline->setTarget(this);
        outline->setDoubleAction(Selector("itemDoubleClicked"));
    }
    if (OVDisplayGroup* books = bookDisplayGroup())
        NotificationCenter::defaultCenter().addObserver(this, Selector("displayGroupDidChangeSelection:"), &OVDisplayGroupSelectionDidChangeNotification, books);
    // Null observes every window, since the outline may not be in its window yet.
    // windowDidBecomeKey picks out the right one.
    NotificationCenter::defaultCenter().addObserver(this, Selector("windowDidBecomeKey:"), &WindowDidBecomeKeyNotification, nullptr);
}

void SDMBookController::shutdown()
{
    // Observing ends before the drawer closes and the base class shuts down, so that notifications
    // posted on the way no longer reload the outline.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (abstractDrawer_)
        abstractDrawer_->close(nullptr);
    NativeSuperController::shutdown();
}

// The book's window is the one the outline is in. mainWin_ will not do here: its content is moved
// into the abstract's drawer, and it can be the root window of the drawer's own form.
Window* SDMBookController::window() const { return outlineView() ? outlineView()->window() : nullptr; }

FBMarkupController* SDMBookController::windowController() const
{
    // The controller found through the window's delegate is preferred; until the window has first
    // become key there is none, and formController() serves instead.
    if (FBMarkupController* controller = markupController_.get())
        return controller;
    return formController();
}

void SDMBookController::windowDidBecomeKey(Notification* notification)
{
    // Called for each window that becomes key; those that are not the book's are passed over. The
    // delegate is looked up only until a form controller has been found, while title and outline
    // are brought up to date every time.
    Window* shown = notification ? as<Window>(notification->object().get()) : nullptr;
    if (!shown || shown != window())
        return;
    updateTitle();
    if (!markupController_)
        markupController_ = as<FBMarkupController>(shown->delegate());
    reloadOutline();
}

void SDMBookController::displayGroupDidChangeSelection(Notification*) { reloadOutline(); }

OVObject* SDMBookController::book() const { return bookDisplayGroup() ? as<OVObject>(bookDisplayGroup()->selectedObject()) : nullptr; }

OVEditingContext* SDMBookController::bookContext() const
{
    OVDisplayGroup* books = bookDisplayGroup();
    return books && books->dataSource() ? books->dataSource()->editingContext() : nullptr;
}

void SDMBookController::updateTitle()
{
    OVObject* shown = book();
    Ref<String> title = shown ? shown->stringRepresentation() : nullptr;
    // A book without a title text leaves the window's title as it is.
    if (Window* bookWindow = window(); bookWindow && title && title->length() > 0)
        bookWindow->setTitle(*title);
}

void SDMBookController::save(Object*)
{
    if (OVEditingContext* context = bookContext())
        context->saveChanges();
}

void SDMBookController::revert(Object*)
{
    if (OVEditingContext* context = bookContext())
        context->refetch();
    // The reload follows the refetch, as the outline would otherwise go on showing the rows from
    // before.
    reloadOutline();
}

void SDMBookController::reportMessage(int number)
{
    SRErrorManager::inputMessage(*SRErrorManager::messageForErrorCode(number, docuvaneProjectKey()));
}

void SDMBookController::printLaTeX()
{
    OVEditingContext* context = bookContext();
    // The test covers the whole editing context, so an unsaved change to another of its records
    // holds up printing as well.
    if (context && context->hasChanges()) {
        reportMessage(unsavedChangesMessage);
        return;
    }
    if (OVObject* printed = book())
        latexForm_.show("LaTeXPrint", *printed, make<SDMPrintLateXController>());
    else
        Application::beep();
}

// Returns whether the panel gave an answer; `title` is null when that answer is empty. Callers can
// so tell a dismissed panel from an emptied field: rename and the renaming of a chapter store the
// null and clear the title, while addChapter and createSection make nothing in either case.
bool SDMBookController::askTitle(const char* panelTitle, Object* value, Ref<String>& title)
{
    SRInfoCenter& translations = SRInfoCenter::infoCenter();
    Ref<Object> answer = GetObjectNameController::controller().runWithTitle(translations.translationForKey(String::withUTF8(panelTitle).get()).get(),
        value, translations.translationForKey("Title"_s.get()).get());
    auto* text = as<String>(nilForNull(answer).get());
    title = text && text->length() > 0 ? Ref<String>(text) : nullptr;
    return answer != nullptr;
}

void SDMBookController::rename(Object*)
{
    OVObject* shown = book();
    if (!shown)
        return;
    Ref<String> title;
    if (!askTitle("Rename Document", nilForNull(shown->valueForKey(*"title"_s)).get(), title))
        return;
    shown->takeValueForKey(title.get(), &*"title"_s);
    updateTitle();
}

// The record is already inserted into the book's context when it is returned. Callers therefore
// ask for the title first, so that a dismissed panel leaves no record behind. A missing context,
// an unknown entity and a refused insertion all give null and a line in the log.
Ref<OVObject> SDMBookController::createRecord(const char* entityName)
{
    OVEditingContext* context = bookContext();
    Ref<OVEntity> entity = context ? context->entityNamed(*String::withUTF8(entityName), true) : nullptr;
    Ref<OVObject> record = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    if (!record || !context->insertObject(*record)) {
        SRLog("The book's context makes no %s", entityName);
        return nullptr;
    }
    return record;
}

void SDMBookController::addChapter()
{
    OVObject* shown = book();
    Ref<String> title;
    if (!shown || !askTitle("New Chapter", "<title>"_s.get(), title) || !title)
        return;
    Ref<OVObject> chapter = createRecord("SDM_Chapter");
    if (!chapter)
        return;
    shown->addObjectToBothSidesOfRelationshipWithKey(chapter.get(), *"chapters"_s);
    chapter->takeValueForKey(title.get(), &*"title"_s);
    reloadOutline();
}

void SDMBookController::createSection()
{
    OVObject* item = selectedItem();
    // A selected chapter takes the new document itself; a selected entry passes it on to the
    // chapter it belongs to.
    OVObject* chapter = isChapter(item) ? item : item ? chapterOfEntry(*item) : nullptr;
    if (!isChapter(chapter)) {
        Application::beep();
        return;
    }
    Ref<String> title;
    if (!askTitle("Create Document", "<title>"_s.get(), title) || !title)
        return;
    Ref<OVObject> section = createRecord("SDM_Document");
    Ref<OVObject> entry = section ? createRecord("SDM_Chapter_sections") : nullptr;
    if (!entry)
        return;
    section->takeValueForKey(title.get(), &*"title"_s);
    chapter->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *"chapter_sections"_s);
    // The provisional number puts the entry last until the renumbering: in a chapter with entries
    // 0, 1 and 2 the new one gets 1000 and so sorts as the fourth.
    setNumber(*entry, appendedSortIndex);
    entry->takeValueForKey(section.get(), &*"section"_s);
    SDMBook::updateSortIndexesForChapterSectionsOfChapter(*chapter);
    reloadOutline();
    // An entry has a row only after the reload and while its chapter is open, so the chapter is
    // expanded before the entry is selected.
    if (OutlineView* outline = outlineView())
        outline->expandItem(chapter);
    selectItem(entry.get());
}

void SDMBookController::deleteSelection(Object*) { remove(); }

void SDMBookController::remove()
{
    // Held by a Ref, because the chapter or book it is removed from may be its last owner.
    Ref<OVObject> item(selectedItem());
    OVObject* shown = book();
    if (!item || !shown)
        return;
    if (isChapter(item.get())) {
        shown->removeObjectFromBothSidesOfRelationshipWithKey(item.get(), *"chapters"_s);
        SDMBook::updateSortIndexesForChaptersOfBook(*shown);
        reloadOutline();
        return;
    }
    // Sections inside a document are no entries and give null here, so the command leaves them
    // alone.
    OVObject* chapter = isEntry(item.get()) ? chapterOfEntry(*item) : nullptr;
    if (!chapter)
        return;
    Ref<OVObject> keptChapter(chapter);
    // The entry goes; the document it stands for stays.
    chapter->removeObjectFromBothSidesOfRelationshipWithKey(item.get(), *"chapter_sections"_s);
    SDMBook::updateSortIndexesForChapterSectionsOfChapter(*chapter);
    reloadWithChildren(chapter);
}

void SDMBookController::itemDoubleClicked()
{
    OutlineView* outline = outlineView();
    // A double click outside the rows gives -1, and the selected item is used instead.
    const long row = outline ? outline->clickedRow() : -1;
    auto* item = row >= 0 ? as<OVObject>(outline->itemAtRow(row)) : selectedItem();
    if (!item)
        return;
    if (isChapter(item)) {
        Ref<String> title;
        if (askTitle("Rename Chapter", nilForNull(item->valueForKey(*"title"_s)).get(), title)) {
            item->takeValueForKey(title.get(), &*"title"_s);
            reloadWithChildren(item);
        }
        return;
    }
    openDocumentOf(item);
}

void SDMBookController::openDocumentOf(OVObject* item)
{
    // An entry leads to its document and a section stands for itself; a chapter has nothing to
    // open.
    OVObject* section = isEntry(item) ? recordForKey(*item, "section") : isSection(item) ? item : nullptr;
    OVObject* root = SDMSection::rootSectionForSection(section);
    FBMarkupController* controller = windowController();
    if (!root || !controller)
        return;
    controller->openViewerForObject(root, nullptr, true);
    // The viewer is opened for the root document, and a section further down is then reached by
    // notification. The notification has to come second, since the viewer must exist to receive
    // it.
    if (section != root && section->objectID())
        NotificationCenter::defaultCenter().postNotificationName(SDMJumpToSectionNotificationName, this,
            Dictionary::withEntries({{"sectionID"_s, Ref<Object>(section->objectID())}}).get());
}

void SDMBookController::bookmarkObject(Object* object)
{
    if (FBMarkupController* controller = windowController())
        controller->bookmarkObject(object);
}

// Keeps the objects of one kind only, the first found in the order chapter, entry, section. Of one
// chapter, two entries and a section just the chapter is returned; without the chapter it would be
// the two entries. With none of the three kinds the result is an empty array, not null.
Ref<Array> SDMBookController::sisterObjectsForObjects(const Array& objects)
{
    for (bool (*kind)(const OVObject*) : {&isChapter, &isEntry, &isSection}) {
        Array::Elements found;
        for (const auto& object : objects.elements())
            if (kind(as<OVObject>(object.get())))
                found.push_back(object);
        if (!found.empty())
            return Array::withElements(std::move(found));
    }
    return Array::array();
}

// The outline.

void SDMBookController::reloadOutline()
{
    OutlineView* outline = outlineView();
    if (!outline)
        return;
    // The width is read before the reload and set again after it, so that reloading does not undo
    // the width the column had.
    TableColumn* column = outline->outlineTableColumn();
    const double width = column ? column->width() : 0;
    outline->reloadData();
    if (column)
        column->setWidth(width);
}

void SDMBookController::reloadWithChildren(OVObject* item)
{
    if (OutlineView* outline = outlineView())
        outline->reloadItem(item, true);
}

OVObject* SDMBookController::selectedItem() const
{
    OutlineView* outline = outlineView();
    const long row = outline ? outline->selectedRow() : -1;
    return row >= 0 ? as<OVObject>(outline->itemAtRow(row)) : nullptr;
}

void SDMBookController::selectItem(OVObject* item)
{
    OutlineView* outline = outlineView();
    // An item inside a closed branch has no row and gives -1; the selection then stays as it was.
    const long row = outline ? outline->rowForItem(item) : -1;
    if (row >= 0)
        outline->selectRow(row, false);
}

// The outline asks for an item's children one by one right after their number: they are sorted
// once, when the number is asked, not at every child of a long chapter.
long SDMBookController::outlineViewNumberOfChildrenOfItem(OutlineView*, Object* item)
{
    // The flag is needed because the root is asked for as a null item: countedItem_ alone could
    // not tell a counted root from nothing counted yet. The list holds Refs, which keep the
    // children alive while the outline works with bare pointers.
    counted_ = true;
    countedItem_ = item;
    countedChildren_.clear();
    for (OVObject* child : childrenOf(book(), as<OVObject>(item)))
        countedChildren_.emplace_back(child);
    return static_cast<long>(countedChildren_.size());
}

Object* SDMBookController::outlineViewChildOfItem(OutlineView* outlineView, long index, Object* item)
{
    // A question about another item than the one counted last counts again and replaces the list.
    if (!counted_ || countedItem_.get() != item)
        outlineViewNumberOfChildrenOfItem(outlineView, item);
    return index >= 0 && static_cast<size_t>(index) < countedChildren_.size() ? countedChildren_[static_cast<size_t>(index)].get() : nullptr;
}

// Asks childrenOf directly instead of the counting method, so that this question does not replace
// the list kept for the item being read.
bool SDMBookController::outlineViewIsItemExpandable(OutlineView*, Object* item) { return item && !childrenOf(book(), as<OVObject>(item)).empty(); }

Object* SDMBookController::outlineViewObjectValueForTableColumnByItem(OutlineView*, TableColumn*, Object* item)
{
    auto* record = as<OVObject>(item);
    if (!record)
        return nullptr;
    // An entry has no title of its own to show and appears under its document's; without a
    // document its cell stays empty.
    OVObject* titled = isEntry(record) ? recordForKey(*record, "section") : record;
    return titled ? nilForNull(titled->valueForKey(*"title"_s)).get() : nullptr;
}

bool SDMBookController::outlineViewWriteItemsToPasteboard(OutlineView*, Array* items, Pasteboard* pasteboard)
{
    return writeRecordsToPasteboard(items, pasteboard);
}

unsigned SDMBookController::outlineViewValidateDropProposedItemProposedChildIndex(OutlineView*, DraggingInfo*, Object*, long)
{
    // Every place is allowed while dragging. Whether the records fit is decided at the drop, where
    // a message can tell the person why not.
    return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
}

bool SDMBookController::outlineViewAcceptDropItemChildIndex(OutlineView*, DraggingInfo* info, Object* item, long index)
{
    if (!info)
        return false;
    return acceptDroppedRecords(droppedRecordsOfEntity(*info, bookContext(), nullptr), as<OVObject>(item), index);
}

void SDMBookController::moveEntryToChapter(OVObject& entry, OVObject& chapter)
{
    OVObject* from = chapterOfEntry(entry);
    if (from == &chapter)
        return;
    // Between leaving one chapter and joining the next the entry may have no other owner.
    Ref<OVObject> kept(&entry);
    if (from)
        from->removeObjectFromBothSidesOfRelationshipWithKey(&entry, *"chapter_sections"_s, true);
    chapter.addObjectToBothSidesOfRelationshipWithKey(&entry, *"chapter_sections"_s);
}

// The last usable record decides how the whole drop is treated: documents dropped on a chapter get
// new entries there, entries move to a chapter, and chapters change their order in the book.
// Records of other kinds are left out, and a drop of nothing else is refused without a message.
bool SDMBookController::acceptDroppedRecords(const std::vector<OVObject*>& records, OVObject* target, long index)
{
    std::vector<Ref<OVObject>> kept;
    for (OVObject* record : records)
        if (isChapter(record) || isEntry(record) || isSection(record))
            kept.emplace_back(record);
    if (kept.empty())
        return false;
    OVObject* last = kept.back().get();
    OutlineView* outline = outlineView();
    OVObject* shown = book();

    if (isChapter(target) && isSection(last)) {
        // The index of the drop plays no part here: new entries go to the end, numbered 1000, 1001
        // and so on in the order of the records.
        long long sortIndex = appendedSortIndex;
        for (const Ref<OVObject>& record : kept) {
            Ref<OVObject> entry = createRecord("SDM_Chapter_sections");
            if (!entry)
                return false;
            target->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *"chapter_sections"_s);
            setNumber(*entry, sortIndex++);
            entry->takeValueForKey(record.get(), &*"section"_s);
        }
        SDMBook::updateSortIndexesForChapterSectionsOfChapter(*target);
        reloadWithChildren(target);
        if (outline)
            outline->expandItem(target);
        return true;
    }

    // Entries dropped into a chapter (at the index) or between chapters (into the one above).
    OVObject* chapter = isChapter(target) ? target : nullptr;
    // Between chapters the index counts the chapters above the drop, so 3 means chapters[2]. At
    // index 0 there is no chapter above, and the entries end at the message below.
    if (!target && index > 0 && isEntry(last)) {
        const std::vector<OVObject*> chapters = childrenOf(shown, nullptr);
        chapter = static_cast<size_t>(index - 1) < chapters.size() ? chapters[static_cast<size_t>(index - 1)] : nullptr;
    }
    if (chapter && isEntry(last)) {
        long long insertion = 0;
        if (target) {
            const std::vector<OVObject*> entries = SDMSection::sortedMembers(*chapter, *"chapter_sections"_s);
            // A negative index means a drop on the chapter itself and appends; an index beyond the
            // end is cut to the number of entries.
            insertion = index < 0 ? static_cast<long long>(entries.size()) : std::min<long long>(index, static_cast<long long>(entries.size()));
            // Moves the following entries out of the way. With A, B, C and D numbered 0 to 3 and C
            // dropped at index 1, B, C and D get 10001, 10002 and 10003; C then gets 1, and
            // renumbering yields A, C, B, D.
            for (size_t position = static_cast<size_t>(insertion); position < entries.size(); ++position)
                setNumber(*entries[position], droppedSortIndexOffset + static_cast<long long>(position));
        }
        OVObject* lastSource = nullptr;
        long long position = 0;
        for (const Ref<OVObject>& record : kept) {
            if (!isEntry(record.get()))
                continue;
            if (OVObject* from = chapterOfEntry(*record); from != chapter) {
                lastSource = from;
                moveEntryToChapter(*record, *chapter);
            }
            // Only entries advance the position, so records of other kinds in the drop leave no
            // gap in the numbers.
            setNumber(*record, insertion + position++);
        }
        if (lastSource) {
            SDMBook::updateSortIndexesForChapterSectionsOfChapter(*lastSource);
            reloadWithChildren(lastSource);
        }
        SDMBook::updateSortIndexesForChapterSectionsOfChapter(*chapter);
        reloadWithChildren(chapter);
        if (outline)
            outline->expandItem(chapter);
        if (target)
            selectItem(last);
        return true;
    }

    if (!target && isChapter(last) && shown) {
        // The scheme is the same as for entries, applied to the book's chapters.
        const std::vector<OVObject*> chapters = childrenOf(shown, nullptr);
        const long long insertion = index < 0 ? static_cast<long long>(chapters.size()) : std::min<long long>(index, static_cast<long long>(chapters.size()));
        for (size_t position = static_cast<size_t>(insertion); position < chapters.size(); ++position)
            setNumber(*chapters[position], droppedSortIndexOffset + static_cast<long long>(position));
        long long position = 0;
        for (const Ref<OVObject>& record : kept)
            if (isChapter(record.get()) && recordForKey(*record, "backTo_Book_chapters") == shown)
                setNumber(*record, insertion + position++);
        SDMBook::updateSortIndexesForChaptersOfBook(*shown);
        reloadOutline();
        return true;
    }

    // Nothing has been changed when this point is reached. A document dropped on an entry, for
    // example, brings the message and then opens that entry's document.
    reportMessage(misplacedDropMessage);
    openDocumentOf(target);
    return false;
}

// The abstract.

void SDMBookController::createAbstractDrawer()
{
    projectResourcesBundle(*"DocuvaneDesktop"_s);
    abstractMarkupCarrier_ = loadSmibNamed(*"AbstractDrawer"_s, this);
    if (abstractMarkupCarrier_ && !mainWin_)
        mainWin_ = as<Window>(abstractMarkupCarrier_->rootWindow());
    // Loading the form with this controller as owner connects the text view, so the outlet can be
    // tested only now. On failure abstractDrawer_ stays null: showAbstract beeps and tries the
    // loading again at the next call.
    Window* form = mainWin_.get();
    TextView* textView = abstractTextView();
    if (!abstractMarkupCarrier_ || !form || !textView) {
        SRLog("The form AbstractDrawer could not be loaded: the book has no abstract drawer");
        abstractMarkupCarrier_ = nullptr;
        return;
    }
    abstractTextStorage_ = make<SDMTextStorage>();
    textView->setTextStorage(*abstractTextStorage_);
    auto* stored = book() ? as<String>(nilForNull(book()->valueForKey(*"abstract"_s)).get()) : nullptr;
    Ref<MutableAttributedString> text = SDMSection::attributedStringFromXMLRepresentation(stored, nullptr, nullptr);
    abstractTextStorage_->beginEditing();
    abstractTextStorage_->setAttributedString(*text);
    abstractTextStorage_->endEditing();
    // The delegate is set only after the stored text is in place. Set earlier, the filling would
    // count as an edit and write the abstract back into the book.
    abstractTextStorage_->setDelegate(this);

    auto* size = as<Array>(nilForNull(presentationInfoDic_->objectForKey("abstractDrawerSize")));
    auto* storedWidth = size && size->count() > 0 ? as<Number>(size->objectAtIndex(0)) : nullptr;
    // A stored width below the least one is raised to it, and a missing one is replaced by it.
    const double width = storedWidth ? std::max(storedWidth->doubleValue(), SDMLeastDrawerWidth) : SDMLeastDrawerWidth;
    // The Ref keeps the content alive while it belongs to neither window: an empty view takes its
    // place in the form before the drawer receives it.
    Ref<View> content(form->contentView());
    form->setContentView(make<View>(content->frame()).get());
    content->setFrame(Rect {{0, 0}, {width, abstractDrawerHeight}});
    content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    abstractDrawer_ = make<Drawer>(Size {width, abstractDrawerHeight}, MaxXEdge);
    abstractDrawer_->setContentView(content.get());
    // The drawer hangs on the book's window, not on the form its content came from, and must take
    // the keyboard for the abstract to be typed in.
    abstractDrawer_->setParentWindow(window());
    abstractDrawer_->window().setTakesKeyboard(true);
}

void SDMBookController::showAbstract(Object* sender)
{
    if (!abstractDrawer_)
        createAbstractDrawer();
    if (!abstractDrawer_) {
        Application::beep();
        return;
    }
    abstractDrawer_->toggle(sender);
}

void SDMBookController::textStorageDidProcessEditing(TextStorage& storage)
{
    if (&storage != abstractTextStorage_.get())
        return;
    if (!abstractTextStorage_->suppressModificationNotification()) {
        const Range edited = abstractTextStorage_->editedRange();
        // After a single typed character the attributes are put right first, so that the styling
        // of the edited lines starts from them.
        if (edited.length == 1)
            abstractTextStorage_->fixAttributesAfterInsertingSingleCharacterInRange(edited);
        SDMDocumentController::styleEditedLines(*abstractTextStorage_, edited);
    }
    // Suppressed changes skip the styling above but are still stored in the book.
    OVObject* shown = book();
    if (!shown)
        return;
    // shutdownProperties works on a copy, so the text on screen keeps its attributes. Only the
    // characters of the result are stored, which createAbstractDrawer later reads back as XML.
    auto stored = make<MutableAttributedString>(static_cast<const AttributedString&>(*abstractTextStorage_));
    shutdownProperties(*stored);
    shown->takeValueForKey(String::withCharacters(stored->string()->characters()).get(), &*"abstract"_s);
}
