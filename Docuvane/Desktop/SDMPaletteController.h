#pragma once

#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Quarivo/Designer/InspectorOutlets.h"

#include <optional>

class Dictionary;
class GSMarkupCarrier;
class Image;
class MutableDictionary;
class PopUpButton;
class SDMDocumentTextView;
class TableView;
class Window;

// The symbol palette: panes of symbols (the resource "TessarinePalette.plist" of the document
// framework), each row a symbol's picture, the Ctrl keys that type it in a formula and its LaTeX.
// A double click puts the symbol into the formula being edited, through the document text view
// that shows it, and only where that view lets its text change. Its window is the form
// "SDMPalette". Main thread only.
//
// Ownership: the shared controller keeps its markup carrier; outlets are weak.
class SDMPaletteController : public Object, public TableViewDataSource, public TableViewDelegate, public WindowDelegate {
    OBJECT_CLASS(SDMPaletteController)
    INSPECTOR_OUTLET(TableView, strokeTableView)
    INSPECTOR_OUTLET(PopUpButton, panePopUpButton)
public:
    // Each row of the table is this high, in points.
    static constexpr double RowHeight = 27;

    // The shared palette, its form loaded on first use.
    static SDMPaletteController& controller();
    SDMPaletteController();
    ~SDMPaletteController() override;

    // The panes of the resource: dictionaries with "name" and "entries".
    static const Array& panes();
    // The picture shown for an entry without one of its own.
    static Image* keyImage();

    // Titles the window "Palette" and brings it to the front as key window.
    void showMainWin();
    Window* mainWin() const { return mainWin_.get(); }
    void paneSelected(Object* sender);
    // The selected pane, a copy whose "entries" are mutable, held by its pop-up item.
    MutableDictionary* selectedPaneDic();
    // The sequence column's text of an entry: its "sequence", else "Ctrl-<control> <select>" or
    // "Ctrl-<control>", else empty.
    static Ref<String> sequenceOfEntry(const Dictionary& entry);
    // The symbol of the selected row into the formula being edited.
    void entryDoubleClicked();
    // The code of an entry's "unicode" text: four hexadecimal digits after "0x"; none without the
    // prefix, 0 for a text that does not read as a character (also the surrogate range).
    static std::optional<char16_t> unicodeOfEntry(const Dictionary& entry);
    void help(Object* sender);

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    bool tableViewShouldEditTableColumnRow(TableView* tableView, TableColumn* column, long row) override { return false; }

private:
    bool load();
    // The entry with its picture, loaded and kept on first use.
    Dictionary* entryWithImageAtRow(long row);
    // The view showing the formula being edited, when it lets its text change; nil else.
    static SDMDocumentTextView* editableViewOfFormulaBeingEdited();

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<Window> mainWin_;
    // The sequence text last answered, kept until the table asks again.
    Ref<String> shownSequence_;
};
