/*
 * Shows a palette of formula symbols, grouped in panes, and enters a double-clicked one into the
 * formula being edited. The panes come from a property list read once; the pop-up button's
 * selected item decides which pane the table shows, and each menu item carries its own changeable
 * copy of its pane, in which loaded images are kept. A double click turns the entry's code into a
 * stroke and passes it to the formula that the formula inspector currently holds. Lists and images
 * are cached without locks, so the shared entry points insist on the main thread.
 */
#include "Docuvane/Desktop/SDMPaletteController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Desktop/SDMFormulaInspectorController.h"
#include "Docuvane/Formulas/Entry/SDMStrokeManager.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Panels/SRAssistancePanelController.h"

DEFINE_CLASS(SDMPaletteController, Object,
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.adopts<WindowDelegate>();
    OUTLET_SETTER(SDMPaletteController, StrokeTableView, strokeTableView);
    OUTLET_SETTER(SDMPaletteController, PanePopUpButton, panePopUpButton);
    c.method("paneSelected:", &SDMPaletteController::paneSelected);
    c.method("entryDoubleClicked", &SDMPaletteController::entryDoubleClicked);
    c.method("help:", &SDMPaletteController::help););

namespace {

// Message 13 of the document framework: the entry names no character.
constexpr int NoCharacterMessage = 13;
// Message 17: how the palette is used.
constexpr int PaletteHelpMessage = 17;
// The image column is at least this wide.
constexpr double ImageColumnMinimumWidth = 25;

// Answers null both for a missing resource and for one that does not parse, with a log line in
// each case. The caller has to check the type of what was read.
Ref<Object> paletteResourcePropertyList(const char* name, const char* type)
{
    Ref<String> path = pathForResource(*String::withUTF8(name), String::withUTF8(type).get(), docuvaneProjectKey());
    Ref<Data> contents = path ? Data::withContentsOfFile(*path) : nullptr;
    if (!contents) {
        SRLog("SDMPaletteController: no resource %s.%s, the palette is empty", name, type);
        return nullptr;
    }
    try {
        return PropertyList::propertyListFromData(*contents);
    } catch (const Exception& exception) {
        SRLog("SDMPaletteController: %@ is no property list (%@)", path.get(), &exception.reason());
        return nullptr;
    }
}

Ref<Image> paletteResourceImage(const String& name)
{
    Ref<String> path = pathForResource(name, "tiff"_s.get(), docuvaneProjectKey());
    return path ? Image::imageWithContentsOfFile(*path) : nullptr;
}

String* paletteTextForKey(const Dictionary& entry, const char* key)
{
    // A missing key, a value that is no string and an empty string all count as no text, so
    // callers need a single null test.
    auto* text = as<String>(entry.objectForKey(key));
    return text && text->length() > 0 ? text : nullptr;
}

} // namespace

SDMPaletteController& SDMPaletteController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SDMPaletteController* shared = [] {
        // load() runs while the static is still being initialized, so nothing it reaches may call
        // controller(): entering the initialization again is undefined behaviour.
        auto* made = new SDMPaletteController();
        made->load();
        return made;
    }();
    return *shared;
}

SDMPaletteController::SDMPaletteController() = default;

SDMPaletteController::~SDMPaletteController() = default;

const Array& SDMPaletteController::panes()
{
    assertMainThread();
    // A failed read is kept as an empty array, so it is not tried again while the process runs.
    static const Ref<Array> panes = [] {
        Ref<Array> read = as<Array>(paletteResourcePropertyList("TessarinePalette", "plist").get());
        return read ? read : Array::array();
    }();
    return *panes;
}

Image* SDMPaletteController::keyImage()
{
    assertMainThread();
    static const Ref<Image> image = paletteResourceImage(*"SymbolKey"_s);
    return image.get();
}

bool SDMPaletteController::load()
{
    // The form is a resource of this library's bundle.
    projectResourcesBundle(*"DocuvaneDesktop"_s);
    // Loading with this object as owner connects the outlets, which the set-up below depends on.
    markupCarrier_ = loadSmibNamed(*"SDMPalette"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_) {
        SRLog("The form SDMPalette could not be loaded: the palette shows nothing");
        return false;
    }
    mainWin_->setDelegate(this);
    if (PopUpButton* popUp = panePopUpButton()) {
        popUp->removeAllItems();
        // The item's title is the link back to its pane: selectedPaneDic() looks the pane up by
        // this name. A pane without a name gets no item and cannot be chosen.
        for (const Ref<Object>& pane : panes()) {
            auto* dictionary = as<Dictionary>(pane.get());
            if (String* name = dictionary ? paletteTextForKey(*dictionary, "name") : nullptr)
                popUp->addItemWithTitle(*name);
        }
        popUp->setTarget(this);
        popUp->setAction(Selector("paneSelected:"));
    }
    // The table comes after the pop-up button, because reloading asks for rows and these depend on
    // the button's selected item.
    if (TableView* table = strokeTableView()) {
        table->setDataSource(this);
        table->setDelegate(this);
        table->setRowHeight(RowHeight);
        table->setTarget(this);
        table->setDoubleAction(Selector("entryDoubleClicked"));
        if (TableColumn* column = table->tableColumnWithIdentifier(*"image"_s)) {
            auto cell = make<ImageCell>();
            cell->setImageScaling(ScaleNone);
            column->setDataCell(cell.get());
            column->setMinWidth(ImageColumnMinimumWidth);
        }
        table->reloadData();
    }
    return true;
}

void SDMPaletteController::showMainWin()
{
    if (!mainWin_)
        return;
    mainWin_->setTitle(*"Palette"_s);
    mainWin_->makeKeyAndOrderFront(nullptr);
}

void SDMPaletteController::paneSelected(Object*)
{
    // Needs no argument, since the table's questions lead to selectedPaneDic(), which reads the
    // new selection from the button itself.
    if (TableView* table = strokeTableView())
        table->reloadData();
}

MutableDictionary* SDMPaletteController::selectedPaneDic()
{
    PopUpButton* popUp = panePopUpButton();
    MenuItem* item = popUp ? popUp->selectedItem() : nullptr;
    if (!item)
        return nullptr;
    // A pane visited before is answered from its menu item, together with the images already
    // loaded into its entries.
    if (auto* held = as<MutableDictionary>(item->representedObject()))
        return held;
    Ref<MutableDictionary> copy;
    // The search runs through to the end, so of several panes with the same name the last one
    // counts.
    for (const Ref<Object>& pane : panes()) {
        auto* dictionary = as<Dictionary>(pane.get());
        String* name = dictionary ? paletteTextForKey(*dictionary, "name") : nullptr;
        if (name && name->isEqualToString(item->title().get()))
            copy = MutableDictionary::withDictionary(*dictionary);
    }
    if (!copy)
        return nullptr;
    auto* entries = as<Array>(copy->objectForKey("entries"));
    // The dictionary copy is shallow and would share its list with panes(). A list of its own lets
    // entryWithImageAtRow() replace entries without changing the property list, and a pane without
    // entries gets an empty one.
    copy->setObjectForKey(entries ? MutableArray::withArray(*entries).get() : MutableArray::array().get(), "entries");
    // The copy is kept on the menu item, which the returned bare pointer relies on once the local
    // reference is gone.
    item->setRepresentedObject(copy.get());
    return copy.get();
}

Ref<String> SDMPaletteController::sequenceOfEntry(const Dictionary& entry)
{
    // An explicit sequence wins over the composed one. Otherwise control "g" with select "a" gives
    // "Ctrl-g a", control "g" alone gives "Ctrl-g", and an entry without control gives an empty
    // string.
    if (String* sequence = paletteTextForKey(entry, "sequence"))
        return sequence;
    String* control = paletteTextForKey(entry, "control");
    if (!control)
        return String::string();
    if (String* select = paletteTextForKey(entry, "select"))
        return String::format("Ctrl-%@ %@", control, select);
    return String::format("Ctrl-%@", control);
}

long SDMPaletteController::numberOfRowsInTableView(TableView*)
{
    MutableDictionary* pane = selectedPaneDic();
    auto* entries = pane ? as<Array>(pane->objectForKey("entries")) : nullptr;
    return entries ? static_cast<long>(entries->count()) : 0;
}

Dictionary* SDMPaletteController::entryWithImageAtRow(long row)
{
    MutableDictionary* pane = selectedPaneDic();
    auto* entries = pane ? as<MutableArray>(pane->objectForKey("entries")) : nullptr;
    // A table without a selection reports row -1, which entryDoubleClicked() passes on unchecked,
    // so negative rows are turned away here.
    if (!entries || row < 0 || static_cast<size_t>(row) >= entries->count())
        return nullptr;
    auto* entry = as<Dictionary>(entries->objectAtIndex(static_cast<size_t>(row)));
    // An entry that already has its image is answered at once, so its file is read only the first
    // time.
    if (!entry || entry->objectForKey("image"))
        return entry;
    String* unicode = paletteTextForKey(*entry, "unicode");
    // The entry's "unicode" text is also the name of its image file, so "0x03B1" looks for
    // 0x03B1.tiff. If there is none, the entry stays as it is and the file is looked for again at
    // the next call.
    Ref<Image> image = unicode ? paletteResourceImage(*unicode) : nullptr;
    if (!image)
        return entry;
    auto copy = MutableDictionary::withDictionary(*entry);
    copy->setObjectForKey(image.get(), "image");
    // The copy takes the entry's place in the pane's own list. This caches the image and keeps the
    // returned pointer valid after the local reference ends.
    entries->replaceObjectAtIndex(static_cast<size_t>(row), copy.get());
    return copy.get();
}

Object* SDMPaletteController::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    Dictionary* entry = entryWithImageAtRow(row);
    auto* identifier = column ? as<String>(column->identifier()) : nullptr;
    if (!entry || !identifier)
        return nullptr;
    if (identifier->isEqualToString("image"_s.get())) {
        Object* image = entry->objectForKey("image");
        // An entry without a picture of its own shows the common key image.
        return image ? image : keyImage();
    }
    if (identifier->isEqualToString("sequence"_s.get())) {
        // The text is made anew for each call, while the method returns a bare pointer. The field
        // keeps it alive until the next sequence cell is asked for.
        shownSequence_ = sequenceOfEntry(*entry);
        return shownSequence_.get();
    }
    // Any other column shows the entry's value under the column's identifier, so identifiers in
    // the form must match keys in the property list.
    return entry->objectForKey(*identifier);
}

// Answers three cases: no value when the entry does not give a code at all, 0 when it gives one
// that names no character, and otherwise the code. "alpha" has no value, "0x03B1" gives 0x03B1,
// and "0x3B1" gives 0 because it has five characters and not six.
std::optional<char16_t> SDMPaletteController::unicodeOfEntry(const Dictionary& entry)
{
    auto* unicode = as<String>(entry.objectForKey("unicode"));
    if (!unicode || !unicode->hasPrefix(*"0x"_s))
        return std::nullopt;
    const std::u16string& characters = unicode->characters();
    // Six characters are "0x" and four hex digits, which is just what fits into one char16_t.
    if (characters.size() != 6)
        return 0;
    if (characters.find_first_not_of(u"0123456789abcdefABCDEF", 2) != std::u16string::npos)
        return 0;
    const char16_t code = SDMStrokeManager::strokecodeOfHexText(unicode);
    // The codes from 0xD800 to 0xDFFF are halves of surrogate pairs and stand for no character
    // alone, so "0xD835" gives 0.
    return code >= 0xD800 && code <= 0xDFFF ? 0 : code;
}

SDMDocumentTextView* SDMPaletteController::editableViewOfFormulaBeingEdited()
{
    SDMFormulaCarrier* formula = SDMFormulaInspectorController::controller().formulaCarrier();
    auto* view = formula ? as<SDMDocumentTextView>(formula->observer()) : nullptr;
    // The inspector may still hold a formula whose view has moved on to another one, so the view's
    // current formula must be the same. The document must also be editable and the view must agree
    // to a change of this attachment.
    if (!view || view->currentFormula() != formula || !view->isDocumentEditable() || !view->shouldChangeTextOfAttachment(*formula))
        return nullptr;
    return view;
}

void SDMPaletteController::entryDoubleClicked()
{
    TableView* table = strokeTableView();
    Dictionary* entry = table ? entryWithImageAtRow(table->selectedRow()) : nullptr;
    std::optional<char16_t> code = entry ? unicodeOfEntry(*entry) : std::nullopt;
    // A double click without a selected row, or on an entry without a code, does nothing, not even
    // a beep.
    if (!code)
        return;
    // The entry has the form of a code but no usable character, so the user gets a message.
    if (*code == 0) {
        SRErrorManager::errorCode(NoCharacterMessage, docuvaneProjectKey());
        return;
    }
    SDMDocumentTextView* view = editableViewOfFormulaBeingEdited();
    if (!view) {
        Application::beep();
        return;
    }
    // View and formula are held while the stroke is handled, since the pointers to them own
    // nothing and the edit can change the text around them.
    Ref<SDMDocumentTextView> keep(view);
    Ref<SDMFormulaCarrier> formula(view->currentFormula());
    auto strokes = make<SDMStrokeManager>();
    // The symbol takes the way of a typed key: its character becomes a stroke, and the formula
    // decides whether to accept it. No stroke or a refused one beeps.
    Ref<SDMStroke> stroke = strokes->strokeForKeyDown(*String::withCharacter(*code), true, 0);
    if (!stroke || !formula->handleStroke(stroke.get()))
        Application::beep();
    // The document's window gets the keyboard back even after a refused stroke, so typing can go
    // on there.
    if (Window* window = view->window())
        window->makeKeyAndOrderFront(nullptr);
}

void SDMPaletteController::help(Object*)
{
    SRAssistancePanelController* panel = SRAssistancePanelController::newPanel();
    if (!panel)
        return;
    panel->setMessageText("Palette Help"_s.get());
    panel->setInformativeText(SRErrorManager::messageForErrorCode(PaletteHelpMessage, docuvaneProjectKey()).get());
    panel->show();
}
