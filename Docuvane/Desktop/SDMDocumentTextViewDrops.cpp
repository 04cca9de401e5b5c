// What the document text view makes of a drop: the drag operations, a formula dropped on a
// formula, and dropped records (measurement points fitted into a formula, schematic components,
// record references). Files, image data and addresses are SDMDocumentTextViewFileDrops.cpp's.
#include "Docuvane/Desktop/SDMDocumentTextView.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Desktop/SDMDroppedRecords.h"
#include "Docuvane/Desktop/SDMFunctionGraph2DKeyValueController.h"
#include "Docuvane/Desktop/SDMPastedBodyText.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMEnterpriseObjectCarrier.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Docuvane/FunctionGraphs/SDMCurveFit.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"

#include <string>

namespace {

// The formula type is read as a string holding one object identity. The records type is only
// tested for here; droppedRecordsOfEntity turns such a drag into objects.
constexpr const char* DroppedFormulaPboardType = "SDMFormulaPboardType";
constexpr const char* DroppedRecordsPboardType = "OVObjectsPboardType";
// Offered for every drag whatever it carries: a drop is turned down in performDragOperation, not
// while the mouse moves.
constexpr unsigned EveryDropOperation = DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;

// Asks with a list of one type, so a result that is not null means exactly that type is on the
// pasteboard.
bool holdsType(Pasteboard& pasteboard, const char* type) { return pasteboard.availableTypeFromArray(*Array::withObjects({String::withUTF8(type)})) != nullptr; }

// Object identities name records of this process's context: a drag from elsewhere brings none.
bool holdsRecordsOfThisProcess(DraggingInfo& info, const char* type)
{
    Pasteboard* pasteboard = info.draggingPasteboard();
    return pasteboard && info.draggingSource() && holdsType(*pasteboard, type);
}

// The dropped file names; nil for none (the desktop names no file for an address on the web).
Ref<Array> droppedPaths(Pasteboard& pasteboard)
{
    if (!holdsType(pasteboard, PasteboardType::Filenames))
        return nullptr;
    Ref<Object> paths = pasteboard.propertyListForType(*String::withUTF8(PasteboardType::Filenames));
    // Anything but an array, and an empty array too, counts as no files, so concludeDragOperation
    // goes on to try image data and addresses.
    auto* list = as<Array>(paths.get());
    return list && list->count() > 0 ? Ref<Array>(list) : nullptr;
}

} // namespace

unsigned SDMDocumentTextView::draggingEntered(DraggingInfo*)
{
    SRLog("draggingEntered ...");
    return EveryDropOperation;
}

unsigned SDMDocumentTextView::draggingUpdated(DraggingInfo*) { return EveryDropOperation; }

// Decides only whether the drop is taken and changes nothing in the document;
// concludeDragOperation does the placing. Its tests for records come first and need a dragging
// source in this process.
bool SDMDocumentTextView::performDragOperation(DraggingInfo* info)
{
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!pasteboard)
        return false;
    SRLog("performDragOperation %@", pasteboard->types().get());
    if (holdsRecordsOfThisProcess(*info, DroppedFormulaPboardType) || holdsRecordsOfThisProcess(*info, DroppedRecordsPboardType))
        return true;
    for (const char* type : {PasteboardType::Filenames, PasteboardType::URL, PasteboardType::PNG, "public.jpg", PasteboardType::TIFF})
        if (holdsType(*pasteboard, type))
            return true;
    if (holdsType(*pasteboard, DroppedFormulaPboardType) || holdsType(*pasteboard, DroppedRecordsPboardType))
        SRLog("Records dragged from another program are not taken: their identities name that program's records");
    return false;
}

// Gathers the two places a drop can mean. The selection is where references and pictures are
// inserted; the character under the mouse tells which formula or picture was dropped on. The null
// view makes the conversion start from window coordinates, and the character index is asked for
// only when no attachment lies at the point.
SDMDocumentTextView::DropPlace SDMDocumentTextView::dropPlaceOf(DraggingInfo& info) const
{
    const Point point = convertPointFromView(info.draggingLocation(), nullptr);
    DropPlace place {selectedRange(), 0};
    if (!attachmentAtPoint(point, place.dropIndex))
        place.dropIndex = characterIndexAtPoint(point);
    return place;
}

void SDMDocumentTextView::concludeDragOperation(DraggingInfo* info)
{
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!pasteboard)
        return;
    // Handling the drop calls out to the delegate and to other objects; this reference keeps the
    // view alive until the window is brought forward at the end.
    Ref<SDMDocumentTextView> keep(this);
    // Taken before anything is placed, because inserting moves the selection.
    const DropPlace place = dropPlaceOf(*info);
    SRLog("concludeDragOperation %@ dropLocation {%d, %d} character %d", pasteboard->types().get(), static_cast<int>(info->draggingLocation().x),
        static_cast<int>(info->draggingLocation().y), static_cast<int>(place.dropIndex));
    // A pasteboard often holds several types for one drag, and only the first branch that matches
    // runs. Records win over files, files over image data. A formula type without a readable
    // string ends here and does not fall through to the later types.
    if (holdsRecordsOfThisProcess(*info, DroppedFormulaPboardType)) {
        if (Ref<String> identity = pasteboard->stringForType(*String::withUTF8(DroppedFormulaPboardType)))
            dropFormula(*identity, *info, place.dropIndex);
    } else if (holdsRecordsOfThisProcess(*info, DroppedRecordsPboardType)) {
        dropRecords(*info, place);
    } else if (Ref<Array> paths = droppedPaths(*pasteboard)) {
        dropFilesLater(*paths, place);
    } else if (Ref<Data> tiff = pasteboard->dataForType(*String::withUTF8(PasteboardType::TIFF))) {
        // Bare image data has no file name. The made-up one supplies the extension that
        // isPictureFile checks: "s1.tiff" gives TIFF, which is in figureExtensions.
        receiveFileWrapper(FileWrapper::regularFileWithContents(*tiff).get(), *"s1.tiff"_s, info->draggingLocation(), pasteboard);
    } else if (Ref<String> address = pasteboard->stringForType(*String::withUTF8(PasteboardType::URL))) {
        // A browser adds the page's title on a line of its own.
        loadDroppedAddress(*String::withCharacters(address->characters().substr(0, address->characters().find(u'\n'))), place);
    } else if (Ref<Data> png = pasteboard->dataForType(*String::withUTF8(PasteboardType::PNG))) {
        // Reached only when the pasteboard gave no address, so an image dragged together with its
        // address is loaded from the address.
        receiveFileWrapper(FileWrapper::regularFileWithContents(*png).get(), *"s1.png"_s, info->draggingLocation(), pasteboard);
    }
    if (Window* shownIn = window())
        shownIn->makeKeyAndOrderFront(nullptr);
}

// Offers the formula to the delegate first; without a taker it is applied to the formula under the
// mouse, or to a copy of that one. A drop that hits no formula changes nothing.
void SDMDocumentTextView::dropFormula(const String& identityText, DraggingInfo& info, size_t dropIndex)
{
    Ref<OVObjectID> identity = OVObjectID::objectIDWithStringRepresentation(&identityText);
    SRLog("Some formula %@ has been dropped upon us", identity.get());
    if (!identity)
        return;
    Object* delegateObject = delegate();
    const Selector forward("droppedFormulaWithObjectID:");
    if (delegateObject && delegateObject->respondsToSelector(forward)) {
        SRLog("%@ does respond to %@. We forward the objectID...", delegateObject, "droppedFormulaWithObjectID:"_s.get());
        delegateObject->perform(forward, {Ref<Object>(identity)});
        // The graph and simulation windows make it a row of their own and show that row's
        // formula here: it is not put into a formula of their editor as well.
        return;
    } else {
        SRLog("%@ does not respond to %@. We do nothing ...", delegateObject, "droppedFormulaWithObjectID:"_s.get());
    }
    TextStorage& storage = textStorage();
    // An index at the end of the text has no character to look at: with 10 characters, a drop
    // index of 10 gives no target.
    Ref<SDMFormulaCarrier> target(dropIndex < storage.length() ? as<SDMFormulaCarrier>(formulaCarrierAtIndex(storage, dropIndex)) : nullptr);
    SRLog("Bingo, dropped %@ on %@", identity.get(), target.get());
    if (!target)
        return;
    // A formula dropped on itself only beeps. A target that has no record yet cannot be the same
    // formula and passes this test.
    if (target->formula() && target->formula()->objectID() && target->formula()->objectID()->isEqual(identity.get())) {
        SRLog("Noehh!");
        Application::beep();
        return;
    }
    OVObject* section = sectionAtIndex(storage, dropIndex);
    // The section's own context is preferred, so that the dropped record is looked up where the
    // target's section lives; the view's context serves only when there is no section.
    OVEditingContext* context = section ? section->editingContext() : editingContext();
    Ref<OVObject> dropped = context ? context->objectForObjectID(*identity) : nullptr;
    if (!dropped || !dropped->isKindOfEntityNamed(*"SDM_Formula"_s))
        return;
    // A null value stored in the record becomes nil here, so a formula without math ends at the
    // test below instead of being applied.
    auto* mathml = as<String>(nilForNull(dropped->valueForKey(*"mathxml"_s)).get());
    // The source's mask decides between changing the target and working on a copy.
    // DragOperationCopy alone lacks the generic bit, so duplicate is true; Copy together with
    // Generic gives false and the target itself is changed.
    const bool duplicate = !(info.draggingSourceOperationMask() & DragOperationGeneric);
    SRLog("dropped math %@ duplicateTarget %d", mathml, duplicate ? 1 : 0);
    if (!mathml || !changeAllowed(rangeOfTextAttachment(storage, *target)))
        return;
    if (duplicate) {
        // The new formula starts with the target's own math, and from here on target means that
        // copy, so the formula dropped on keeps its content.
        Ref<String> original = target->mathml();
        target = original ? placeNewFormulaAfterLineOf(*target, *original) : nullptr;
        if (!target)
            return;
    }
    // Set before the math changes, so that the view is already the observer when dropMathML runs.
    target->setObserver(this);
    target->dropMathML(*mathml);
}

// Records are handled by kind in one pass: points are collected for a single fit, while schematic
// components and references are placed at once, one behind the other.
void SDMDocumentTextView::dropRecords(DraggingInfo& info, const DropPlace& place)
{
    Array::Elements points;
    // The running insertion place. The first record placed replaces the selection; each later one
    // goes where the one before it ended.
    Range range = place.selection;
    for (OVObject* record : droppedRecordsOfEntity(info, editingContext(), nullptr)) {
        Ref<OVObject> keep(record);
        if (record->isKindOfEntityNamed(*"SDM_FunctionGraph2DKeyValuePair"_s)) {
            points.push_back(keep);
            continue;
        }
        SRLog("object %@", record);
        if (record->isKindOfEntityNamed(*"Schematics_SchematicComponent"_s)) {
            // The schematic call takes no range and works on the selection, so the running place
            // is set as the selection before it and read back after it.
            setSelectedRange(range);
            createSchematicTextPlugInForSchematicComponent(record);
            range = selectedRange();
        } else if (std::optional<Range> after = placeRecordReference(*record, range)) {
            range = *after;
        }
    }
    // Fitted only after the loop, since the curve needs all points together. The formula goes to
    // the character under the mouse, not to the selection.
    if (!points.empty())
        pasteCurveFit(*Array::withElements(std::move(points)), place.dropIndex);
}

// Replaces the range by one attachment character and returns the empty range behind it: {5, 3}
// puts the carrier at 5 and returns {6, 0}. With nullopt nothing was placed and callers keep their
// old range. placeDroppedFiles uses it too, for files it has stored.
std::optional<Range> SDMDocumentTextView::placeRecordReference(OVObject& record, Range range)
{
    Range run;
    OVObject* section = sectionAtIndexLongestEffectiveRange(textStorage(), range.location, run, true);
    // Tested before the carrier is made, so a refused change creates no reference.
    if (!section || !changeAllowed(range))
        return std::nullopt;
    Ref<SDMEnterpriseObjectCarrier> carrier = SDMEnterpriseObjectCarrier::carrierReferencingRecord(*section, record);
    if (!carrier)
        return std::nullopt;
    SRLog("carrier %@ enterpriseObject %@", carrier.get(), carrier->object());
    placeAttachment(*carrier, range);
    setSelectedRange(Range {range.location + 1, 0});
    return Range {range.location + 1, 0};
}

// Turns the points into a formula element and sends it through the ordinary paste, so that it
// enters the document just as pasted formulas do. The general pasteboard holds the fitted formula
// afterwards.
void SDMDocumentTextView::pasteCurveFit(const Array& points, size_t index)
{
    const SDMCurveFitSettings settings = SDMFunctionGraph2DKeyValueController::fitSettings();
    Ref<String> element = curveFitFormulaElement(points, settings);
    // Without a fit the method leaves before the general pasteboard and the selection are touched.
    if (!element) {
        Application::beep();
        return;
    }
    Pasteboard& general = Pasteboard::generalPasteboard();
    general.declareTypes(*Array::withObjects({String::withUTF8(SDMXMLPboardType)}), nullptr);
    general.setString(*element, *String::withUTF8(SDMXMLPboardType));
    // Pasting replaces the selection; an empty range at the index makes it insert without removing
    // text.
    setSelectedRange(Range {index, 0});
    pasteFromGeneral(nullptr);
}
