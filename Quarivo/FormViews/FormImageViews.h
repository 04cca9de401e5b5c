#pragma once

#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

#include <optional>

class Data;
class FileWrapper;

// What the image, map and web views of a running form share: double actions with and without
// Control, the bound image value opened in the desktop's program, cleared with Shift or dragged
// out as a file, and drops passed on to the target. The target is the image association that binds
// the view; a view whose base keeps no target (the web view) acts as one without target. In a
// carrier form being designed, single clicks go to the view's carrier.
//
// Written files go into a new private folder each (FormWrittenFiles.h); the writing operations
// answer the written path, nil for a nil argument or when nothing could be written.
class FormImageFamily : public DraggingSource, public DraggingDestination {
public:
    void setDoubleAction(std::optional<Selector> action) { doubleAction_ = action; }
    std::optional<Selector> doubleAction() const { return doubleAction_; }
    void setControlDoubleAction(std::optional<Selector> action) { controlDoubleAction_ = action; }
    std::optional<Selector> controlDoubleAction() const { return controlDoubleAction_; }
    // Not retained.
    void setControlDoubleTarget(Object* target) { controlDoubleTarget_ = target; }
    Object* controlDoubleTarget() const { return controlDoubleTarget_.get(); }

    // The wrapper under its own name ("temp.pdf" when it has none).
    Ref<String> pathForWrittenWrapper(FileWrapper* wrapper) const;
    // The data as a file with a unique name and the extension of its image type (none for data
    // that is no known image).
    Ref<String> pathForWrittenData(Data* data) const;
    Ref<String> pathForWrittenPDF(Data* data) const;
    Ref<String> pathForWrittenTIFF(Data* data) const;

    unsigned draggingSourceOperationMaskForLocal(bool local) override;
    unsigned draggingEntered(DraggingInfo* info) override;
    bool prepareForDragOperation(DraggingInfo* info) override { return true; }
    bool performDragOperation(DraggingInfo* info) override { return true; }
    void concludeDragOperation(DraggingInfo* info) override;

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.template adopts<DraggingSource>();
        c.template adopts<DraggingDestination>();
        c.method("setControlDoubleTarget:", &FormImageFamily::setControlDoubleTarget);
    }

protected:
    ~FormImageFamily() override = default;

    virtual View& familyView() = 0;
    // The association that binds the view, or nil.
    virtual Object* familyTarget() const = 0;

    void familyMouseDown(Event* event);
    bool familyBecomesFirstResponder(bool baseAnswer);

private:
    void doubleClicked(Event& event);
    void openValue();
    void dragValue(Event& mouseDown, Event& drag);

    std::optional<Selector> doubleAction_;
    std::optional<Selector> controlDoubleAction_;
    WeakRef<Object> controlDoubleTarget_;
};

// The image view of a running form ("imageView" in this process).
class FormImageView : public GSImageView, public FormImageFamily {
    OBJECT_CLASS(FormImageView)
public:
    using GSImageView::GSImageView;
    ~FormImageView() override;

    void mouseDown(Event* event) override { familyMouseDown(event); }
    bool becomeFirstResponder() override { return familyBecomesFirstResponder(GSImageView::becomeFirstResponder()); }
    bool acceptsFirstMouse(Event*) override { return true; }

protected:
    View& familyView() override { return *this; }
    Object* familyTarget() const override { return target(); }
};

// The map view of a running form ("mapView" in this process).
class FormMapView : public GSMapView, public FormImageFamily {
    OBJECT_CLASS(FormMapView)
public:
    using GSMapView::GSMapView;
    ~FormMapView() override;

    void mouseDown(Event* event) override { familyMouseDown(event); }
    bool becomeFirstResponder() override { return familyBecomesFirstResponder(GSMapView::becomeFirstResponder()); }
    bool acceptsFirstMouse(Event*) override { return true; }

protected:
    View& familyView() override { return *this; }
    Object* familyTarget() const override { return target(); }
};

// The web view of a running form ("webView" in this process); its plain view keeps no target.
class FormWebView : public GSWebView, public FormImageFamily {
    OBJECT_CLASS(FormWebView)
public:
    using GSWebView::GSWebView;
    ~FormWebView() override;

    void mouseDown(Event* event) override { familyMouseDown(event); }
    bool becomeFirstResponder() override { return familyBecomesFirstResponder(GSWebView::becomeFirstResponder()); }
    bool acceptsFirstMouse(Event*) override { return true; }

protected:
    View& familyView() override { return *this; }
    Object* familyTarget() const override { return nullptr; }
};
