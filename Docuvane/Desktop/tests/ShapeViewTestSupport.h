#pragma once

// The shape views over primitives of a database file: a data source that answers what the test
// sets, pictures of the views, and the notifications a design view posts.

#include "Docuvane/Desktop/PrimitiveDesignView.h"
#include "Docuvane/Desktop/PrimitivePresentationView.h"
#include "Docuvane/Desktop/PrimitiveViewDataSources.h"
#include "Docuvane/tests/ShapeRecordTestSupport.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/tests/ViewPictureSupport.h"

#include <string>
#include <vector>

// Answers the primitive, the kind and the selection the test sets.
class ShapeViewSource : public Object, public PrimitiveDesignViewDataSourceProocol {
    OBJECT_CLASS(ShapeViewSource)
public:
    Ref<OVObject> schematicPrimitiveProtocol() override { return primitive; }
    int32_t selectedKind() override { return kind; }
    Ref<Array> selectedBezierPaths() override { return shapes; }
    Ref<Array> selectedConnectors() override { return connectors; }

    Ref<OVObject> primitive;
    int32_t kind = 0;
    Ref<Array> shapes;
    Ref<Array> connectors;
};

// The design view's notifications while it lives, each as "touched", "touched pathObject <kind>",
// "touched connector <name>" or "selected <shapes> <connectors>" (counts).
class DesignViewNotes {
public:
    explicit DesignViewNotes(PrimitiveDesignView& view)
    {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        touched_ = center.observe(&PrimitiveDesignViewObjectTouchedNotification, &view, [this](Notification& note) {
            Dictionary* info = note.userInfo().get();
            if (!info) {
                notes.push_back("touched");
            } else if (auto* shape = as<OVObject>(info->objectForKey("pathObject"))) {
                touchedRecords.emplace_back(shape);
                notes.push_back("touched pathObject " + std::to_string(shape->integerForKey("kind"_key)));
            } else if (auto* connector = as<OVObject>(info->objectForKey("connector"))) {
                touchedRecords.emplace_back(connector);
                notes.push_back("touched connector " + textOfValue(nilForNull(connector->valueForKey("name"_key)).get()));
            }
        });
        selected_ = center.observe(&PrimitiveDesignViewObjectsSelectedNotification, &view, [this](Notification& note) {
            Dictionary* info = note.userInfo().get();
            lastShapes = Ref<Array>(as<Array>(info->objectForKey("pathObjects")));
            lastConnectors = Ref<Array>(as<Array>(info->objectForKey("connectors")));
            notes.push_back("selected " + std::to_string(lastShapes->count()) + " " + std::to_string(lastConnectors->count()));
        });
    }

    std::vector<std::string> notes;
    std::vector<Ref<OVObject>> touchedRecords;
    Ref<Array> lastShapes;
    Ref<Array> lastConnectors;

private:
    ObserverToken touched_;
    ObserverToken selected_;
};

inline bool isWhite(Pixel pixel) { return pixel == Pixel {255, 255, 255}; }
inline bool isRed(Pixel pixel) { return pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60; }
inline bool isBlack(Pixel pixel) { return pixel[0] < 40 && pixel[1] < 40 && pixel[2] < 40; }
// A grey of any lightness, white excluded.
inline bool isGrey(Pixel pixel) { return pixel[0] == pixel[1] && pixel[1] == pixel[2] && pixel[0] < 255; }

// The kits' initialisers, once: the shared input panel's form is a resource of the form engine.
void ensureDesktopKits();

// A design view filling a shown window of 200 x 200 points, its data source answering a new
// primitive of 50 x 50 grid squares; input is posted at view points (y upwards).
class DesignWindowTest : public ShapeDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The Qt position of a view point of the design view.
    QPointF qtPositionOf(Point point) const;
    void press(Point point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void release(Point point);
    void dragTo(Point point);
    // A press and a release there, delivered; twice for a double click.
    void click(Point point, int times = 1);
    void drag(Point from, std::initializer_list<Point> through);
    // Posts Escape; deliver delivers what was posted.
    void escape();
    void deliver() { deliverPostedInput(); }

    Ref<ShapeViewSource> source;
    Ref<Window> window;
    Ref<PrimitiveDesignView> design;
};
