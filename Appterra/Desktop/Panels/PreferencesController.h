#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

class Array;
class Button;
class MutableArray;
class MutableDictionary;
class PopUpButton;
class String;
class View;
class Window;

// A page of the preferences window. A class adopts it by deriving from it next to Object and
// registering `c.adopts<PreferencesPageProtocol>()`.
class PreferencesPageProtocol {
public:
    virtual ~PreferencesPageProtocol() = default;
    // Shown in the page selector.
    virtual Ref<String> title() = 0;
    virtual View* pageView() = 0;
    // The controls take their values from the user defaults.
    virtual void preferencesDidBecomeKey() {}
    // The controls' values go to the user defaults.
    virtual void preferencesDidResignKey() {}
    // Adds the page's default values.
    virtual void registerDefaults(MutableDictionary& defaults) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("preferencesDidBecomeKey", &PreferencesPageProtocol::preferencesDidBecomeKey);
        c.method("preferencesDidResignKey", &PreferencesPageProtocol::preferencesDidResignKey);
    }
};

// The shared preferences window: a page selector and the box that shows the selected page. Other
// parts add their pages. Leaving the window stores what its pages show: in the user defaults and
// in the process's settings file. The window comes from the markup construction that a library able
// to load markup installs (setMarkupConstruction); without one it is built in code with the same
// outlets. Main thread only.
class PreferencesController : public Object, public WindowDelegate {
    OBJECT_CLASS(PreferencesController)
public:
    static PreferencesController& sharedController();
    // Loads the window with the controller as owner, which sets the outlets by name, and answers the
    // loaded document; the controller keeps it as long as the window.
    using MarkupConstruction = Ref<Object> (*)(PreferencesController& controller);
    // Shows the page's view in the box of the window the construction made.
    using PageShowing = void (*)(PreferencesController& controller, View& pageView);
    // The shared window, when made already, is built again through the construction.
    static void setMarkupConstruction(MarkupConstruction construction, PageShowing showPage);
    PreferencesController();
    ~PreferencesController() override;

    // Must adopt PreferencesPageProtocol; another object is refused with a log line.
    void addPage(Object* page);
    size_t numberOfPages() const;
    // The pages in the order they were added.
    const Array& pages() const;
    // Refills the page selector with the pages' titles.
    void updateAfterPageModification();
    // Shows the first page, places the window and brings it to the front.
    void showMainWin(Object* sender);
    // Shows the page selected in the page selector; an index outside the pages does nothing.
    void setContents(Object* sender);
    // The pages' defaults become the fallback values of the user defaults.
    void registerDefaults();
    // The pages' defaults replace the user's values, and the pages show them.
    void setDefaults(Object* sender);
    void setMinSize(double width, double height);

    void windowDidBecomeKey(Notification* notification) override;
    void windowDidResignKey(Notification* notification) override;

    // Outlets.
    Window& mainWin() const { return *mainWin_; }
    View& box() const { return *box_; }
    PopUpButton& popUp() const { return *popUp_; }

private:
    void buildWindow();
    void buildWindowInCode();
    Ref<MutableDictionary> collectedDefaults() const;
    void tellPages(void (PreferencesPageProtocol::*message)());
    // Writes the pages' keys to the process's settings file.
    void writeDefaultsToDisk();

    Ref<Object> markupDocument_;
    Ref<Window> mainWin_;
    Ref<View> box_;
    Ref<PopUpButton> popUp_;
    Ref<MutableArray> pages_;
};

// The kit's general page: whether the container view and the list view are shown
// ("showContainerView" 0 and "showListView" 1 by default).
class GeneralPreferencesPageController : public Object, public PreferencesPageProtocol {
    OBJECT_CLASS(GeneralPreferencesPageController)
public:
    static Ref<GeneralPreferencesPageController> controller();
    GeneralPreferencesPageController();
    ~GeneralPreferencesPageController() override;

    Ref<String> title() override;
    View* pageView() override;
    void preferencesDidBecomeKey() override;
    void preferencesDidResignKey() override;
    void registerDefaults(MutableDictionary& defaults) override;

    // Outlets: the check boxes.
    Button& containerViewCell() const { return *containerViewCell_; }
    Button& listViewCell() const { return *listViewCell_; }

private:
    Ref<View> view_;
    Ref<Button> containerViewCell_;
    Ref<Button> listViewCell_;
};
