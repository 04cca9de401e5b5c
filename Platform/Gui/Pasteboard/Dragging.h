#pragma once

// Adopters register the selectors, which box arrays and strings.
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/DragOperation.h"

class Image;
class Pasteboard;
class Window;

// What a destination learns of a drag under way: where the pointer and the image are (window
// coordinates), the pasteboard, the source's operation mask and the source itself. Only a drag
// started in this process has a source; a drag from elsewhere has none and the mask the desktop
// offers, so a destination can refuse what it cannot trust (object identities above all).
class DraggingInfo : public Object {
    OBJECT_CLASS(DraggingInfo)
public:
    DraggingInfo(Pasteboard& pasteboard, Object* source, unsigned sourceMask, Window* window);
    ~DraggingInfo() override;

    Point draggingLocation() const { return location_; }
    // The image's bottom-left corner.
    Point draggedImageLocation() const { return imageLocation_; }
    // The size of the dragged image; zero for a drag from elsewhere, which shows none of ours.
    Size draggedImageSize() const { return imageSize_; }
    Object* draggingSource() const { return source_.get(); }
    unsigned draggingSourceOperationMask() const { return sourceMask_; }
    Pasteboard* draggingPasteboard() const { return pasteboard_.get(); }
    Window* draggingDestinationWindow() const;
    // Asks the source to write its promised files into the folder and answers their names, each
    // its last path component ("", "." and ".." left out): nothing the source names reaches a
    // place outside the folder. Empty for a drag without a source or promise.
    Ref<Array> namesOfPromisedFilesDroppedAtDestination(const String& folderPath);

    // Set by the drag as it moves.
    void setLocations(Point location, Point imageLocation);
    void setDraggedImageSize(Size size) { imageSize_ = size; }

private:
    Ref<Pasteboard> pasteboard_;
    WeakRef<Object> source_;
    WeakRef<Window> window_;
    Point location_ {};
    Point imageLocation_ {};
    Size imageSize_ {};
    unsigned sourceMask_;
};

// What a drag asks its source. Every answer has a default. A class adopts it by deriving from it
// next to Object and registering `c.adopts<DraggingSource>()`.
class DraggingSource {
public:
    virtual ~DraggingSource() = default;

    // The operations the source allows: for destinations in this process (local) or elsewhere.
    virtual unsigned draggingSourceOperationMaskForLocal(bool local) { return local ? DragOperationEvery : DragOperationCopy; }
    // After the drop, with the operation done (none when refused).
    virtual void draggedImageEndedAtOperation(Image* image, Point screenPoint, unsigned operation) {}
    // Write the promised files into the folder; answer their names.
    virtual Array* namesOfPromisedFilesDroppedAtDestination(String* folderPath) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("draggingSourceOperationMaskForLocal:", &DraggingSource::draggingSourceOperationMaskForLocal);
        c.method("namesOfPromisedFilesDroppedAtDestination:", &DraggingSource::namesOfPromisedFilesDroppedAtDestination);
    }
};

// What a drag asks a view registered for one of its types. Every answer has a default (taking
// nothing). A class adopts it by deriving from it next to its view class and registering
// `c.adopts<DraggingDestination>()`.
class DraggingDestination {
public:
    virtual ~DraggingDestination() = default;

    virtual unsigned draggingEntered(DraggingInfo* info) { return DragOperationNone; }
    virtual unsigned draggingUpdated(DraggingInfo* info) { return draggingEntered(info); }
    virtual void draggingExited(DraggingInfo* info) {}
    virtual bool prepareForDragOperation(DraggingInfo* info) { return true; }
    virtual bool performDragOperation(DraggingInfo* info) { return false; }
    virtual void concludeDragOperation(DraggingInfo* info) {}
    // Last, when the drag that reached this view ended over it, dropped or refused.
    virtual void draggingEnded(DraggingInfo* info) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("draggingEntered:", &DraggingDestination::draggingEntered);
        c.method("draggingUpdated:", &DraggingDestination::draggingUpdated);
        c.method("draggingExited:", &DraggingDestination::draggingExited);
        c.method("prepareForDragOperation:", &DraggingDestination::prepareForDragOperation);
        c.method("performDragOperation:", &DraggingDestination::performDragOperation);
        c.method("concludeDragOperation:", &DraggingDestination::concludeDragOperation);
        c.method("draggingEnded:", &DraggingDestination::draggingEnded);
    }
};

// A new folder for promised files in the temporary directory, readable by the user only (mode
// 0700); nil when it cannot be made.
Ref<String> makePromisedFilesFolder();
