#pragma once

// Stand-ins of the carrier form's later classes, registered where the design surface finds them: a
// window in design mode whose content view is a form content view, its form controller, carriers
// of fixed sizes for the non-visual parts, element carriers laid out at their anchors as every
// element carrier is, a box carrier with its surface inside, and an inspector that notes what it is
// asked.

#include "Desivo/Components/UIElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/CarrierFormInspector.h"
#include "Quarivo/CarrierForms/CarrierFormWindow.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/CarrierRegistry.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/FormViews/FormDesignMode.h"

#include <QString>
#include <Qt>

#include <string>
#include <utility>
#include <vector>

// The carrier form window as the surface sees it; keys in design mode go to the selected element
// carrier of the current surface, as the carrier form window sends them.
class CarrierFormTestWindow : public Window, public FormDesignModeWindow, public CarrierFormWindowProtocol {
    OBJECT_CLASS(CarrierFormTestWindow)
public:
    explicit CarrierFormTestWindow(Rect contentRect);

    bool designMode() const override { return designing; }
    FBRubberbandView* currentRubberbandView() const override { return current.get(); }
    void setCurrentRubberbandView(FBRubberbandView* view) override { current = view; }
    Object* formController() const override { return controller.get(); }
    void keyDown(Event* event) override;
    FBFormContentView& formContentView() const;

    bool designing = true;
    Ref<FBRubberbandView> current;
    Ref<Object> controller;
};

class TestFormController : public Object, public CarrierFormControllerProtocol {
    OBJECT_CLASS(TestFormController)
public:
    bool hasEditingContext() const override { return editingContext; }
    bool hasFilesOwner() const override { return filesOwner; }
    OVModel* fbmodel() const override { return model.get(); }
    Object* sessionController() const override { return session.get(); }

    bool editingContext = true;
    bool filesOwner = false;
    Ref<OVModel> model;
    Ref<Object> session = make<Object>();
};

// What the stand-in carriers were told, in order ("<name> powerup", ...), shared by all of them.
std::vector<std::string>& carrierCalls();

class TestEditingContextCarrier : public ControlCarrier, public EditingContextCarrierProtocol {
    OBJECT_CLASS(TestEditingContextCarrier)
public:
    static constexpr double Width = 80;
    static constexpr double Height = 30;
    TestEditingContextCarrier() : ControlCarrier(makeRect(0, 0, Width, Height)) {}
    void powerupWithEditingContext(OVEditingContext*) override { carrierCalls().push_back("context powerupWithEditingContext"); }
    void powerdown() override { carrierCalls().push_back("context powerdown"); }
    void powerdownForDesignMode() override { carrierCalls().push_back("context powerdownForDesignMode"); }
};

// The carrier of a display group (anchor or not) and of a controller: 100 by 30 points.
class TestDisplayGroupCarrier : public ComponentCarrier, public DisplayGroupCarrierProtocol {
    OBJECT_CLASS(TestDisplayGroupCarrier)
public:
    static constexpr double Width = 100;
    static constexpr double Height = 30;
    TestDisplayGroupCarrier() : ComponentCarrier(makeRect(0, 0, Width, Height)) {}
    UIDisplayGroup* uidisplayGroup() const override;
    OVEntity* entity() const override { return shownEntity.get(); }
    void powerupWithEditingContext(OVEditingContext*) override;
    void powerup() override;
    void awakeFromSleep() override;
    void powerdown() override;
    void powerdownForDesignMode() override;

    Ref<OVEntity> shownEntity;
};

class TestControllerCarrier : public ComponentCarrier, public ControllerCarrierProtocol {
    OBJECT_CLASS(TestControllerCarrier)
public:
    TestControllerCarrier() : ComponentCarrier(makeRect(0, 0, TestDisplayGroupCarrier::Width, TestDisplayGroupCarrier::Height)) {}
    void setSessionController(Object* session) override { sessionController = session; }
    void powerdown() override { ComponentCarrier::powerdown(); }
    void powerdownForDesignMode() override { ComponentCarrier::powerdownForDesignMode(); }

    Ref<Object> sessionController;
};

// An element carrier at its element's anchor rectangle; counts its design updates.
class TestElementCarrier : public ElementCarrier {
    OBJECT_CLASS(TestElementCarrier)
public:
    void updateForDesign() override;
    void powerdown() override { ComponentCarrier::powerdown(); }
    void powerdownForDesignMode() override { ComponentCarrier::powerdownForDesignMode(); }

    int designUpdates = 0;
};

// An element carrier whose handles change only its width.
class WidthOnlyTestCarrier : public TestElementCarrier {
    OBJECT_CLASS(WidthOnlyTestCarrier)
public:
    bool verticallyResizable() const override { return false; }
};

// A box carrier: its surface lies 2 points inside its edges, and it draws the one-point outline of
// its box type (red rows and horizontal splits, blue columns and vertical splits, brown grids).
class TestBoxCarrier : public TestElementCarrier, public BoxCarrierProtocol {
    OBJECT_CLASS(TestBoxCarrier)
public:
    TestBoxCarrier();
    FBRubberbandView* contentView() const override { return surface_.get(); }
    void updateForDesign() override;
    void drawRect(const Rect& dirtyRect) override;
    void setSelected(bool selected) override;

private:
    Ref<FBBoxContentView> surface_;
};

class RecordingInspector : public Object, public CarrierFormInspector {
    OBJECT_CLASS(RecordingInspector)
public:
    void activateClient(Object* client, Dictionary* userInfo) override;
    void show() override { ++shows; }
    void showPageWithTag(int tag) override { pages.push_back(tag); }

    std::vector<Ref<Object>> clients;
    Ref<Dictionary> lastUserInfo;
    int shows = 0;
    std::vector<int> pages;
};

// Registers the stand-ins (every element kind gets a TestElementCarrier, boxes a TestBoxCarrier,
// UIInfoElement a WidthOnlyTestCarrier) and the recording inspector while it lives.
class CarrierFormStandIns {
public:
    CarrierFormStandIns();
    ~CarrierFormStandIns();
    CarrierFormStandIns(const CarrierFormStandIns&) = delete;
    CarrierFormStandIns& operator=(const CarrierFormStandIns&) = delete;

    Ref<RecordingInspector> inspector = make<RecordingInspector>();

private:
    std::vector<std::pair<const Class*, const Class*>> previousClasses_;
    CarrierMakers previousMakers_;
};

// Counts the notifications of a name from any object, keeping the objects.
class PostedNotifications {
public:
    explicit PostedNotifications(const Key& name);
    size_t count() const { return objects.size(); }
    std::vector<Ref<Object>> objects;

private:
    ObserverToken token_;
};

// A shown design-mode window of that content size over a new form, with the stand-ins and a test
// form controller. Points are in the flipped form content view (from its top left), as the mouse
// events take them.
struct DesignSurface {
    explicit DesignSurface(Size size = makeSize(300, 200));
    ~DesignSurface();

    FBFormContentView& view() const { return window->formContentView(); }
    FBFormContent& content() const { return *view().formContent(); }
    // A value element at the anchor rectangle (in the box when one is given), added to the form.
    Ref<UIElement> addElement(const Rect& anchor, UIBoxElement* box = nullptr);
    Ref<UIBoxElement> addBox(const Rect& anchor, int32_t boxType);
    ElementCarrier& carrierOf(UIElement* element) const;
    // The element carrier's frame in the form content view's coordinates.
    Rect frameOnForm(UIElement* element) const;

    void click(Point point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Press at the first point, drag through the others, release at the last.
    void drag(const std::vector<Point>& path, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    CarrierFormStandIns standIns;
    Ref<TestFormController> controller = make<TestFormController>();
    Ref<CarrierFormTestWindow> window;
    Ref<UIForm> form = make<UIForm>();
};
