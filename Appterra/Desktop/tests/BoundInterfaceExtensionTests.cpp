/*
 * Checks helper functions that extend colours, panels, menus, views and cells, each on objects
 * made within its own test. Most calls are made directly and their result is compared; only the
 * panel test needs a running modal loop, which it ends by keys posted from a timer.
 */
#include "Appterra/Desktop/Interface/NSCellExtension.h"
#include "Appterra/Desktop/Interface/NSColorExtension.h"
#include "Appterra/Desktop/Interface/NSEscapePanel.h"
#include "Appterra/Desktop/Interface/NSMenuExtension.h"
#include "Appterra/Desktop/Interface/NSViewExtension.h"
#include "Platform/Core/Colors/Color.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(BoundInterfaceExtensions, ColoursAreReadFromAndWrittenAsText)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The number of parts chooses the colour space, with alpha as the last part: two parts are
    // white, four are RGB and five are CMYK. Three parts fit none of them and give no colour.
    for (const Case& each : {Case {"1#0#0#1", "NSDeviceRGBColorSpace 1 0 0 1"}, Case {"0.5#1", "NSCalibratedWhiteColorSpace 0.5 1"},
             Case {"0#1#1#0#1", "NSDeviceCMYKColorSpace 0 1 1 0 1"}, Case {"1#0#0", "nil"}}) {
        Ref<Color> color = colorWithString(*String::withUTF8(each.text));
        EXPECT_EQ(color ? color->description()->utf8() : "nil", each.expected) << each.text;
    }
    // Written text has six decimals for each part, so a colour read from 1#0#0#1 does not come
    // back in that short form.
    EXPECT_EQ(stringRepresentation(*Color::colorWithDeviceRed(1, 0, 0, 1))->utf8(), "1.000000#0.000000#0.000000#1.000000");
    EXPECT_EQ(stringRepresentation(*Color::colorWithCalibratedWhite(0.5, 1))->utf8(), "0.500000#1.000000");
    // The second argument takes the place of the alpha in the text, here 0.25 instead of 1. The
    // value is exact in binary, so float and double compare equal.
    EXPECT_EQ(colorWithString(*"1#0#0#1"_s, 0.25f)->alphaComponent(), 0.25);
    EXPECT_TRUE(isPainty(*Color::colorWithDeviceRed(1, 0, 0, 1)));
    EXPECT_FALSE(isPainty(*Color::colorWithDeviceRed(1, 1, 1, 0)));
}

TEST(BoundInterfaceExtensions, EscapeAbortsAndReturnStopsTheModalRunOfAnEscapePanel)
{
    Application& application = Application::sharedApplication();
    struct Case {
        int key;
        long response;
    };
    for (const Case& each : {Case {Qt::Key_Escape, RunAbortedResponse}, Case {Qt::Key_Return, RunStoppedResponse}}) {
        auto panel = make<NSEscapePanel>(makeRect(100, 100, 200, 100), TitledWindowMask);
        auto field = make<TextField>(makeRect(10, 40, 150, 24));
        panel->contentView()->addSubview(*field);
        // The modal run below does not return until the panel ends, so the keys must be scheduled
        // beforehand, and in the modal mode, to arrive during the run.
        auto press = after(0.05, ModalPanelRunLoopMode, [&] {
            ASSERT_TRUE(panel->makeFirstResponder(field.get()));
            postKey(*panel, each.key);
            postKey(*panel, each.key, Qt::NoModifier, {}, true);
        });
        // Escape and Return are told apart by the response alone; hiding the panel and releasing
        // the field's focus are the same for both.
        EXPECT_EQ(application.runModalForWindow(*panel), each.response);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->firstResponder(), panel.get()) << "the field gave up the focus";
        panel->close();
    }
}

TEST(BoundInterfaceExtensions, TheFirstMenuItemStaysWithItsNewTitle)
{
    auto menu = make<Menu>(*"Actions"_s);
    for (const char* title : {"One", "Two", "Three"})
        menu->addItem(*make<MenuItem>(*String::withUTF8(title), std::nullopt, *String::string()));
    // Holding a reference keeps the item alive for the comparison, whatever the menu does with its
    // items.
    Ref<MenuItem> last(menu->itemAtIndex(2));
    setFirstMenuItemTitle(*menu, *"Choose"_s, std::nullopt, *"c"_s, nullptr);
    ASSERT_EQ(menu->numberOfItems(), 1u);
    EXPECT_EQ(menu->itemAtIndex(0), last.get()) << "the last item is kept";
    EXPECT_EQ(menu->itemAtIndex(0)->title()->utf8(), "Choose");

    auto empty = make<Menu>(*"Empty"_s);
    LogCapture log;
    // An empty menu has no item that could stay, so it is left empty and the case is logged.
    decompose(*empty);
    EXPECT_EQ(empty->numberOfItems(), 0u);
    EXPECT_NE(log.lines.back().find("NSMenu should have at least one item"), std::string::npos);
}

TEST(BoundInterfaceExtensions, TheTabViewOfAHierarchyIsFoundBelowTheDirectSubviews)
{
    auto root = make<View>(makeRect(0, 0, 200, 200));
    auto box = make<View>(makeRect(0, 0, 100, 100));
    auto tabs = make<TabView>(makeRect(0, 0, 80, 80));
    root->addSubview(*box);
    // Asked once before the tab view is added, to show that a hierarchy without one gives null.
    EXPECT_EQ(tabViewInViewHierarchy(*root), nullptr);
    box->addSubview(*tabs);
    EXPECT_EQ(tabViewInViewHierarchy(*root), tabs.get());
}

TEST(BoundInterfaceExtensions, AKindOfValueGivesTheCellItsFormatterAndAnyOtherRemovesIt)
{
    struct Case {
        int kind;
        const char* format;
        const char* formatterClass;
    };
    // Kind 1 gives a number formatter and kind 2 one for dates. A known kind without a format and
    // the unknown kind 3 both leave the cell with none.
    for (const Case& each : {Case {1, "#,##0.00", "FBFormatter"}, Case {2, "%d.%m.%Y", "FBDateFormatter"}, Case {1, nullptr, "none"},
             Case {3, "#", "none"}}) {
        auto cell = make<ActionCell>();
        // The cell starts with a formatter, so that \"none\" proves a removal and not merely that
        // nothing was set.
        cell->setFormatter(make<FBFormatter>().get());
        setFormatterForKind(*cell, each.kind, each.format ? String::withUTF8(each.format).get() : nullptr);
        EXPECT_EQ(cell->formatter() ? cell->formatter()->className() : "none", each.formatterClass) << each.kind;
    }
}
