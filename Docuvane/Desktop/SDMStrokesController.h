#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Quarivo/Designer/InspectorOutlets.h"

#include <optional>
#include <string>

class GSMarkupCarrier;
class Matrix;
class MutableArray;
class MutableDictionary;
class TextField;
class Window;

// The editor of the formula stroke map ("default.strokemap", read by SDMStrokeManager): a table of
// the Ctrl-letter entries, a table of the selected entry's selection records, the entry's type as
// a radio choice, and fields for the LaTeX and the hexadecimal code of the selected record or,
// with no record selected, of the entry. Its window is the form "SDMStrokeMapEditor".
//
// Save writes only a map that the stroke manager reads back whole: every entry a Ctrl letter once
// (never d, h, i, j or m, whose control characters are editing keys), a known type, codes of one
// to four hexadecimal digits. The text is read by the manager's reader before the file is
// replaced atomically; a refused or failed save beeps, logs the reason and keeps the window
// edited. A saved map takes effect at the next start. Main thread only.
//
// Ownership: the controller keeps its markup carrier and the entries; outlets are weak.
class SDMStrokesController : public Object, public TableViewDataSource, public TableViewDelegate, public ControlTextEditingDelegate {
    OBJECT_CLASS(SDMStrokesController)
    INSPECTOR_OUTLET(TableView, controlRecordTableView)
    INSPECTOR_OUTLET(TableView, selectionRecordTableView)
    INSPECTOR_OUTLET(Matrix, strokeRadio)
    INSPECTOR_OUTLET(TextField, latexField)
    INSPECTOR_OUTLET(TextField, unicodeField)
public:
    // The map the program edits: in the program, "default.strokemap" among the document
    // framework's resources of the running installation; elsewhere the setting
    // "SDMStrokeMapPath"; nil when there is none.
    static Ref<String> strokeMapPath();
    // The editor of the map at the path (nil: an empty editor that cannot save).
    explicit SDMStrokesController(Ref<String> path);
    ~SDMStrokesController() override;

    // The shared editor of strokeMapPath, its form loaded and the map read again whenever its
    // window is not on screen; brought to the front.
    static SDMStrokesController& showEditor();
    // Loads the form with this controller as owner and reads the map; answers whether the window
    // is there.
    bool load();
    Window* mainWin() const { return mainWin_.get(); }
    const MutableArray& strokes() const { return *strokes_; }

    // Reads the map from the path: a mutable copy of each entry; an unreadable file leaves it empty.
    void awakeFromSleep();
    void save(Object* sender);
    void strokeRadioClicked(Object* sender);
    void addControlRecord(Object* sender);
    void removeControlRecord(Object* sender);
    void addSelectRecord(Object* sender);
    void removeSelectRecord(Object* sender);
    // Why the entries may not be written, or none.
    static std::optional<std::string> faultOfEntries(const Array& entries);

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;
    void tableViewSelectionDidChange(Notification* notification) override;
    void controlTextDidEndEditing(Notification* notification) override;

private:
    MutableDictionary* selectedEntry() const;
    // The selected entry's "Selection" list, made a mutable list of mutable records.
    MutableArray* selectionOfSelectedEntry() const;
    MutableDictionary* selectedSelectionRecord() const;
    // The entry (entry table) or selection record (selection table) of the row, or nil.
    MutableDictionary* recordAtRow(TableView* tableView, long row) const;
    void markEdited();
    void showEntry(const MutableDictionary* record);
    bool write(std::string& fault) const;

    Ref<String> path_;
    Ref<MutableArray> strokes_;
    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<Window> mainWin_;
};
