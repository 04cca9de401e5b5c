#pragma once

#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Views/View.h"
#include "Quarivo/CarrierForms/SurfaceTracking.h"

#include <cstdint>
#include <vector>

class BezierPath;
class ComponentCarrier;
class ElementCarrier;
class FBFormContent;
class UIBoxElement;

// The pasteboard type of a whole form copied by the design surface: its property list.
extern const char* const OBFormPboardType;

// The rectangle of a new box of the type around the frames of the elements it groups (their union):
// a titled box leaves room for its border and title, the others 2 points on every side.
Rect boxRectAroundElements(const Rect& united, int32_t boxType);

// What a design surface answers while a connection is drawn out of one of its carriers.
class FBRubberbandViewProtocol {
public:
    virtual ~FBRubberbandViewProtocol() = default;

    // Draws a connection out of the carrier while the mouse is dragged (a Control- or Option-drag
    // that left the carrier), until the release.
    virtual void rubberbandWithEvent(Event* event, ComponentCarrier* carrier) {}
    // Draws this surface's part of a connection line that left an inner surface; origin and
    // location are in this view's coordinates. Answers NO, leaving the point as it is.
    virtual bool extendRubberbandWithEvent(Event* event, Point origin, Point mouseLocation, ComponentCarrier* carrier, Point* snappedTarget)
    {
        return false;
    }
    virtual void removeRubberPath() {}
};

// The editing surface of a carrier form in design mode, the base of the form content view and of
// the box content view. It keeps its own selection, selects by click and by rubber rectangle,
// moves the selected element carriers, shows one rubber path to a connection target, arranges and
// sizes the selection, copies and pastes the whole form and groups the selection into boxes. Every
// change is made to the form description; the form content then lays the carriers out again and
// announces the change.
//
// Ownership: the selection (carriers or the form itself), the rubber path and the highlighted
// carrier.
class FBRubberbandView : public View, public FBRubberbandViewProtocol {
    OBJECT_CLASS(FBRubberbandView)
public:
    FBRubberbandView();
    explicit FBRubberbandView(Rect frame);
    ~FBRubberbandView() override;

    bool isFlipped() const override { return true; }

    // The content of the form shown; none in the base.
    virtual FBFormContent* formContent() const { return nullptr; }
    Window* formWindow() const { return window(); }
    // The outermost surface: the form content view of the window.
    FBRubberbandView* mainRubberbandView();
    // The box this surface shows; nil on a form's own surface.
    UIBoxElement* lookupFoundation() const;

    // The selection in the order of selecting.
    const std::vector<Ref<Object>>& selectedObjects() const { return selectedObjects_; }
    Object* selectedObject() const;
    bool isObjectSelected(const Object* object) const;
    std::vector<Ref<ComponentCarrier>> selectedComponentCarriers() const;
    std::vector<Ref<ElementCarrier>> selectedElementCarriers() const;
    ElementCarrier* selectedElementCarrier() const;
    // The selection ordered by the element carriers' orderings; other members count as equal to all.
    std::vector<Ref<Object>> selectedObjectsVerticallySorted() const;
    std::vector<Ref<Object>> selectedObjectsHorizontallySorted() const;
    std::vector<Ref<Object>> selectedObjectsVerticallyAndHorizontallySorted() const;

    // Selects the object (a carrier, the form, or nil for nothing), also selecting the box around
    // this surface on the surface around it, and hands the last selected object to the inspector.
    void selectObject(Object* object, bool extendingSelection);
    void selectObject(Object* object) { selectObject(object, false); }
    void selectObjectExclusively(Object* object);
    // Neither tells the inspector.
    void deselectObject(Object* object);
    void deselectAllObjects();

    // A click on the background selects the form; a drag selects the element carriers lying on this
    // surface that the rubber rectangle touches (Shift extends).
    void mouseDown(Event* event) override;
    // A plain click on an element carrier: moves the selected element carriers with the mouse.
    void startTrackingElementCarrier(ElementCarrier& carrier, Event* event);
    // The rubber path from the source's centre to the target (or to the carrier around it that lies
    // on the source's surface, the target being highlighted).
    void createRubberbandFromSource(ComponentCarrier* source, ComponentCarrier* target);
    void setHighlightedCarrier(ComponentCarrier* carrier);
    ComponentCarrier* highlightedCarrier() const { return highlightedCarrier_.get(); }
    BezierPath* rubberPath() const { return rubberPath_.get(); }
    bool isSelecting() const { return selectionRectangle_.isSelecting(); }
    Rect selectionRect() const { return selectionRectangle_.rect(); }
    // Replaces the rubber path, redisplaying where the old and the new one lie.
    void setRubberPath(BezierPath* path);
    void removeRubberPath() override;
    void removeAllRubberPaths();
    void drawRect(const Rect& dirtyRect) override;

    // Commands, forwarded by the carrier form window.
    void makeRow(Object* sender);
    void makeColumn(Object* sender);
    void sameSize(Object* sender);
    void cut(Object* sender);
    void copy(Object* sender);
    void paste(Object* sender);
    void groupInVBox(Object* sender);
    void groupInHBox(Object* sender);
    void groupInVSplit(Object* sender);
    void groupInHSplit(Object* sender);
    void groupInGrid(Object* sender);
    void groupInTBox(Object* sender);
    void groupInVWithBoxType(int32_t boxType);
    void groupInHWithBoxType(int32_t boxType);
    void ungroup(Object* sender);

private:
    void groupSorted(const std::vector<Ref<Object>>& sorted, int32_t boxType);
    std::vector<Ref<ElementCarrier>> sortedElementCarriers(ComparisonResult (ElementCarrier::*ordering)(const ElementCarrier&) const) const;
    bool inDesignMode() const;

    std::vector<Ref<Object>> selectedObjects_;
    SelectionRectangle selectionRectangle_;
    Ref<BezierPath> rubberPath_;
    Ref<ComponentCarrier> highlightedCarrier_;
};
