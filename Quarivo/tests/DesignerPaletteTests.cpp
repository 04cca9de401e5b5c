// The designer's palette: its window from the form "Palette_MacOSX", the 22 palette views and what
// they drag, and a real drag onto a form content view.

#include "Quarivo/tests/CarrierFormsTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Desivo/Elements/UIValueElement.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/CarrierForms/CarrierFormPboardTypes.h"
#include "Quarivo/Designer/PaletteController.h"
#include "Quarivo/Designer/PaletteView.h"

#include <QDrag>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

void collectPaletteViews(View& view, std::vector<PaletteView*>& found)
{
    if (auto* palette = as<PaletteView>(&view))
        found.push_back(palette);
    for (const Ref<View>& subview : view.subviews())
        collectPaletteViews(*subview, found);
}

// The palette's shown window and its views.
GSWindow& shownPalette()
{
    ensureQuarivo();
    PaletteController& palette = PaletteController::controller();
    EXPECT_NE(palette.mainWin(), nullptr);
    palette.show();
    runUntil([&] { return palette.mainWin()->isVisible(); });
    return *palette.mainWin();
}

PaletteView* paletteViewOfClass(GSWindow& window, const std::string& className)
{
    std::vector<PaletteView*> views;
    collectPaletteViews(*window.contentView(), views);
    for (PaletteView* view : views)
        if (view->className() == className)
            return view;
    return nullptr;
}

// The view's centre in the window's content (pixels from its top left).
Point centreInWindow(PaletteView& view)
{
    const Rect inWindow = view.convertRectToView(view.bounds(), nullptr);
    const double contentHeight = view.window()->contentView()->frame().size.height;
    return makePoint(inWindow.midX(), contentHeight - inWindow.midY());
}

// Presses on the view, hands its drag to the step (which answers the drop) and answers what the
// drag pasteboard held: its types, each with whether data came with it.
std::vector<std::pair<std::string, bool>> dragFrom(PaletteView& view, const std::function<Qt::DropAction(QDrag&, Qt::DropActions)>& step)
{
    std::vector<std::pair<std::string, bool>> held;
    bool dragged = false;
    setSystemDragStep([&](QDrag& drag, Qt::DropActions supported) {
        dragged = true;
        Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
        Ref<Array> types = pasteboard->types();
        for (const Ref<Object>& type : *types)
            held.emplace_back(as<String>(type.get())->utf8(), pasteboard->dataForType(*as<String>(type.get())) != nullptr);
        return step(drag, supported);
    });
    const Point centre = centreInWindow(view);
    postMousePress(*view.window(), centre.x, centre.y);
    postMouseRelease(*view.window(), centre.x, centre.y);
    deliverPostedInput();
    setSystemDragStep({});
    EXPECT_TRUE(dragged) << view.className();
    return held;
}

} // namespace

// The palette window: titled and remembered as "Palette", never the main window.
TEST(DesignerPalette, LoadsItsWindowNamedPalette)
{
    GSWindow& window = shownPalette();
    EXPECT_EQ(window.title()->utf8(), "Palette");
    EXPECT_EQ(window.frameAutosaveName()->utf8(), "Palette");
    EXPECT_FALSE(window.canBecomeMainWindow());
    std::vector<PaletteView*> views;
    collectPaletteViews(*window.contentView(), views);
    EXPECT_EQ(views.size(), 22u);
    for (PaletteView* view : views)
        EXPECT_NE(view->dragImage(), nullptr) << view->className() << " shows no image";
}

// Each view puts exactly its own type on the drag pasteboard, and no data.
TEST(DesignerPalette, EachViewDragsItsOwnTypeAndNoData)
{
    using namespace CarrierFormPboardType;
    const std::vector<std::pair<std::string, const char*>> table = {
        {"PaletteValueField", ValueElement},
        {"PaletteTableView", TableViewElement},
        {"PaletteOutlineView", OutlineViewElement},
        {"PaletteContainerView", ContainerElement},
        {"PaletteButton", ButtonElement},
        {"PalettePopUp", PopUpElement},
        {"PaletteSwitchMatrix", SwitchElement},
        {"PaletteRadioMatrix", RadioElement},
        {"PaletteTextView", TextViewElement},
        {"PaletteImageView", ImageElement},
        {"PaletteWebView", WebViewElement},
        {"PaletteMapView", MapViewElement},
        {"PaletteInfoElement", InfoElement},
        {"PaletteTabView", TabViewElement},
        {"PaletteCombo", ComboElement},
        {"PaletteSlider", SliderElement},
        {"PalatteUpload", UploadElement},
        {"PaletteBox", BoxElement},
        {"PaletteSpace", SpaceElement},
        {"PaletteDisplayGroup", DisplayGroup},
        {"PaletteOutletController", Controller},
        {"PaletteSubForm", SubForm},
    };
    GSWindow& window = shownPalette();
    for (const auto& [className, type] : table) {
        PaletteView* view = paletteViewOfClass(window, className);
        ASSERT_NE(view, nullptr) << className;
        EXPECT_EQ(view->pboardType()->utf8(), type) << className;
        EXPECT_EQ(view->draggingSourceOperationMaskForLocal(true), DragOperationCopy) << className;
        const auto held = dragFrom(*view, [](QDrag&, Qt::DropActions) { return Qt::IgnoreAction; });
        EXPECT_EQ(held, (std::vector<std::pair<std::string, bool>> {{type, false}})) << className;
    }
    EXPECT_EQ(make<PaletteView>()->pboardType(), nullptr) << "the base carries no type";
}

// A value field dragged onto a form content view becomes a value element at the image's place,
// selected a run-loop pass later, and the inspector is shown; a drag that ends outside any form
// makes nothing.
TEST(DesignerPalette, ADropOnAFormMakesTheElementAndADropElsewhereNothing)
{
    GSWindow& window = shownPalette();
    PaletteView& view = *paletteViewOfClass(window, "PaletteValueField");
    DesignSurface surface(makeSize(400, 300));
    const size_t before = surface.form->numberOfElements();

    dragFrom(view, [](QDrag&, Qt::DropActions) { return Qt::IgnoreAction; });
    EXPECT_EQ(surface.form->numberOfElements(), before);
    EXPECT_EQ(surface.standIns.inspector->shows, 0);

    const Point at = makePoint(150, 120);
    bool selectedAtOnce = true;
    dragFrom(view, [&](QDrag& drag, Qt::DropActions supported) {
        const Qt::DropAction result = deliverDrop(*surface.window, at.x, at.y, drag.mimeData(), supported);
        selectedAtOnce = surface.view().selectedObject() != nullptr;
        return result;
    });
    ASSERT_EQ(surface.form->numberOfElements(), before + 1);
    EXPECT_FALSE(selectedAtOnce);
    RunLoop::main().runOnce(0);
    auto* carrier = as<ElementCarrier>(surface.view().selectedObject());
    ASSERT_NE(carrier, nullptr);
    auto* element = as<UIValueElement>(carrier->component());
    ASSERT_NE(element, nullptr);
    // The image covers the view from its top left, so the pointer keeps its place in the image.
    const Size image = view.dragImage()->size();
    const Rect viewRect = view.bounds();
    const Point offset = makePoint(viewRect.midX(), viewRect.midY());
    EXPECT_EQ(element->anchorRect(), makeRect(at.x - offset.x, at.y - offset.y, image.width, image.height));
    EXPECT_EQ(surface.standIns.inspector->shows, 1);
}
