// Windows made from the form descriptions of the desktop's tools, shown offscreen: every view of
// the form lies inside the window's content, on the screen as in the window layer.


#include "Quarivo/tests/DesktopTestSupport.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/ObjectTools/EnterpriseObjectPermissionsController.h"
#include "Quarivo/ObjectTools/EnterpriseObjectRelationsController.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// The views of the tree whose frame reaches beyond their superview's bounds (the superview's
// widget cuts them there).
void collectOverhangs(const View& view, std::string& found)
{
    for (const Ref<View>& subview : view.subviews()) {
        if (subview->isHidden())
            continue;
        const Rect frame = subview->frame();
        const Rect bounds = view.bounds();
        constexpr double slack = 0.5;
        if (frame.origin.x < bounds.origin.x - slack || frame.origin.y < bounds.origin.y - slack || frame.maxX() > bounds.maxX() + slack
            || frame.maxY() > bounds.maxY() + slack)
            found += subview->className() + " " + textFromRect(frame)->utf8() + " beyond " + view.className() + " " + textFromRect(bounds)->utf8() + "; ";
        // A scrolled document may be larger than its clip view.
        if (subview->className().find("Clip") == std::string::npos)
            collectOverhangs(*subview, found);
    }
}

// The widgets of the window's content area that reach beyond the window's own widget.
std::string widgetOverhangs(const Window& window)
{
    std::string found;
    QWidget* top = topLevelWidgetOfWindow(window);
    for (QWidget* widget : contentAreaOfWindow(window)->findChildren<QWidget*>()) {
        if (!widget->isVisible() || qobject_cast<QWidget*>(widget->parent()) != contentAreaOfWindow(window))
            continue;
        QRect inTop(widget->mapTo(top, QPoint(0, 0)), widget->size());
        if (!top->rect().contains(inTop))
            found += widget->metaObject()->className() + std::string(" ") + std::to_string(inTop.right()) + "," + std::to_string(inTop.bottom())
                + " beyond " + std::to_string(top->rect().right()) + "," + std::to_string(top->rect().bottom()) + "; ";
    }
    return found;
}

// Every view inside the content and the content as large as the window's content rectangle.
void expectFormInsideWindow(Window& window)
{
    View* content = window.contentView();
    ASSERT_TRUE(content);
    EXPECT_EQ(textFromSize(content->frame().size)->utf8(), textFromSize(window.contentRectForFrame().size)->utf8());
    std::string overhangs;
    collectOverhangs(*content, overhangs);
    EXPECT_EQ(overhangs, "") << window.title()->utf8();
    EXPECT_EQ(widgetOverhangs(window), "") << window.title()->utf8();
}

class FormWindowSizing : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { registerResourcesBundleForKey(Quarivo::projectKey()); }
};

} // namespace

TEST_P(FormWindowSizing, TheFormFitsInsideItsWindow)
{
    auto owner = make<Object>();
    Ref<GSMarkupCarrier> carrier = loadSmibNamed(*String::withUTF8(GetParam()), owner.get());
    ASSERT_TRUE(carrier);
    Ref<Window> window(as<Window>(carrier->rootWindow()));
    ASSERT_TRUE(window);
    window->makeKeyAndOrderFront(nullptr);
    endOfEvent();
    expectFormInsideWindow(*window);
    window->close();
}

INSTANTIATE_TEST_SUITE_P(ToolWindows, FormWindowSizing,
    ::testing::Values("EnterpriseObjectRelations", "EnterpriseObjectPermissionsEditor", "ResubmitPanel", "Submissions", "FileAccess"));

// The editors of an object, filled and shown as the desktop opens them.
class ObjectEditorSizing : public DesktopTest {};

TEST_F(ObjectEditorSizing, TheRelationsAndPermissionsEditorsFitInsideTheirWindows)
{
    auto relations = EnterpriseObjectRelationsController::initWithEditingContext(applicationContext());
    ASSERT_TRUE(relations);
    relations->setObject(carl.get());
    relations->showMainWin();
    endOfEvent();
    expectFormInsideWindow(*relations->mainWin());
    relations->mainWin()->close();

    auto permissions = EnterpriseObjectPermissionsController::initWithEditingContext(applicationContext());
    ASSERT_TRUE(permissions);
    permissions->setObject(carl.get());
    permissions->showMainWin();
    endOfEvent();
    expectFormInsideWindow(*permissions->mainWin());
    permissions->mainWin()->close();
}
