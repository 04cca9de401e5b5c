#pragma once

#include "Platform/Core/Runtime/WeakRef.h"

class Array;
class Dictionary;
class GSMarkupCarrier;
class MapViewControllerProtocol;
class String;
class Window;

// The base of the accessory panels that business modules put beside the map of a map window
// (MapViewController): a subclass names its form (smibName), takes its user info (setUserInfo),
// decides what the map shows (mapViewControllerIsGoingToDisplayMapForPresentableObjects, typically
// handing the objects to the map controller) and may start in awakeFromSleep once it is in place.
// The map controller made the panel by class name and owns it; the panel holds it weakly, so it
// never reaches a map controller that went. Main thread only.
class MapViewAccessoryController : public Object {
    OBJECT_CLASS(MapViewAccessoryController)
public:
    MapViewAccessoryController();
    ~MapViewAccessoryController() override;

    // Loads the form named by smibName with the panel as owner. The map controller must be an
    // Object adopting MapViewControllerProtocol.
    void initWithMapViewController(Object* mapViewController);
    // The name of the panel's form; the base class has none (logged).
    virtual Ref<String> smibName();
    // The user info given with the class; the base class logs a dictionary it is given.
    virtual void setUserInfo(Dictionary* userInfo);
    // The map is to show these objects (or none): the panel decides; the base class shows nothing.
    virtual void mapViewControllerIsGoingToDisplayMapForPresentableObjects(Array* objects) {}
    // The panel's view is in the map window.
    virtual void awakeFromSleep() {}

    // The window of the panel's form, whose content view the map window takes.
    Window* mainWin() const { return mainWin_.get(); }
    // Nil once the map controller went.
    MapViewControllerProtocol* mapViewController() const;

private:
    WeakRef<Window> mainWin_;
    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<Object> mapViewController_;
};
