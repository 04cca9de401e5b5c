/*
 * Shows a design view in a window and feeds it mouse and key input at points given in the view's
 * own coordinates. Positions are turned into Qt's before they are posted. Single presses, moves,
 * releases and Escape wait until deliver is called, while click and drag deliver their whole
 * sequence at the end. The input helpers need the window and the view that SetUp makes.
 */
#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"

#include "Appterra/Framework/Appterra.h"
#include "Facetta/Desktop/Facetta.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/Quarivo.h"

DEFINE_CLASS(ShapeViewSource, Object, c.adopts<PrimitiveDesignViewDataSourceProocol>(););

void ensureDesktopKits()
{
    // A function-local static: the kits start up on the first call and later calls find them
    // ready.
    static const bool initialised = [] {
        Appterra::initialize_Appterra();
        Facetta::initialize_Facetta();
        Quarivo::initialize_Quarivo();
        return true;
    }();
    (void)initialised;
}

void DesignWindowTest::SetUp()
{
    ShapeDatabaseTest::SetUp();
    ensureDesktopKits();
    source = make<ShapeViewSource>();
    source->primitive = newPrimitive(50, 50);
    window = makeShownWindow(makeRect(100, 100, 200, 200));
    design = make<PrimitiveDesignView>(makeRect(0, 0, 200, 200));
    design->setDesignViewDataSource(source.get());
    window->setContentView(design.get());
    // A right click first, so that no left click of an earlier test counts toward a double click.
    postMousePress(*window, 199, 199, Qt::RightButton);
    postMouseRelease(*window, 199, 199, Qt::RightButton);
    deliverPostedInput();
}

void DesignWindowTest::TearDown()
{
    window->close();
    // Delivered before the base fixture ends, so input left over from this test does not run into
    // the next.
    deliverPostedInput();
    ShapeDatabaseTest::TearDown();
}

QPointF DesignWindowTest::qtPositionOf(Point point) const
{
    // A null view means window coordinates, where y runs upwards; Qt counts from the top. With a
    // content height of 200, y 30 becomes 170.
    const Point inWindow = design->convertPointToView(point, nullptr);
    return QPointF(inWindow.x, window->contentView()->frame().size.height - inWindow.y);
}

void DesignWindowTest::press(Point point, Qt::KeyboardModifiers modifiers)
{
    const QPointF at = qtPositionOf(point);
    postMousePress(*window, at.x(), at.y(), Qt::LeftButton, modifiers);
}

void DesignWindowTest::release(Point point)
{
    const QPointF at = qtPositionOf(point);
    postMouseRelease(*window, at.x(), at.y());
}

void DesignWindowTest::dragTo(Point point)
{
    const QPointF at = qtPositionOf(point);
    postMouseMove(*window, at.x(), at.y(), Qt::LeftButton);
}

void DesignWindowTest::click(Point point, int times)
{
    for (int time = 0; time < times; ++time) {
        press(point);
        release(point);
    }
    deliverPostedInput();
}

void DesignWindowTest::drag(Point from, std::initializer_list<Point> through)
{
    press(from);
    // With no points to pass through, the release falls where the press was.
    Point last = from;
    for (Point point : through) {
        dragTo(point);
        last = point;
    }
    release(last);
    deliverPostedInput();
}

void DesignWindowTest::escape() { postKey(*window, Qt::Key_Escape, Qt::NoModifier, "\x1b"); }
