#pragma once

#include "Docuvane/Desktop/PrimitiveViewDataSources.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

#include <cstdint>
#include <vector>

class Button;
class FormTableView;
class OVDisplayGroup;
class PopUpButton;
class PrimitiveDesignView;
class PrimitivePresentationView;

// The controller of the demo form "Shapes", a shape editor standing in for the design module's
// symbol editor: the data source of its design and presentation views and nothing more. The
// primitive is the one selected in the primitives table; the views' touches and rubber bands
// become the selections of the shapes and connectors tables and back, the one selected shape gets
// handles, and Command with an arrow key in either table moves the selected records. Records are
// moved only where the form lets the user change them.
class Demo_ShapesController : public NativeSuperController, public PrimitiveDesignViewDataSourceProocol {
    OBJECT_CLASS(Demo_ShapesController)
public:
    Demo_ShapesController();
    ~Demo_ShapesController() override;

    // The data source.
    Ref<OVObject> schematicPrimitiveProtocol() override;
    // The kind pop-up's index: its seven items are the creatable kinds in order.
    int32_t selectedKind() override;
    Ref<Array> selectedBezierPaths() override;
    Ref<Array> selectedConnectors() override;

    // The form's owner hook: connects the views and observes what they and the tables tell.
    void awakeFromSleep();
    // Actions of the form.
    void zoomChanged(Object* sender);
    void fineChanged(Object* sender);
    void gridChanged(Object* sender);
    // Arms the design view: its next click creates a record of the kind chosen.
    void newBezierPath(Object* sender);

    // Outlets.
    PrimitiveDesignView* designView() const { return designView_.get(); }
    void setDesignView(PrimitiveDesignView* view);
    void setPresentationView(PrimitivePresentationView* view);
    void setKindPopUp(PopUpButton* popUp);
    void setZoomPopUp(PopUpButton* popUp);
    void setFineSwitch(Button* button);
    void setGridSwitch(Button* button);
    void setShapesTable(FormTableView* table);
    void setConnectorsTable(FormTableView* table);
    void setPrimitives(OVDisplayGroup* group);
    void setShapes(OVDisplayGroup* group);
    void setConnectors(OVDisplayGroup* group);

private:
    void objectTouched(Notification& notification);
    void objectsSelected(Notification& notification);
    // Handles on the one selected shape, and both views drawn again.
    void selectionChanged();
    void shownRecordsChanged();
    void arrowKeyInTable(Notification& notification, bool connectors);
    void observe(const Key& name, Object* object, NotificationCenter::Block block);

    WeakRef<PrimitiveDesignView> designView_;
    WeakRef<PrimitivePresentationView> presentationView_;
    WeakRef<PopUpButton> kindPopUp_;
    WeakRef<PopUpButton> zoomPopUp_;
    WeakRef<Button> fineSwitch_;
    WeakRef<Button> gridSwitch_;
    WeakRef<FormTableView> shapesTable_;
    WeakRef<FormTableView> connectorsTable_;
    WeakRef<OVDisplayGroup> primitives_;
    WeakRef<OVDisplayGroup> shapes_;
    WeakRef<OVDisplayGroup> connectors_;
    std::vector<ObserverToken> observations_;
};
