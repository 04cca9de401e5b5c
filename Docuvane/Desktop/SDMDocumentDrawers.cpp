// The document window's abstract and clone drawers: the abstract edits the document's abstract as
// document text, the clone shows a copy of the whole text beside it at the same scale.
#include "Docuvane/Desktop/SDMDocumentController.h"

#include "Docuvane/Desktop/SDMExportSupport.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Docuvane/Documents/SDMFigureCarrier.h"
#include "Docuvane/Documents/SDMFormulaAttachment.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMStoredBodyText.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>

namespace {

// Documents of a model without abstracts show an empty one that cannot be typed into.
bool hasAbstract(const OVObject* root) { return root && recordHasAttribute(*root, "abstract"); }

} // namespace

// Any state other than DrawerClosedState, so also a drawer that is still moving, leads to close.
void SDMDocumentController::toggleDrawer(Drawer& drawer, Object* sender)
{
    if (drawer.state() == DrawerClosedState)
        drawer.open(sender);
    else
        drawer.close(sender);
}

// The width is raised to SDMLeastDrawerWidth where it is smaller, while the height is a fixed
// starting value. The controller becomes the drawer's delegate, which is how
// drawerWillResizeContentsToSize learns of a resize and has the new size saved. Without a document
// view the drawer gets no parent window.
Ref<Drawer> SDMDocumentController::makeDrawer(View& content, int edge, double width)
{
    const Size size {std::max(width, SDMLeastDrawerWidth), SDMDrawerHeightAtCreation};
    content.setFrame(Rect {{0, 0}, size});
    content.setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    auto drawer = make<Drawer>(size, edge);
    drawer->setContentView(&content);
    drawer->setDelegate(this);
    drawer->setParentWindow(documentView_ ? documentView_->window() : nullptr);
    return drawer;
}

// Joins the given storage to a new scroll view. The storage gets the document's identifier
// dictionary, and the new text view gets the document's editing context and this controller as its
// delegate.
Ref<SDMDocumentScrollView> SDMDocumentController::makeSubScrollView(SDMTextStorage& storage)
{
    auto scrollView = make<SDMDocumentScrollView>(Rect {{0, 0}, {SDMLeastDrawerWidth, SDMDrawerHeightAtCreation}});
    SDMDocumentTextView& view = scrollView->textView();
    view.setEditingContext(documentContext());
    storage.setIdentifierClassesWithIdentifierDic(textStorage_->identifierDic(), textView());
    scrollView->setTextStorage(storage);
    view.setDelegate(this);
    // The delegate is already set, so this call also runs setScaleFactorOnSubWindows. The new view
    // is not in cloneView_ or abstractView_ yet, and a view that already has the factor returns at
    // once, so nothing is scaled twice.
    if (documentView_)
        scrollView->setScaleFactor(documentView_->scaleFactor());
    return scrollView;
}

// The abstract.

void SDMDocumentController::createAbstractDrawer()
{
    abstractTextStorage_ = make<SDMTextStorage>();
    abstractView_ = makeSubScrollView(*abstractTextStorage_);
    abstractDrawer_ = makeDrawer(*abstractView_, MaxXEdge, drawerWidth("abstractDrawerSize", SDMLeastDrawerWidth));
    abstractDrawer_->window().setTakesKeyboard(true);
    // Filled while the storage has no delegate yet, so that loading the text does not end in
    // storeAbstract.
    populateAbstract();
    // Edits of the abstract are stored back from now on.
    abstractTextStorage_->setDelegate(this);
}

// Reloads the abstract from the record. If the model has no abstract, or the value is null or not
// a String, the text is built from a null representation. Before the drawer exists there is
// nothing to fill.
void SDMDocumentController::populateAbstract()
{
    if (!abstractTextStorage_)
        return;
    OVObject* root = section();
    Dictionary* identifiers = textStorage_->identifierDic();
    auto* stored = hasAbstract(root) ? as<String>(nilForNull(root->valueForKey(*"abstract"_s)).get()) : nullptr;
    Ref<MutableAttributedString> text = SDMSection::attributedStringFromXMLRepresentation(stored, nullptr, identifiers);
    abstractTextStorage_->setIdentifierClassesWithIdentifierDic(identifiers, textView());
    abstractTextStorage_->setSuppressModificationNotification(true);
    // Has to see the old text while the storage still holds it, as the next call replaces it.
    shutdownProperties(*abstractTextStorage_);
    // Suppression alone would not do here: textStorageDidProcessEditing calls storeAbstract for
    // this storage even when the notification is suppressed. Hence the call that also keeps the
    // delegate out, or loading would write the abstract straight back into the record.
    abstractTextStorage_->setAttributedStringDisableDelegate(*text, true);
    abstractTextStorage_->setSuppressModificationNotification(false);
    // An undo must not step back into the text that stood here before the load.
    abstractTextStorage_->forgetAllUndoOperations();
    abstractView_->textView().setEditable(documentEditable_ && hasAbstract(root));
}

// Runs after each processed edit of the abstract and writes its characters into the record. It
// does nothing for a document that is not editable or has no abstract.
void SDMDocumentController::storeAbstract()
{
    OVObject* root = section();
    if (!hasAbstract(root) || !documentEditable_)
        return;
    // shutdownProperties works on a copy, because the user is still typing in
    // abstractTextStorage_.
    auto stored = make<MutableAttributedString>(static_cast<const AttributedString&>(*abstractTextStorage_));
    shutdownProperties(*stored);
    Ref<String> abstract = String::withCharacters(stored->string()->characters());
    // The display group is asked first to set the value on its selected object; the record is set
    // directly only if there is no group or it returns false.
    if (documentDisplayGroup_ && documentDisplayGroup_->setSelectedObjectValue(abstract.get(), *"abstract"_s))
        return;
    root->takeValueForKey(abstract.get(), &*"abstract"_s);
}

void SDMDocumentController::showAbstract(Object* sender)
{
    if (!abstractDrawer_)
        createAbstractDrawer();
    toggleDrawer(*abstractDrawer_, sender);
}

// The clone.

void SDMDocumentController::createCloneDrawer()
{
    // The storage gets no delegate, so filling the clone never reaches
    // textStorageDidProcessEditing of this controller.
    cloneTextStorage_ = make<SDMTextStorage>();
    cloneView_ = makeSubScrollView(*cloneTextStorage_);
    // The clone follows the document; typing belongs into the document itself.
    cloneView_->textView().setEditable(false);
    // Without a saved size the drawer is made as wide as the document's text view, so that lines
    // have about the same room in both.
    const double textWidth = textView() ? textView()->frame().size.width : SDMLeastDrawerWidth;
    cloneDrawer_ = makeDrawer(*cloneView_, MaxXEdge, drawerWidth("cloneDrawerSize", textWidth));
}

// Replaces the clone's text with a snapshot of the document's text; the document's own storage is
// only read.
void SDMDocumentController::populateTextToClone()
{
    if (!cloneTextStorage_)
        return;
    auto copy = make<MutableAttributedString>(static_cast<const AttributedString&>(*textStorage_));
    cloneTextStorage_->setIdentifierClassesWithIdentifierDic(textStorage_->identifierDic(), textView());
    cloneTextStorage_->setSuppressModificationNotification(true);
    cloneTextStorage_->setAttributedString(*copy);
    cloneTextStorage_->setSuppressModificationNotification(false);
    cloneTextStorage_->forgetAllUndoOperations();
}

void SDMDocumentController::showClone(Object* sender)
{
    if (!cloneDrawer_)
        createCloneDrawer();
    // Copied only when the drawer is about to open. In any other state toggleDrawer closes it, and
    // the copy would be wasted.
    if (cloneDrawer_->state() == DrawerClosedState)
        populateTextToClone();
    toggleDrawer(*cloneDrawer_, sender);
}

// Selects the target in the clone and returns whether it was found there. The clone is opened even
// for a null target, which then returns false.
bool SDMDocumentController::presentTargetInCloneView(OVObject* target)
{
    // showClone toggles, so calling it on an open drawer would close it. It also creates
    // cloneTextStorage_, which the searches below dereference.
    if (!cloneDrawer_ || cloneDrawer_->state() == DrawerClosedState)
        showClone(this);
    if (!target)
        return false;
    Range range {NotFound, 0};
    if (target->isKindOfEntityNamed(*"SDM_Section"_s)) {
        // A section the text holds runs over one character at least.
        const Range run = SDMSection::rangeOfSection(target, false, *cloneTextStorage_);
        // A length of 0 puts the insertion point at the start of the section instead of selecting
        // all of it. An empty run leaves the range at NotFound.
        if (run.length > 0)
            range = Range {run.location, 0};
    } else if (SDMTextAttachment* attachment = formulaCarrierForFormula(*cloneTextStorage_, *target)) {
        // The range is taken from the clone's own storage, since edits made after the copy may
        // have moved the same formula in the document.
        range = rangeOfTextAttachment(*cloneTextStorage_, *attachment);
    } else if (SDMTextAttachment* figure = figureCarrierForFigure(*cloneTextStorage_, *target)) {
        range = rangeOfTextAttachment(*cloneTextStorage_, *figure);
    }
    if (!range.found())
        return false;
    cloneView_->textView().setSelectedRange(range);
    return true;
}

// Both sub views have this controller as delegate and call back here with the same factor. The
// round ends because setScaleFactor returns at once when the factor is unchanged: at 1.5 the clone
// takes it and calls back, the abstract takes it and calls back, and then both return.
void SDMDocumentController::setScaleFactorOnSubWindows(float factor)
{
    for (SDMDocumentScrollView* view : {cloneView_.get(), abstractView_.get()})
        if (view)
            view->setScaleFactor(factor);
}

// Edits.

void SDMDocumentController::styleEditedLines(SDMTextStorage& storage, Range edited)
{
    // A range that ends past the text is left unstyled: location 8 with length 5 in a text of 12
    // gives 13.
    if (edited.location + edited.length > storage.length())
        return;
    // The styling pass sets the text anew: quietly, or the storage would take it for a
    // replacement of the whole text and its records.
    storage.setSuppressModificationNotification(true);
    fixPropertyAttributesInRange(storage, extendedRangeForRange(*storage.string(), edited));
    storage.setSuppressModificationNotification(false);
}
