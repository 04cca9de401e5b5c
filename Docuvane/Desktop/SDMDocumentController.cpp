// The document window's controller: its life in the form, the document shown from the display
// group or a document file, the commands it answers and the "PlugIn" menu.
#include "Docuvane/Desktop/SDMDocumentController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMFigureInspectorController.h"
#include "Docuvane/Desktop/SDMFormulaInspectorController.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Projekta/Find/SDMFileFinder.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Panels/GetObjectNameController.h"

// The identifier records post it with a trailing blank in its name.
DEFINE_NOTIFICATION_NAME_TEXT(SDMIdentifierClassChangedNotificationName, "SDMIdentifierClassChangedNotificationName ");
// Sent to make a window show a section; jumpToSection expects the section's OVObjectID under
// "sectionID" in the user info.
DEFINE_NOTIFICATION_NAME(SDMJumpToSectionNotificationName);

// The methods are called by name at run time: the names here have to match the Selector(...)
// calls, the menu actions and the outlets of the forms, colon included. A mismatch shows up not
// when compiling but when the message is sent. The keySetter entries are those a form uses to hand
// over its views and its display group.
DEFINE_CLASS(SDMDocumentController, Object, c.adopts<GSMarkupMadeObject>(); c.adopts<FBFormOwner>(); c.adopts<TextViewDelegate>();
             c.adopts<OutlineViewDataSource>(); c.adopts<TableViewDataSource>(); c.adopts<DrawerDelegate>();
             c.method("showTOC:", &SDMDocumentController::showTOC);
             c.method("outlineViewDoubleClicked", &SDMDocumentController::outlineViewDoubleClicked);
             c.method("showAbstract:", &SDMDocumentController::showAbstract);
             c.method("showClone:", &SDMDocumentController::showClone);
             c.method("presentTargetInCloneView:", &SDMDocumentController::presentTargetInCloneView);
             c.method("populateTextToClone", &SDMDocumentController::populateTextToClone);
             c.method("showContext:", &SDMDocumentController::showContext);
             c.method("addIdentifier", &SDMDocumentController::addIdentifier);
             c.method("addCategory", &SDMDocumentController::addCategory);
             c.keySetter("setIdentifierTableView:", &setPanelOutlet<SDMDocumentController, TableView, &SDMDocumentController::identifierTableView_>);
             c.keySetter("setCategoryTableView:", &setPanelOutlet<SDMDocumentController, TableView, &SDMDocumentController::categoryTableView_>);
             c.keySetter("setCategoryComboBox:", &setPanelOutlet<SDMDocumentController, ComboBox, &SDMDocumentController::categoryComboBox_>);
             c.keySetter("setDocumentDisplayGroup:", &SDMDocumentController::setDocumentDisplayGroup);
             c.keySetter("setDocumentView:", &SDMDocumentController::setDocumentView);
             c.method("save:", &SDMDocumentController::save);
             c.method("saveToFile:", &SDMDocumentController::saveToFile);
             c.method("saveLink:", &SDMDocumentController::saveLink);
             c.method("revert:", &SDMDocumentController::revert);
             c.method("zoomIn:", &SDMDocumentController::zoomIn);
             c.method("zoomOut:", &SDMDocumentController::zoomOut);
             c.method("printLaTeX", &SDMDocumentController::printLaTeX);
             c.method("rename:", &SDMDocumentController::rename);
             c.method("generateHTML", &SDMDocumentController::generateHTML);
             c.method("showFinder", &SDMDocumentController::showFinder);
             c.method("findNext", &SDMDocumentController::findNext);
             c.method("findPrevious", &SDMDocumentController::findPrevious);
             c.method("updateTitle", &SDMDocumentController::updateTitle);
             c.method("setFileXML:", &SDMDocumentController::setFileXML);
             c.method("displayGroupDidChangeSelection:", &SDMDocumentController::displayGroupDidChangeSelection);
             c.method("contextDidInvalidateChanges:", &SDMDocumentController::contextDidInvalidateChanges);
             c.method("identifierClassChanged:", &SDMDocumentController::identifierClassChanged);
             c.method("jumpToSection:", &SDMDocumentController::jumpToSection);
             c.method("windowDidBecomeKey:", &SDMDocumentController::windowDidBecomeKey);
             c.method("takeTypingInText", &SDMDocumentController::takeTypingInText);
             c.method("windowDidResize:", &SDMDocumentController::windowDidResize);
             c.method("savePresentationInfo", &SDMDocumentController::savePresentationInfo);
             c.method("windowWillClose:", &SDMDocumentController::windowWillClose););

namespace {

struct PlugInItem {
    const char* title;
    // Not all actions are methods of this controller: "showTOC:" is registered above,
    // "createFormula:" is not. The menu items are made without a target, so the action has to find
    // its receiver.
    const char* action;
    const char* key;
    bool separatorAfter;
};

// "Insert Schematic" follows "Insert Simulation" when the model has schematics.
constexpr PlugInItem plugInItemsBeforeSchematic[] = {
    {"Insert Formula", "createFormula:", "y", false},
    {"Insert FunctionGraph2D", "createFunctionGraph2D:", "", false},
    {"Insert Simulation", "createDifferentialSimulation:", "", false},
};
constexpr PlugInItem plugInSchematicItem = {"Insert Schematic", "createSchematic:", "", false};
constexpr PlugInItem plugInItemsAfterSchematic[] = {
    {"Create Section", "createSection:", "S", false},
    {"Section Up", "upSection:", "U", false},
    {"Section Down", "downSection:", "D", false},
    {"Emphasize", "emphasize:", "E", false},
    {"Pure LaTeX", "puretex:", "", false},
    {"Remove Property", "removeProperty:", "r", true},
    {"Mark Source", "markSource:", "M", false},
    {"Create Link", "createLink:", "L", true},
    {"Show TOC", "showTOC:", "G", false},
    {"Show Abstract", "showAbstract:", "A", false},
    {"Show Context", "showContext:", "", false},
    {"Show Clone", "showClone:", "C", false},
    {"HTML", "generateHTML", "", false},
    {"Print", "printLaTeX", "p", true},
    {"Export to File ..", "saveToFile:", "", false},
    {"Save Link ...", "saveLink:", "", false},
};

void addPlugInItem(Menu& menu, const PlugInItem& item)
{
    menu.addItem(*make<MenuItem>(*String::withUTF8(item.title), Selector(item.action), *String::withUTF8(item.key)));
    if (item.separatorAfter)
        menu.addItem(*MenuItem::separatorItem());
}

} // namespace

// The main storage exists from the start and is used without a null test throughout; the abstract
// and clone storages come later and are tested before use.
SDMDocumentController::SDMDocumentController() : textStorage_(make<SDMTextStorage>()) {}

SDMDocumentController::~SDMDocumentController()
{
    // A takeTypingInText that is still waiting for the run loop would otherwise reach a destroyed
    // controller.
    cancelPreviousPerformRequestsWithTarget(*this);
    NotificationCenter::defaultCenter().removeObserver(this);
    // The storages may outlive the controller, for instance in a text view that still holds them,
    // so they must not keep pointing to it as delegate.
    textStorage_->setDelegate(nullptr);
    if (abstractTextStorage_)
        abstractTextStorage_->setDelegate(nullptr);
    releaseContextBindings();
    // SDMSection keeps a marked text view outside this object; it has to be released before the
    // view goes.
    if (SDMDocumentTextView* view = textView())
        SDMSection::unsetMarkedTextView(view);
    // The conversion folder belongs to this controller and is deleted along with its contents.
    if (conversionFolder_)
        FileManager::defaultManager().removeItemAtPath(*conversionFolder_);
}

void SDMDocumentController::setDocumentDisplayGroup(OVDisplayGroup* group)
{
    // Stops listening to the old group while its pointer is still known. The new group isn't
    // observed here: callers follow up with observeDocumentDisplayGroup, as awakeFromSleep and
    // setFileXML do.
    if (documentDisplayGroup_)
        NotificationCenter::defaultCenter().removeObserver(this, &OVDisplayGroupSelectionDidChangeNotification, documentDisplayGroup_.get());
    documentDisplayGroup_ = group;
}

// Life in the form.

void SDMDocumentController::awakeFromSleep()
{
    textStorage_->setDelegate(this);
    // The view gets the storage this controller owns, so the methods that fill textStorage_ change
    // what the window shows.
    if (documentView_)
        documentView_->setTextStorage(*textStorage_);
    if (SDMDocumentTextView* view = textView())
        view->setDelegate(this);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Registered without a sender, so changes of identifier classes and jumps reach this window
    // wherever they come from.
    center.addObserver(this, Selector("identifierClassChanged:"), &SDMIdentifierClassChangedNotificationName, nullptr);
    center.addObserver(this, Selector("jumpToSection:"), &SDMJumpToSectionNotificationName, nullptr);
    // The view may not be in a window yet. observeWindow then does nothing, and
    // preparePlugInMenuForWindowController makes up for it.
    observeWindow();
    observeDocumentDisplayGroup();
    if (section())
        populateFromDisplayGroup();
}

void SDMDocumentController::observeWindow()
{
    Window* window = documentView_ ? documentView_->window() : nullptr;
    // Comparing with the observed window makes repeated calls harmless: a window is registered
    // once and its notifications arrive once.
    if (!window || window == observedWindow_.get())
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, Selector("windowDidBecomeKey:"), &WindowDidBecomeKeyNotification, window);
    center.addObserver(this, Selector("windowWillClose:"), &WindowWillCloseNotification, window);
    center.addObserver(this, Selector("windowDidResize:"), &WindowDidResizeNotification, window);
    observedWindow_ = window;
}

void SDMDocumentController::observeDocumentDisplayGroup()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (!documentDisplayGroup_)
        return;
    // Removing before adding keeps a single registration however often this runs; a double one
    // would fill the text twice for one selection change.
    center.removeObserver(this, &OVDisplayGroupSelectionDidChangeNotification, documentDisplayGroup_.get());
    center.addObserver(this, Selector("displayGroupDidChangeSelection:"), &OVDisplayGroupSelectionDidChangeNotification, documentDisplayGroup_.get());
    OVEditingContext* context = documentContext();
    // The context is usually the same after a change of group, and its observer then stays.
    // Otherwise the old context is dropped first, and a null context ends with nothing observed.
    if (context == observedContext_.get())
        return;
    if (observedContext_)
        center.removeObserver(this, &OVInvalidatedAllObjectsInStoreNotification, observedContext_.get());
    if (context)
        center.addObserver(this, Selector("contextDidInvalidateChanges:"), &OVInvalidatedAllObjectsInStoreNotification, context);
    observedContext_ = context;
}

void SDMDocumentController::shutdown()
{
    textStorage_->setDelegate(nullptr);
    if (abstractTextStorage_)
        abstractTextStorage_->setDelegate(nullptr);
    // The outline keeps a pointer to this controller as its data source and must not ask it for
    // rows any more.
    if (outlineView_)
        outlineView_->setDataSource(nullptr);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SDMDocumentController::prepareForSave()
{
    // Brings typed text into the records so that saving the context includes it.
    if (SDMDocumentTextView* view = textView())
        view->populateAffectedSectionsToEditingContext();
}

OVEditingContext* SDMDocumentController::documentContext() const
{
    // Null without a display group or a data source. Callers treat a null context as no document
    // to work with.
    OVDataSource* source = documentDisplayGroup_ ? documentDisplayGroup_->dataSource() : nullptr;
    return source ? source->editingContext() : nullptr;
}

// The document shown.

void SDMDocumentController::setFileXML(const String* text)
{
    // A document file has no store of its own records: its text is parsed into a section tree
    // inside the shared flat file context, and a display group is then built around the root.
    // After that the window works on it as on a stored document.
    SDMReadOnlyContext* context = SDMRealmManager::sharedManager().flatFileContext();
    if (!context || !text) {
        SRLog("%@: no document file text or no file context; the window stays empty", this);
        return;
    }
    Ref<OVObject> root = SDMSection::sectionForFileXMLRepresentation(*text, *context);
    if (!root) {
        SRLog("%@: the document file text holds no section tree", this);
        return;
    }
    // A model without document entity keeps the root a section.
    if (Ref<OVEntity> document = context->entityNamed(*"SDM_Document"_s, false))
        root->setEntity(document.get());
    context->saveChanges();
    // The group is made for the entity the root has now, which is the document entity if the model
    // knows it and the section entity otherwise; hence setEntity comes first.
    Ref<OVDisplayGroup> group = root->entity() ? OVDisplayGroup::createDisplayGroupForEntityNamed(*root->entity()->name(), context) : nullptr;
    if (!group)
        return;
    setDocumentDisplayGroup(group.get());
    // The root has to be among the group's objects before it can be selected.
    group->setObjectArray(Array::withObjects({root.get()}).get());
    group->selectObject(root.get());
    // Observed after the selection is made, so selecting the root doesn't set off
    // displayGroupDidChangeSelection; the text is filled once, by the call below.
    observeDocumentDisplayGroup();
    populateFromDisplayGroup();
}

OVObject* SDMDocumentController::section()
{
    auto* root = documentDisplayGroup_ ? as<OVObject>(documentDisplayGroup_->selectedObject()) : nullptr;
    OVEditingContext* context = documentContext();
    // More than a getter: it also refreshes documentEditable_ for the current user. Code that
    // reads the flag calls section() first, as rename and populateFromDisplayGroup do. Without a
    // root or context the flag keeps its last value.
    if (root && context)
        documentEditable_ = context->updateAccessGranted(*root, context->currentUser().get());
    return root;
}

SDMDocumentTextView* SDMDocumentController::textView() const { return documentView_ ? &documentView_->textView() : nullptr; }

Ref<Dictionary> SDMDocumentController::buildIdentifierDic()
{
    OVObject* root = section();
    return root ? SDMSection::buildIdentifierDicForSection(*root) : Dictionary::dictionary();
}

Ref<Dictionary> SDMDocumentController::attributesForFirstCharacter()
{
    auto attributes = MutableDictionary::dictionary();
    // Marks text with the document itself as its section. Without a document the dictionary stays
    // empty.
    if (OVObject* root = section())
        attributes->setObjectForKey(root, SDMSectionAttributeName());
    return attributes;
}

void SDMDocumentController::writeBackEditedSections()
{
    // Has to run before the text is replaced from the records, since the edits waiting in the view
    // would be lost with the old text. With nothing waiting the records aren't touched.
    if (SDMDocumentTextView* view = textView(); view && !view->sectionsToBePopulated().empty())
        view->populateAffectedSectionsToEditingContext();
}

void SDMDocumentController::populateFromDisplayGroup()
{
    OVObject* root = section();
    Ref<Dictionary> identifiers = buildIdentifierDic();
    // The new text is built completely before the old one is shut down. Without a document an
    // empty text takes its place, so the window doesn't go on showing the former one.
    Ref<MutableAttributedString> text = root ? SDMSection::attributedStringForLevel(0, false, *root, identifiers.get()) : make<MutableAttributedString>();
    SDMDocumentTextView* view = textView();
    // The storage learns the identifiers before the new text comes in, so that the text is handled
    // with the classes of its own document.
    textStorage_->setIdentifierClassesWithIdentifierDic(identifiers.get(), view);
    textStorage_->setSuppressModificationNotification(true);
    // The attachments of the text shown so far let go of their records.
    shutdownProperties(*textStorage_);
    textStorage_->setAttributedString(*text);
    textStorage_->setSuppressModificationNotification(false);
    // The undo steps describe changes to the text just replaced; applied to the new text they
    // would hit the wrong places.
    textStorage_->forgetAllUndoOperations();
    // The flag is current because section() ran at the top of this method.
    if (view)
        view->setEditable(documentEditable_);
    // The views derived from the document follow the main text: the abstract, the clone's
    // identifiers and the outline.
    populateAbstract();
    if (cloneTextStorage_)
        cloneTextStorage_->setIdentifierClassesWithIdentifierDic(identifiers.get(), view);
    reloadOutline();
}

void SDMDocumentController::displayGroupDidChangeSelection(Notification*)
{
    // The view still holds the former document's text here, and its edits go to the sections they
    // were made in. After populateFromDisplayGroup it would be too late.
    writeBackEditedSections();
    updateTitle();
    populateFromDisplayGroup();
}

void SDMDocumentController::contextDidInvalidateChanges(Notification*)
{
    SDMDocumentTextView* view = textView();
    // Saved because filling the text moves the selection. It is set again if its end lies before
    // the end of the new text: with a length of 100, a selection from 90 over 9 characters is
    // restored, one over 10 isn't. This also keeps the range valid when the new text is shorter.
    const Range selection = view ? view->selectedRange() : Range {0, 0};
    writeBackEditedSections();
    populateFromDisplayGroup();
    // A caret at the very end stays where the new text puts it.
    if (view && selection.location + selection.length < textStorage_->length())
        view->setSelectedRange(selection);
}

void SDMDocumentController::identifierClassChanged(Notification*)
{
    Ref<Dictionary> identifiers = buildIdentifierDic();
    // The abstract and clone storages may not exist yet, hence the null test. The texts stay as
    // they are; just the identifier classes are set again.
    for (SDMTextStorage* storage : {textStorage_.get(), abstractTextStorage_.get(), cloneTextStorage_.get()})
        if (storage)
            storage->setIdentifierClassesWithIdentifierDic(identifiers.get(), textView());
}

// Puts the caret at the start of the section and the keyboard focus into the text. Returns false
// and leaves the selection alone when there is no view, no section, or the text doesn't hold the
// section.
bool SDMDocumentController::showSectionStart(OVObject* shownSection)
{
    SDMDocumentTextView* view = textView();
    if (!view || !shownSection)
        return false;
    // A section the text holds runs over one character at least.
    const Range range = SDMSection::rangeOfSection(shownSection, false, *textStorage_);
    if (range.length == 0)
        return false;
    // Length 0 makes it a caret, so typing after a jump inserts at the start of the section
    // instead of replacing it.
    view->setSelectedRange(Range {range.location, 0});
    if (Window* window = view->window())
        window->makeFirstResponder(view);
    return true;
}

void SDMDocumentController::jumpToSection(Notification* notification)
{
    const Dictionary* info = notification ? notification->userInfo().get() : nullptr;
    auto* identity = info ? as<OVObjectID>(info->objectForKey("sectionID")) : nullptr;
    OVEditingContext* context = documentContext();
    OVObject* root = section();
    if (!identity || !context || !root)
        return;
    Ref<OVObject> target = context->objectForObjectID(*identity);
    // The notification reaches the controllers of other windows too. Comparing the root section
    // lets just those react whose document contains the target.
    if (target && SDMSection::rootSectionForSection(target.get()) == root)
        showSectionStart(target.get());
}

// The window.

void SDMDocumentController::updateTitle()
{
    Window* window = documentView_ ? documentView_->window() : nullptr;
    OVObject* root = section();
    // A document from a file lives in an SDMReadOnlyContext and keeps the window title it was
    // given.
    if (!window || !root || as<SDMReadOnlyContext>(documentContext()))
        return;
    // An empty or missing title leaves the former one in place.
    if (Ref<String> title = root->stringRepresentation(); title && title->length() > 0)
        window->setTitle(*title);
}

void SDMDocumentController::windowDidBecomeKey(Notification* notification)
{
    updateTitle();
    auto* window = notification ? as<Window>(notification->object().get()) : nullptr;
    // Restoring the saved frame belongs to the first activation; once the flag is set, later ones
    // leave the window where the user moved it.
    if (window && !initialFrameMoveDone_) {
        restorePresentationInfo(*window);
        // After the window controller has shown the window, which leaves no view first responder.
        performSelector(*this, Selector("takeTypingInText"), nullptr, 0);
    }
    // The window's delegate is a fallback: a controller passed to
    // preparePlugInMenuForWindowController is kept.
    if (!markupController_ && window)
        markupController_ = as<FBMarkupController>(window->delegate());
}

void SDMDocumentController::takeTypingInText()
{
    // This runs from the run loop some time after it was requested, so view and window are looked
    // up again and may be gone.
    SDMDocumentTextView* view = textView();
    if (Window* window = view ? view->window() : nullptr)
        window->makeFirstResponder(view);
}

void SDMDocumentController::windowWillClose(Notification*)
{
    // The inspectors are shared between windows and are emptied here, so that they don't go on
    // editing a formula or figure of a closed document.
    SDMFormulaInspectorController::controller().setFormulaCarrier(nullptr, nullptr);
    SDMFigureInspectorController::controller().setFigureCarrier(nullptr, nullptr);
}

// Builds a new menu on each call, in the order of the tables above, with the schematic entry
// between them when the model supports it.
Ref<Menu> SDMDocumentController::plugInMenu(bool withSchematics)
{
    auto menu = make<Menu>(*"PlugIn"_s);
    for (const PlugInItem& item : plugInItemsBeforeSchematic)
        addPlugInItem(*menu, item);
    if (withSchematics)
        addPlugInItem(*menu, plugInSchematicItem);
    for (const PlugInItem& item : plugInItemsAfterSchematic)
        addPlugInItem(*menu, item);
    return menu;
}

void SDMDocumentController::preparePlugInMenuForWindowController(FBMarkupController* controller)
{
    if (controller)
        markupController_ = controller;
    // A form may put its views into their window after waking its owner: the window is observed
    // from its first activation on, which this is.
    if (Window* window = documentView_ ? documentView_->window() : nullptr; window && window != observedWindow_.get()) {
        // Sets observedWindow_, so this branch is passed once per window.
        observeWindow();
        // Stands in for the activation that happened before the window was observed. It is handed
        // to the handler directly rather than posted, so other observers don't see a second one.
        auto activation = make<Notification>(Ref<String>(const_cast<Key*>(&WindowDidBecomeKeyNotification)), Ref<Object>(window));
        windowDidBecomeKey(activation.get());
    }
    Menu* mainMenu = Application::sharedApplication().mainMenu();
    MenuItem* plugIn = mainMenu ? mainMenu->itemWithTitle(*"PlugIn"_s) : nullptr;
    if (!plugIn)
        return;
    OVEditingContext* context = documentContext();
    OVModel* model = context ? context->model() : nullptr;
    // Schematics count as available when the model of the document's context has their entity;
    // without a document the entry is missing.
    const bool withSchematics = model && model->entityNamed(*"Schematics_SchematicComponent"_s);
    // Replaces the whole submenu, so entries for the document shown before don't linger.
    plugIn->setSubmenu(plugInMenu(withSchematics).get());
}

// Commands.

void SDMDocumentController::save(Object* sender)
{
    if (SDMDocumentTextView* view = textView())
        view->save(sender);
}

void SDMDocumentController::saveToFile(Object* sender)
{
    if (SDMDocumentTextView* view = textView())
        view->saveToFile(sender);
}

void SDMDocumentController::saveLink(Object* sender)
{
    if (SDMDocumentTextView* view = textView())
        view->saveLink(sender);
}

void SDMDocumentController::revert(Object*)
{
    // The waiting edits are discarded before the refetch. Otherwise contextDidInvalidateChanges,
    // which writes back edited sections first, would put the text being reverted into the fresh
    // records.
    if (SDMDocumentTextView* view = textView())
        view->discardAffectedSections();
    if (OVEditingContext* context = documentContext())
        context->refetch();
}

void SDMDocumentController::rename(Object*)
{
    OVObject* root = section();
    // documentEditable_ is current because section() was called just before.
    if (!root || !documentEditable_) {
        Application::beep();
        return;
    }
    SRInfoCenter& translations = SRInfoCenter::infoCenter();
    Ref<Object> answer = GetObjectNameController::controller().runWithTitle(translations.translationForKey("Rename Document"_s.get()).get(),
        nilForNull(root->valueForKey(*"title"_s)).get(), translations.translationForKey("Title"_s.get()).get());
    // No answer at all means the dialog was left without a result, and the title stays. This
    // differs from an empty answer, which is handled below.
    if (!answer)
        return;
    auto* title = as<String>(nilForNull(answer).get());
    // An empty title is stored as no value rather than as an empty string.
    root->takeValueForKey(title && title->length() > 0 ? title : nullptr, "title"_s.get());
    updateTitle();
}

SDMFileFinder& SDMDocumentController::finder() const
{
    SDMFileFinder& finder = SDMFileFinder::sharedInstance();
    // The finder is shared by all windows, so it is pointed at this window's text before each
    // command; otherwise it could go on searching the text another window gave it.
    finder.setTextObjectToSearchIn(textView());
    return finder;
}

void SDMDocumentController::showFinder() { finder().orderFrontFindPanel(this); }

void SDMDocumentController::findNext() { finder().findNext(this); }

void SDMDocumentController::findPrevious() { finder().findPrevious(this); }

void SDMDocumentController::zoomIn(Object*)
{
    if (documentView_)
        documentView_->zoomIn();
}

void SDMDocumentController::zoomOut(Object*)
{
    if (documentView_)
        documentView_->zoomOut();
}
