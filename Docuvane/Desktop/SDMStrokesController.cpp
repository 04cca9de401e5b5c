/*
 * Edits a property list of key records in memory and writes it back once it passes the checks.
 * awakeFromSleep fills strokes_, and both tables read and change those same dictionaries through
 * recordAtRow, so there is no separate view state to copy back. The second table and the text
 * fields follow the selection in the first. Edits go straight into the records and mark the window
 * edited; nearly all checking waits for save, which runs write and faultOfEntries. load must have
 * run before the outlets and the window can be used.
 */
#include "Docuvane/Desktop/SDMStrokesController.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Docuvane/Formulas/Entry/SDMStrokeManager.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"

#include <set>

DEFINE_CLASS(SDMStrokesController, Object,
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.adopts<ControlTextEditingDelegate>();
    OUTLET_SETTER(SDMStrokesController, ControlRecordTableView, controlRecordTableView);
    OUTLET_SETTER(SDMStrokesController, SelectionRecordTableView, selectionRecordTableView);
    OUTLET_SETTER(SDMStrokesController, StrokeRadio, strokeRadio);
    OUTLET_SETTER(SDMStrokesController, LatexField, latexField);
    OUTLET_SETTER(SDMStrokesController, UnicodeField, unicodeField);
    c.method("save:", &SDMStrokesController::save);
    c.method("strokeRadioClicked:", &SDMStrokesController::strokeRadioClicked);
    c.method("addControlRecord:", &SDMStrokesController::addControlRecord);
    c.method("removeControlRecord:", &SDMStrokesController::removeControlRecord);
    c.method("addSelectRecord:", &SDMStrokesController::addSelectRecord);
    c.method("removeSelectRecord:", &SDMStrokesController::removeSelectRecord););

namespace {

// The stroke types in the order of the radio cells.
constexpr const char* strokeTypes[] = {"QuickStroke", "SelectStroke", "ParameterStroke"};
// Their control characters are editing keys: delete forward, backspace, tab, line feed, Return.
constexpr std::u16string_view editingKeyLetters = u"dhijm";

String* strokeMapText(const Dictionary& record, const char* key) { return as<String>(record.objectForKey(key)); }

// Takes exactly one lower-case letter: "a" passes, while "A", "ab", "d" and a missing text fail.
bool isControlLetter(const String* text)
{
    if (!text || text->length() != 1)
        return false;
    const char16_t letter = text->characters()[0];
    return letter >= u'a' && letter <= u'z' && editingKeyLetters.find(letter) == std::u16string_view::npos;
}

// The length limit comes first, then the digits, then the conversion, which must give a non-zero
// code. "3b1" gets as far as the conversion; "12345" fails on length and "3g" on its second
// character.
bool isStrokeCode(const String* text)
{
    if (!text || text->length() < 1 || text->length() > 4)
        return false;
    return text->characters().find_first_not_of(u"0123456789abcdefABCDEF") == std::u16string::npos && SDMStrokeManager::strokecodeOfHexText(text) != 0;
}

// The name, for example "Ctrl-a", only starts the message. The first faulty record ends the check,
// so a list with several faults reports one at a time.
std::optional<std::string> faultOfSelection(const Dictionary& entry, const std::string& name)
{
    auto* records = as<Array>(entry.objectForKey("Selection"));
    if (!records || records->isEmpty())
        return name + " chooses among no selection records";
    std::set<std::u16string> keys;
    for (const Ref<Object>& each : *records) {
        auto* record = as<Dictionary>(each.get());
        String* key = record ? strokeMapText(*record, "selectChar") : nullptr;
        // The insert is part of the test: it fails for a key already in the set, so two records
        // with "x" are refused at the second. Unlike the Ctrl letter, a key here may be any single
        // character, and "x" and "X" count as different.
        if (!key || key->length() != 1 || !keys.insert(key->characters()).second)
            return name + " has a selection record without a key of its own";
        if (!isStrokeCode(strokeMapText(*record, "strokecode")))
            return name + " " + key->utf8() + " has no code of one to four hexadecimal digits";
    }
    return std::nullopt;
}

} // namespace

// The process name decides by its ending, so a name with something in front of "Tessarine" also
// gets the bundled map. An empty setting counts as no setting.
Ref<String> SDMStrokesController::strokeMapPath()
{
    Ref<String> process = ProcessInfo::processInfo().processName();
    if (process && process->hasSuffix(*"Tessarine"_s))
        return pathForResource(*"default"_s, "strokemap"_s.get(), docuvaneProjectKey());
    Ref<String> set = UserDefaults::standardUserDefaults().stringForKey(*"SDMStrokeMapPath"_s);
    return set && set->length() > 0 ? set : nullptr;
}

// The entries start as an empty array, not null, because strokes() dereferences them even before
// load has run.
SDMStrokesController::SDMStrokesController(Ref<String> path) : path_(std::move(path)), strokes_(MutableArray::array()) {}

SDMStrokesController::~SDMStrokesController() = default;

SDMStrokesController& SDMStrokesController::showEditor()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SDMStrokesController* shared = [] {
        auto* made = new SDMStrokesController(strokeMapPath());
        made->load();
        return made;
    }();
    if (Window* window = shared->mainWin()) {
        // A hidden window reads the file again, which drops edits that were not saved. A window
        // still on screen is just brought forward and keeps them.
        if (!window->isVisible())
            shared->awakeFromSleep();
        window->makeKeyAndOrderFront(nullptr);
    }
    return *shared;
}

bool SDMStrokesController::load()
{
    // The carrier marks that the form was loaded. A second call answers from the window alone and
    // reads neither the form nor the map again, so edits survive it.
    if (markupCarrier_)
        return mainWin_.get() != nullptr;
    // The form is a resource of this library's bundle.
    projectResourcesBundle(*"DocuvaneDesktop"_s);
    markupCarrier_ = loadSmibNamed(*"SDMStrokeMapEditor"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_)
        SRLog("The form SDMStrokeMapEditor could not be loaded: the stroke map editor shows nothing");
    // Runs even when the form failed to load, so the entries are read from the file and strokes()
    // works without a window. The steps inside therefore test every outlet for null.
    awakeFromSleep();
    return mainWin_.get() != nullptr;
}

void SDMStrokesController::awakeFromSleep()
{
    for (TableView* table : {controlRecordTableView(), selectionRecordTableView()}) {
        if (table) {
            table->setDataSource(this);
            table->setDelegate(this);
        }
    }
    for (TextField* field : {latexField(), unicodeField()}) {
        if (field)
            field->setDelegate(this);
    }
    // The old entries are dropped before the file is read, so a failed read shows an empty editor
    // and never the former content.
    strokes_ = MutableArray::array();
    Ref<Data> contents = path_ ? Data::withContentsOfFile(*path_) : nullptr;
    Ref<Array> entries;
    try {
        // Three cases end with no entries: no path or no readable file, a property list whose root
        // is not an array, and text that does not parse. Only the last throws and is logged here.
        entries = contents ? as<Array>(PropertyList::propertyListFromData(*contents)) : nullptr;
    } catch (const Exception& exception) {
        SRLog("The stroke map %@ is no property list (%@): the editor is empty", path_.get(), &exception.reason());
    }
    for (const Ref<Object>& each : entries ? entries->elements() : Array::Elements {}) {
        // Elements that are not dictionaries are left out. The copy makes the entry itself
        // changeable; its "Selection" list is made so later, by selectionOfSelectedEntry.
        if (auto* entry = as<Dictionary>(each.get()))
            strokes_->addObject(MutableDictionary::withDictionary(*entry).get());
    }
    if (mainWin_)
        mainWin_->setDocumentEdited(false);
    if (TableView* table = controlRecordTableView())
        table->reloadData();
    // Blanks the code and LaTeX fields, which could still show text of a record from before the
    // reload.
    showEntry(nullptr);
}

// Goes through the entries in order and returns the first fault found. An entry fresh from
// addControlRecord has no letter, so the map cannot be saved until that entry is filled in or
// removed.
std::optional<std::string> SDMStrokesController::faultOfEntries(const Array& entries)
{
    std::set<std::u16string> letters;
    for (const Ref<Object>& each : entries) {
        auto* entry = as<Dictionary>(each.get());
        String* letter = entry ? strokeMapText(*entry, "controlChar") : nullptr;
        if (!isControlLetter(letter))
            return "an entry has no Ctrl letter a to z (d, h, i, j and m are editing keys)";
        const std::string name = "Ctrl-" + letter->utf8();
        if (!letters.insert(letter->characters()).second)
            return name + " is there twice";
        String* type = strokeMapText(*entry, "StrokeType");
        if (type && type->isEqualToString("SelectStroke"_s.get())) {
            // A selection entry is judged by its records alone. A "strokecode" of its own is not
            // looked at, whereas the other two types must have one.
            if (auto fault = faultOfSelection(*entry, name))
                return fault;
        } else if (!type || (!type->isEqualToString("QuickStroke"_s.get()) && !type->isEqualToString("ParameterStroke"_s.get()))) {
            return name + " has no stroke type";
        } else if (!isStrokeCode(strokeMapText(*entry, "strokecode"))) {
            return name + " has no code of one to four hexadecimal digits";
        }
    }
    return std::nullopt;
}

// Each step guards the next, and the file is touched last: the path, the entries, the text read
// back, then the write. Every return of false has set the fault, which save logs.
bool SDMStrokesController::write(std::string& fault) const
{
    if (!path_) {
        fault = "no stroke map path is set";
        return false;
    }
    if (auto refused = faultOfEntries(*strokes_)) {
        fault = *refused;
        return false;
    }
    Ref<Data> contents = PropertyList::openStepText(strokes_.get())->dataUsingEncoding(StringEncoding::UTF8);
    Ref<MutableDictionary> readBack = contents ? SDMStrokeManager::strokesFromData(*contents, *path_) : nullptr;
    // The reader gives a dictionary, so entries that it skips or that share a key make the count
    // smaller. Five entries read back as four refuse the save. The contents of the entries are not
    // compared, just their number.
    if (!readBack || readBack->count() != strokes_->count()) {
        fault = "the stroke manager does not read the text back";
        return false;
    }
    if (!contents->writeToFile(*path_, true)) {
        fault = "the file could not be written";
        return false;
    }
    return true;
}

void SDMStrokesController::save(Object*)
{
    std::string fault;
    if (!write(fault)) {
        SRLog("The stroke map %@ was not saved: %s", path_.get(), fault);
        Application::beep();
        return;
    }
    if (mainWin_)
        mainWin_->setDocumentEdited(false);
}

void SDMStrokesController::markEdited()
{
    if (mainWin_)
        mainWin_->setDocumentEdited(true);
}

// Gives the stored dictionary itself, not a copy, so callers change the map through it. Without a
// selected row the row number is negative and recordAtRow answers null.
MutableDictionary* SDMStrokesController::selectedEntry() const
{
    TableView* table = controlRecordTableView();
    return table ? recordAtRow(table, table->selectedRow()) : nullptr;
}

// This reading method can change the entry: an immutable list is replaced by a mutable copy on
// first use. Both the row count and the row lookup come through here, so they agree on the same
// list. The replacement does not mark the window edited.
MutableArray* SDMStrokesController::selectionOfSelectedEntry() const
{
    MutableDictionary* entry = selectedEntry();
    auto* records = entry ? as<Array>(entry->objectForKey("Selection")) : nullptr;
    if (!records)
        return nullptr;
    // A mutable list is not enough, since its records are edited too. When all are mutable the
    // same list is returned each time, so records found earlier stay the ones in the map.
    if (auto* mutableRecords = as<MutableArray>(records); mutableRecords) {
        bool allMutable = true;
        for (const Ref<Object>& each : *mutableRecords)
            allMutable = allMutable && as<MutableDictionary>(each.get());
        if (allMutable)
            return mutableRecords;
    }
    auto copy = MutableArray::array();
    for (const Ref<Object>& each : *records) {
        if (auto* record = as<Dictionary>(each.get()))
            copy->addObject(MutableDictionary::withDictionary(*record).get());
    }
    // Without putting the copy back into the entry, later edits would go to a list that the map
    // does not contain. Elements that are not dictionaries are lost at this point.
    entry->setObjectForKey(copy.get(), "Selection");
    return copy.get();
}

MutableDictionary* SDMStrokesController::selectedSelectionRecord() const
{
    TableView* table = selectionRecordTableView();
    return table ? recordAtRow(table, table->selectedRow()) : nullptr;
}

void SDMStrokesController::strokeRadioClicked(Object*)
{
    MutableDictionary* entry = selectedEntry();
    Matrix* radio = strokeRadio();
    const long row = radio ? radio->selectedRow() : -1;
    // The radio row is an index into strokeTypes, so row 1 stores "SelectStroke". Changing the
    // type leaves the entry's code and selection records in place, and switching back finds them
    // again.
    if (!entry || row < 0 || row >= static_cast<long>(std::size(strokeTypes)))
        return;
    entry->setObjectForKey(String::withUTF8(strokeTypes[row]).get(), "StrokeType");
    markEdited();
    if (TableView* table = controlRecordTableView())
        table->reloadData();
}

void SDMStrokesController::addControlRecord(Object*)
{
    // The new entry is an empty dictionary at the end of the list; its keys appear as the cells
    // and fields are filled in.
    strokes_->addObject(MutableDictionary::dictionary().get());
    markEdited();
    if (TableView* table = controlRecordTableView())
        table->noteNumberOfRowsChanged();
}

void SDMStrokesController::removeControlRecord(Object*)
{
    TableView* table = controlRecordTableView();
    if (!selectedEntry())
        return;
    // A non-null selectedEntry has already shown that the table exists and that its selected row
    // lies within the list, so the cast cannot meet a negative row.
    strokes_->removeObjectAtIndex(static_cast<size_t>(table->selectedRow()));
    markEdited();
    table->noteNumberOfRowsChanged();
    // The selection is asked for again after the removal, because the entry shown before is gone.
    // If no row is selected now, the fields are cleared.
    showEntry(selectedEntry());
}

void SDMStrokesController::addSelectRecord(Object*)
{
    MutableDictionary* entry = selectedEntry();
    if (!entry)
        return;
    // selectionOfSelectedEntry answers null for an entry that has no list, so an empty one must be
    // stored before its result is used below.
    if (!entry->objectForKey("Selection"))
        entry->setObjectForKey(MutableArray::array().get(), "Selection");
    selectionOfSelectedEntry()->addObject(MutableDictionary::dictionary().get());
    markEdited();
    if (TableView* table = selectionRecordTableView())
        table->noteNumberOfRowsChanged();
}

void SDMStrokesController::removeSelectRecord(Object*)
{
    TableView* table = selectionRecordTableView();
    if (!selectedSelectionRecord())
        return;
    // As in removeControlRecord, the check above proves the table and the row. It also means that
    // selectionOfSelectedEntry has a list to return.
    selectionOfSelectedEntry()->removeObjectAtIndex(static_cast<size_t>(table->selectedRow()));
    markEdited();
    table->noteNumberOfRowsChanged();
}

long SDMStrokesController::numberOfRowsInTableView(TableView* tableView)
{
    if (tableView == controlRecordTableView())
        return static_cast<long>(strokes_->count());
    MutableArray* records = tableView == selectionRecordTableView() ? selectionOfSelectedEntry() : nullptr;
    return records ? static_cast<long>(records->count()) : 0;
}

// Any table other than the entry table is treated as the selection table. The sign is tested
// before the cast, since a row of -1 would turn into a huge index.
MutableDictionary* SDMStrokesController::recordAtRow(TableView* tableView, long row) const
{
    MutableArray* records = tableView == controlRecordTableView() ? strokes_.get() : selectionOfSelectedEntry();
    if (!records || row < 0 || static_cast<size_t>(row) >= records->count())
        return nullptr;
    return as<MutableDictionary>(records->objectAtIndex(static_cast<size_t>(row)));
}

Object* SDMStrokesController::tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row)
{
    MutableDictionary* record = recordAtRow(tableView, row);
    // The column identifier is the dictionary key itself, so a column called "controlChar" shows
    // and edits that key with no further mapping.
    auto* key = column ? as<String>(column->identifier()) : nullptr;
    return record && key ? record->objectForKey(*key) : nullptr;
}

void SDMStrokesController::tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row)
{
    MutableDictionary* record = recordAtRow(tableView, row);
    auto* key = column ? as<String>(column->identifier()) : nullptr;
    if (!record || !key)
        return;
    auto* text = as<String>(value);
    const bool empty = !value || (text && text->length() == 0);
    // Only the Ctrl letter is checked while typing. Clearing it is allowed, and so is repeating a
    // letter that another entry has; faultOfEntries catches both on save. A refused value leaves
    // the record as it was.
    if (tableView == controlRecordTableView() && key->isEqualToString("controlChar"_s.get()) && !empty && !isControlLetter(text)) {
        SRLog("Ctrl-%@ is not taken into the stroke map: d, h, i, j and m are editing keys, and an entry is one letter a to z", text);
        Application::beep();
        return;
    }
    // An emptied cell removes its key, so the saved map holds no empty value from a table cell.
    if (empty)
        record->removeObjectForKey(*key);
    else
        record->setObjectForKey(value, *key);
    markEdited();
}

void SDMStrokesController::tableViewSelectionDidChange(Notification* notification)
{
    Object* table = notification ? notification->object().get() : nullptr;
    if (table == controlRecordTableView()) {
        showEntry(selectedEntry());
        if (TableView* selection = selectionRecordTableView()) {
            // The selected row number belongs to the former entry's list. Kept, row 2 would now
            // mean the third record of the new entry, and text typed in the fields would go there.
            selection->deselectAll(nullptr);
            selection->reloadData();
        }
    } else if (table == selectionRecordTableView()) {
        showEntry(selectedSelectionRecord() ? selectedSelectionRecord() : selectedEntry());
    }
}

// Fills the fields from an entry or a selection record, as both use the keys "strokecode" and
// "latex". Null, or a missing value, clears the field.
void SDMStrokesController::showEntry(const MutableDictionary* record)
{
    // The type belongs to entries, so the radio stays put for a selection record. Comparing
    // pointers works because selectedEntry gives the stored object. A missing or unknown type
    // leaves the radio as it was.
    if (Matrix* radio = strokeRadio(); radio && record && record == selectedEntry()) {
        String* type = strokeMapText(*record, "StrokeType");
        for (long index = 0; type && index < static_cast<long>(std::size(strokeTypes)); ++index) {
            if (type->isEqualToString(String::withUTF8(strokeTypes[index]).get()))
                radio->selectCellAtRowColumn(index, 0);
        }
    }
    const std::pair<TextField*, const char*> fields[] = {{unicodeField(), "strokecode"}, {latexField(), "latex"}};
    for (const auto& [field, key] : fields) {
        String* value = record ? strokeMapText(*record, key) : nullptr;
        if (field)
            field->setStringValue(value ? *value : *String::string());
    }
}

void SDMStrokesController::controlTextDidEndEditing(Notification* notification)
{
    Object* field = notification ? notification->object().get() : nullptr;
    const char* key = field == unicodeField() ? "strokecode" : field == latexField() ? "latex" : nullptr;
    // Uses the same order as tableViewSelectionDidChange, a selection record before its entry, so
    // the text goes to the record that the fields show.
    MutableDictionary* record = selectedSelectionRecord() ? selectedSelectionRecord() : selectedEntry();
    if (!key || !record)
        return;
    // The text is stored unchecked, even when it is empty; a wrong code is first refused on save,
    // where faultOfEntries looks at it.
    record->setObjectForKey(static_cast<TextField*>(field)->stringValue().get(), key);
    markEdited();
    for (TableView* table : {controlRecordTableView(), selectionRecordTableView()}) {
        if (table)
            table->reloadData();
    }
}
