/*
 * Handles clicks, drags and drops for the image, map and web views, and writes their bound values
 * to files that can be opened or dragged out. The three views share this through FormImageFamily,
 * which reaches the view and its target by familyView and familyTarget. A mouse click leads to the
 * component carrier, to an action, to openValue or to dragValue, depending on mode, click count
 * and modifier keys. The last two read the association's "value" aspect and write it into a new
 * private folder before handing on the path.
 */
#include "Quarivo/FormViews/FormImageViews.h"

#include "Appterra/Desktop/Associations/FBImageAssociation.h"
#include "Baserik/Images/ImageConversion.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/FormDesignMode.h"
#include "Quarivo/FormViews/FormWrittenFiles.h"
#include "Quarivo/FormViews/OpenedItemFolders.h"

#include <cmath>
#include <string>

DEFINE_CLASS(FormImageView, GSImageView, c.adopts<FormImageFamily>(););
DEFINE_CLASS(FormMapView, GSMapView, c.adopts<FormImageFamily>(););
DEFINE_CLASS(FormWebView, GSWebView, c.adopts<FormImageFamily>(););

FormImageView::~FormImageView() = default;
FormMapView::~FormMapView() = default;
FormWebView::~FormWebView() = default;

namespace {

// A name that stays inside the folder it is written to: the last component of the stored name;
// none for names that are empty, "." or "..", or hold control characters.
Ref<String> plainFileName(const String* name)
{
    if (!name)
        return nullptr;
    // A stored name such as "a/../b.pdf" becomes "b.pdf".
    Ref<String> last = name->lastPathComponent();
    const std::string text = last->utf8();
    if (text.empty() || text == "." || text == ".." || text == "/")
        return nullptr;
    // The bytes must be read as unsigned: where char is signed, the first byte of a UTF-8 "é",
    // 0xC3, would be negative, fall below 0x20 and have the name refused.
    for (unsigned char character : text)
        if (character < 0x20 || character == 0x7f)
            return nullptr;
    return last;
}

// Writes the data under the file name into a new private folder; nil when nothing was written.
Ref<String> writeIntoNewFolder(const Data& data, const String& fileName)
{
    // Each call gets its own folder, so equal file names from different values do not meet.
    Ref<String> folder = makeOpenedItemFolder();
    if (!folder)
        return nullptr;
    Ref<String> path = folder->stringByAppendingPathComponent(fileName);
    if (!data.writeToFile(*path, true))
        return nullptr;
    removeExecuteBits(*path);
    return path;
}

// With "pdf" the result is the unique string followed by ".pdf"; with null it is the unique string
// alone.
Ref<String> uniqueFileName(const char* extension)
{
    Ref<String> unique = ProcessInfo::processInfo().globallyUniqueString();
    return extension ? String::format("%@.%s", unique, extension) : unique;
}

// The bound value of the association's "value" aspect; nil for another target.
Ref<Object> imageValueOf(Object* target)
{
    auto* association = as<FBImageAssociation>(target);
    return association ? nilForNull(association->valueForAspect("value"_key)) : nullptr;
}

} // namespace

Ref<String> FormImageFamily::pathForWrittenWrapper(FileWrapper* wrapper) const
{
    if (!wrapper)
        return nullptr;
    Ref<String> folder = makeOpenedItemFolder();
    if (!folder)
        return nullptr;
    Ref<String> name = plainFileName(wrapper->filename());
    // An unusable name does not stop the writing; the file is then called temp.pdf whatever it
    // holds.
    Ref<String> path = folder->stringByAppendingPathComponent(name ? *name : *"temp.pdf"_s);
    if (!wrapper->writeToFile(*path, true, true))
        return nullptr;
    removeExecuteBits(*path);
    return path;
}

Ref<String> FormImageFamily::pathForWrittenData(Data* data) const
{
    if (!data)
        return nullptr;
    Ref<String> type = imageType(*data);
    // Data of an unrecognised image type is written without an extension. The pointer from c_str
    // stays valid for the call, because temporaries live until the end of the full statement.
    return writeIntoNewFolder(*data, *uniqueFileName(type ? type->utf8().c_str() : nullptr));
}

Ref<String> FormImageFamily::pathForWrittenPDF(Data* data) const
{
    return data ? writeIntoNewFolder(*data, *uniqueFileName("pdf")) : nullptr;
}

Ref<String> FormImageFamily::pathForWrittenTIFF(Data* data) const
{
    return data ? writeIntoNewFolder(*data, *uniqueFileName("tiff")) : nullptr;
}

unsigned FormImageFamily::draggingSourceOperationMaskForLocal(bool) { return DragOperationCopy; }

unsigned FormImageFamily::draggingEntered(DraggingInfo*) { return DragOperationLink; }

// Passed on only when the target is itself a dragging destination; otherwise the drop ends without
// further effect.
void FormImageFamily::concludeDragOperation(DraggingInfo* info)
{
    Ref<Object> target(familyTarget());
    if (auto* destination = dynamic_cast<DraggingDestination*>(target.get()))
        destination->concludeDragOperation(info);
}

bool FormImageFamily::familyBecomesFirstResponder(bool baseAnswer)
{
    return !isInDesignMode(familyView()) && baseAnswer;
}

// In design mode a single click selects the element and a double click sends the double action,
// whatever modifier keys are held. In a running form a double click goes to doubleClicked, and a
// single click matters only as the possible start of a drag.
void FormImageFamily::familyMouseDown(Event* event)
{
    if (!event)
        return;
    View& view = familyView();
    // The actions below can lead to the view being released, so it is held until the handler
    // returns.
    Ref<View> keep(&view);
    const bool doubleClick = event->clickCount() > 1;
    if (isInDesignMode(view)) {
        if (!doubleClick)
            passClickToComponentCarrier(view, event);
        else if (Object* target = familyTarget(); target && doubleAction_)
            Application::sharedApplication().sendAction(*doubleAction_, target, &view);
        return;
    }
    if (doubleClick) {
        doubleClicked(*event);
        return;
    }
    if (!as<FBImageAssociation>(familyTarget()) || !view.window())
        return;
    const uint64_t mouseUpOrDragged = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);
    // Waits for whichever comes first: a mouse-up makes it a plain click and nothing follows, a
    // drag event starts dragging the value.
    Ref<Event> next = view.window()->nextEventMatchingMask(mouseUpOrDragged);
    if (next && next->type() == EventType::LeftMouseDragged)
        dragValue(*event, *next);
}

// The cases are tried in order and the first that applies ends the call: Control, then a double
// action with a target, then Shift, then opening the value. Control never falls through, even with
// no action set, and Shift clears the value only when no double action was sent.
void FormImageFamily::doubleClicked(Event& event)
{
    View& view = familyView();
    const uint64_t flags = event.modifierFlags();
    if (flags & ControlKeyMask) {
        if (Ref<Object> target = controlDoubleTarget_.get(); target && controlDoubleAction_)
            Application::sharedApplication().sendAction(*controlDoubleAction_, target.get(), &view);
        return;
    }
    Ref<Object> target(familyTarget());
    if (target && doubleAction_) {
        Application::sharedApplication().sendAction(*doubleAction_, target.get(), &view);
        return;
    }
    if (flags & ShiftKeyMask) {
        if (auto* association = as<FBAssociation>(target.get())) {
            OVDisplayGroup* group = association->displayGroupForAspect("value"_key);
            String* key = association->displayGroupKeyForAspect("value"_key);
            if (group && key)
                group->setSelectedObjectValue(nullptr, *key);
        }
        return;
    }
    openValue();
}

// Takes the value first as a serialized file wrapper, which keeps its file name. If it is none, or
// writing it fails, the bare data is written under a unique name. A value that is not Data opens
// nothing.
void FormImageFamily::openValue()
{
    Ref<Object> value = imageValueOf(familyTarget());
    auto* data = as<Data>(value.get());
    if (!data)
        return;
    Ref<String> path;
    if (Ref<FileWrapper> wrapper = FileWrapper::withSerializedRepresentation(*data))
        path = pathForWrittenWrapper(wrapper.get());
    if (!path)
        path = pathForWrittenData(data);
    if (path)
        openWrittenFile(*path);
}

// An image is written as TIFF and a serialized wrapper as the file it holds; for other values
// there is no path, and no drag begins.
void FormImageFamily::dragValue(Event& mouseDown, Event& drag)
{
    Ref<Object> value = imageValueOf(familyTarget());
    Ref<String> path;
    if (auto* image = as<Image>(value.get())) {
        path = pathForWrittenTIFF(image->TIFFRepresentation().get());
    } else if (auto* data = as<Data>(value.get())) {
        if (Ref<FileWrapper> wrapper = FileWrapper::withSerializedRepresentation(*data))
            path = pathForWrittenWrapper(wrapper.get());
    }
    Ref<Image> icon = path ? Workspace::iconForFileType(*"TIFF"_s) : nullptr;
    if (!icon)
        return;
    View& view = familyView();
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    Ref<String> filenamesType = String::withUTF8(PasteboardType::Filenames);
    // The pasteboard type is declared before its value is set. The value is a list of paths, here
    // with a single one.
    pasteboard->declareTypes(*Array::withObjects({filenamesType}), &view);
    pasteboard->setPropertyList(Array::withObjects({path}).get(), *filenamesType);
    const Point pointer = view.convertPointFromView(drag.locationInWindow(), nullptr);
    const Size size = icon->size();
    // Centres the icon on the pointer, with half sizes cut to whole numbers: a 33 by 32 icon at
    // pointer (100, 80) is placed at (84, 64).
    const Point at = makePoint(pointer.x - std::trunc(size.width / 2), pointer.y - std::trunc(size.height / 2));
    view.dragImage(*icon, at, Size {}, &mouseDown, *pasteboard, &view, true);
}
