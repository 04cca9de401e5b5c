// The document text view's creation commands and the commands it forwards.
#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMFigureCarrier.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMTableCarrier.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"

#include <set>
#include <string>

// Turns menu commands into new attachments at the selection, passes zoom to the enclosing scroll
// view and undo to the text storage, and hands commands such as finding and HTML output to the
// delegate. A creation command asks the change check, finds the section at the selection, builds a
// carrier and ends in placeAttachment, which does not ask the check itself. Graphs and simulations
// share placeFigure, which first makes their record in the editing context; their viewer opens
// once the attachment is in the text. A graph made for a formula takes the same path after the
// caret is moved behind that formula.
DEFINE_NOTIFICATION_NAME(SDMTextPluginWasCreatedNotification);

namespace {

// A command whose attachment kind is not part of this program beeps, and says so once.
void refuseAbsentKind(const std::string& what)
{
    // Lives as long as the program, so a kind is logged on its first refusal in any view, while
    // the beep below sounds on each one.
    static std::set<std::string> logged;
    // insert reports true in second just when the name was not in the set yet.
    if (logged.insert(what).second)
        SRLog("%@ is not available: its attachment is not part of this program", String::withUTF8(what).get());
    Application::beep();
}

OVObject* sectionAtSelection(const AttributedString& text, size_t location, bool checkLeft)
{
    Range run;
    return sectionAtIndexLongestEffectiveRange(text, location, run, checkLeft);
}

// Forwards the command to the object when it answers it.
void forwardCommand(Object* target, const char* selectorName, Object* sender, bool withSender)
{
    // A missing target, or one that does not answer the selector, makes the command do nothing,
    // without a beep. The selector's name must match the argument: names ending in a colon go with
    // withSender true, the others with false.
    const Selector selector(selectorName);
    if (!target || !target->respondsToSelector(selector))
        return;
    if (withSender)
        target->perform(selector, {Ref<Object>(sender)});
    else
        target->perform(selector);
}

} // namespace

// The one way the creation commands put a carrier into the text. Callers must have asked the
// change check for the selection, since the storage is edited here directly. The placeholder and
// the attachment go in within one editing group, and didChangeText follows once the group is
// closed.
void SDMDocumentTextView::placeAttachment(SDMTextAttachment& attachment, Range selection)
{
    TextStorage& storage = textStorage();
    // Holds the attachment through the edit, whatever the replaced text lets go of.
    Ref<SDMTextAttachment> keep(&attachment);
    storage.beginEditing();
    Range range = selection;
    // An empty selection gets a character for the attachment to take the place of.
    if (range.length == 0) {
        const size_t length = storage.length();
        // The placeholder takes the attributes of the character at the caret, or of the last one
        // when the caret is at the end: in a text of 20 characters with the caret at 20, index 19
        // is read. An empty text has no character to ask, so the typing attributes serve.
        Ref<Dictionary> attributes = length > 0 ? Ref<Dictionary>(storage.attributesAtIndex(std::min(range.location, length - 1), nullptr)) : typingAttributes();
        storage.replaceCharactersInRange(range, *make<AttributedString>(" "_s, attributes.get()));
        range.length = 1;
    }
    size_t length = 0;
    attachment.awakeInRange(range, storage, length);
    storage.endEditing();
    // The caret ends up in front of the attachment, which is why createFormula can then enter its
    // formula from the left.
    setSelectedRange(Range {range.location, 0});
    didChangeText();
}

// Makes a formula at the selection and enters it. Unlike the figure and table commands it goes on
// when no section is found, handing the carrier a null section.
void SDMDocumentTextView::createFormula(Object*)
{
    const Range selection = selectedRange();
    if (!changeAllowed(selection))
        return;
    TextStorage& storage = textStorage();
    SDMTextStorage* document = documentStorage();
    Dictionary* identifierDic = document ? document->identifierDic() : nullptr;
    auto carrier = SDMFormulaCarrier::carrierWithSection(sectionAtSelection(storage, selection.location, false), nullptr, false, nullptr, nullptr, identifierDic);
    // Selected text becomes the formula's MathML. It is read here because placeAttachment replaces
    // the selection.
    if (selection.length > 0)
        carrier->setMathml(*storage.string()->substringWithRange(selection), identifierDic);
    placeAttachment(*carrier, selection);
    enterFormula(*carrier, true);
}

// Makes the record, links it to its section, has the registry build the carrier for the element
// name, and places it. The result is nil when the change is refused, the kind is absent, no
// section is found, or the record or carrier can't be made; callers open a viewer just for a
// record they got back.
Ref<OVObject> SDMDocumentTextView::placeFigure(const char* entityName, const char* carrierClassName, const char* elementName)
{
    const Range selection = selectedRange();
    if (!changeAllowed(selection))
        return nullptr;
    OVObject* section = sectionAtSelection(textStorage(), selection.location, true);
    OVEditingContext* context = editingContext();
    auto entity = context ? context->entityNamed(*String::withUTF8(entityName), false) : nullptr;
    // The carrier class, the entity and the registered element must all be present before a record
    // is created, so an absent kind leaves neither text nor context changed.
    if (!Class::named(carrierClassName) || !entity || !SDMCarrierRegistry::hasCarrier(elementName)) {
        refuseAbsentKind(carrierClassName);
        return nullptr;
    }
    if (!section)
        return nullptr;
    auto record = context->createObjectForEntity(entity.get());
    if (!record || !context->insertObject(*record))
        return nullptr;
    // The relationship is set before the carrier is requested, so the carrier is built for a
    // record that already belongs to its section.
    section->addObjectToBothSidesOfRelationshipWithKey(record.get(), *"textObjects"_s);
    SDMCarrierRequest request;
    request.section = section;
    request.record = record.get();
    auto carrier = SDMCarrierRegistry::carrierForElement(elementName, request);
    if (!carrier)
        return nullptr;
    // Figure carriers report their changes to this view from here on, including those made while
    // they are being placed.
    if (auto* figure = as<SDMFigureCarrier>(carrier.get()))
        figure->setObserver(this);
    placeAttachment(*carrier, selection);
    return record;
}

void SDMDocumentTextView::createFunctionGraph2D(Object*)
{
    if (Ref<OVObject> graph = placeFigure("SDM_FunctionGraph2D", "SDMFunctionGraph2DCarrier", "functionGraph2D"))
        openViewerForRecord(*graph);
}

// Places a graph directly after the formula at the index and gives it one curve that refers to the
// formula's record. The curve needs that record, so a formula without one gets it first, provided
// a section is found at the index.
void SDMDocumentTextView::createFunctionGraphForFormula(SDMFormulaCarrier& formula, size_t index)
{
    Ref<SDMFormulaCarrier> keep(&formula);
    // The first click entered the formula: the graph goes into the text, not into the formula.
    leaveFormula(currentFormula());
    OVObject* section = sectionAtSelection(textStorage(), index, true);
    if (!formula.formula() && section)
        formula.createFormulaInSection(section, this);
    OVEditingContext* context = editingContext();
    auto curveEntity = context ? context->entityNamed(*"SDM_FunctionGraph2DFormula"_s, false) : nullptr;
    // Checked before the graph is placed, so that no graph without a curve is put into the text
    // when the curve's entity is absent.
    if (!formula.formula() || !curveEntity) {
        refuseAbsentKind("SDM_FunctionGraph2DFormula");
        return;
    }
    // An empty selection behind the formula makes placeFigure insert instead of replace: for a
    // formula at 10 the caret goes to 11 and the graph takes position 11.
    setSelectedRange(Range {index + 1, 0});
    Ref<OVObject> graph = placeFigure("SDM_FunctionGraph2D", "SDMFunctionGraph2DCarrier", "functionGraph2D");
    // A graph that was refused gives no curve either, so the one test below covers both failures.
    auto curve = graph ? context->createObjectForEntity(curveEntity.get()) : nullptr;
    if (!curve || !context->insertObject(*curve))
        return;
    graph->addObjectToBothSidesOfRelationshipWithKey(curve.get(), *"functiongraph2d_formulas"_s);
    curve->takeValueForKey(Number::numberWithInt(1).get(), "draw"_s.get());
    curve->takeValueForKey(formula.formula(), "formula"_s.get());
    curve->takeValueForKey(formula.assignmentIdentifier().get(), "label"_s.get());
    // Opened last, when the curve is linked and its values are set, so the viewer starts with a
    // complete graph.
    openViewerForRecord(*graph);
}

void SDMDocumentTextView::createDifferentialSimulation(Object*)
{
    if (Ref<OVObject> simulation = placeFigure("SDM_DifferentialSimulation", "SDMDifferentialSimulationCarrier", "diffSimulation"))
        openViewerForRecord(*simulation);
}

void SDMDocumentTextView::createTable(Object*)
{
    const Range selection = selectedRange();
    if (!changeAllowed(selection))
        return;
    OVObject* section = sectionAtSelection(textStorage(), selection.location, false);
    if (!section)
        return;
    placeAttachment(*SDMTableCarrier::carrierWithSection(*section, nullptr), selection);
}

void SDMDocumentTextView::createSchematic(Object*) { createSchematicTextPlugInForSchematicComponent(nullptr); }

// The plug-in's record comes from its carrier. With a component given, the record is attached to
// it and announced; with nil, a new component is made for it when that entity exists, and nothing
// is posted.
OVObject* SDMDocumentTextView::createSchematicTextPlugInForSchematicComponent(OVObject* component)
{
    const Range selection = selectedRange();
    OVObject* section = sectionAtSelection(textStorage(), selection.location, true);
    if (!section)
        return nullptr;
    // The section's own context is used here, not the one set on the view, so plug-in, component
    // and section belong together.
    OVEditingContext* context = section->editingContext();
    auto entity = context ? context->entityNamed(*"Schematics_SchematicTextPlugIn"_s, false) : nullptr;
    TXClassDescription* metaClass = entity ? entity->txclass() : nullptr;
    Ref<String> className = metaClass ? metaClass->name() : nullptr;
    // The carrier learns which class to make from the entity's class description; without a name
    // there is nothing to build.
    if (!className) {
        refuseAbsentKind("Schematics_SchematicTextPlugIn");
        return nullptr;
    }
    if (!changeAllowed(selection))
        return nullptr;
    auto attributes = Dictionary::withEntries({{"class"_s, className}});
    auto carrier = SDMPlugInCarrier::carrierWithSection(*section, nullptr, false, attributes.get());
    Ref<OVObject> plugIn(carrier->textPlugIn());
    if (!plugIn)
        return nullptr;
    if (component) {
        component->addObjectToBothSidesOfRelationshipWithKey(plugIn.get(), *"textPlugIns"_s);
        auto userInfo = Dictionary::withEntries({{"plugIn"_s, plugIn}, {"schematicComponent"_s, Ref<Object>(component)}});
        // Posted before the attachment is in the text, so an observer can't yet find it there. The
        // object is nil; plug-in and component travel in the user information.
        NotificationCenter::defaultCenter().postNotificationName(SDMTextPluginWasCreatedNotification, nullptr, userInfo.get());
        carrier->populateImageDataToCell();
    } else if (auto componentEntity = context->entityNamed(*"Schematics_SchematicComponent"_s, false)) {
        auto newComponent = context->createObjectForEntity(componentEntity.get());
        if (newComponent && context->insertObject(*newComponent))
            newComponent->addObjectToBothSidesOfRelationshipWithKey(plugIn.get(), *"textPlugIns"_s);
    }
    placeAttachment(*carrier, selection);
    carrier->setObserver(this);
    return plugIn.get();
}

void SDMDocumentTextView::zoomIn(Object*)
{
    // The scroll view is not the direct parent, so the chain of superviews is climbed to the
    // nearest document scroll view. A view outside of one ignores the command.
    for (View* view = superview(); view; view = view->superview()) {
        if (auto* scrollView = as<SDMDocumentScrollView>(view)) {
            scrollView->zoomIn();
            return;
        }
    }
}

void SDMDocumentTextView::zoomOut(Object*)
{
    for (View* view = superview(); view; view = view->superview()) {
        if (auto* scrollView = as<SDMDocumentScrollView>(view)) {
            scrollView->zoomOut();
            return;
        }
    }
}

void SDMDocumentTextView::undo(Object*)
{
    SDMTextStorage* storage = documentStorage();
    // Undo is the document storage's own. The beep covers both a missing storage and a storage
    // that reports nothing was undone.
    if (!storage || !storage->undo())
        Application::beep();
}

void SDMDocumentTextView::redo(Object*)
{
    SDMTextStorage* storage = documentStorage();
    if (!storage || !storage->redo())
        Application::beep();
}

void SDMDocumentTextView::showAttrString(Object*) { SRLog("%@", &textStorage()); }

void SDMDocumentTextView::generateHTML() { forwardCommand(delegate(), "generateHTML", nullptr, false); }

void SDMDocumentTextView::printLaTeX() { forwardCommand(delegate(), "printLaTeX", nullptr, false); }

void SDMDocumentTextView::showFinder() { forwardCommand(delegate(), "showFinder", nullptr, false); }

void SDMDocumentTextView::findNext() { forwardCommand(delegate(), "findNext", nullptr, false); }

void SDMDocumentTextView::findPrevious() { forwardCommand(delegate(), "findPrevious", nullptr, false); }

void SDMDocumentTextView::showTOC(Object* sender) { forwardCommand(delegate(), "showTOC:", sender, true); }

void SDMDocumentTextView::showContext(Object* sender) { forwardCommand(delegate(), "showContext:", sender, true); }

void SDMDocumentTextView::showAbstract(Object* sender) { forwardCommand(delegate(), "showAbstract:", sender, true); }

void SDMDocumentTextView::showClone(Object* sender) { forwardCommand(delegate(), "showClone:", sender, true); }
