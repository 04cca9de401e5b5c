#pragma once

#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Runtime/WeakRef.h"

class GSMarkupCarrier;
class Number;
class SRHintPath;
class SRMapViewController;
class TextField;
class Window;

// The way editor: one shared window (form "FBMapViewTrackEditor") showing what the map server keeps
// for the way of a hint path (name, maximum height, speed and weight, street category) and saving
// changes back through the map viewer that opened it. Main thread only.
class SRMapViewTrackEditorController : public Object {
    OBJECT_CLASS(SRMapViewTrackEditorController)
public:
    static SRMapViewTrackEditorController& sharedController();
    SRMapViewTrackEditorController();

    // The path and the viewer whose request knows the way; the viewer is not kept alive.
    void setHintPath(SRHintPath* path, SRMapViewController* mapViewController);
    // Titled with the path's name, loaded and brought to the front.
    void showMainWin();
    // The fields take the map server's values of the way.
    void load();
    // The fields' values go to the map server through the viewer.
    void save();

    Window* mainWin() const { return mainWin_.get(); }
    SRHintPath* hintPath() const { return hintPath_.get(); }
    TextField* nameField() const { return nameField_.get(); }
    TextField* maxHeightField() const { return maxHeightField_.get(); }
    TextField* maxSpeedField() const { return maxSpeedField_.get(); }
    TextField* maxWeightField() const { return maxWeightField_.get(); }
    TextField* streetCategoryField() const { return streetCategoryField_.get(); }

private:
    Ref<Number> publicID() const;

    WeakRef<SRMapViewController> mapViewController_;
    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<SRHintPath> hintPath_;
    WeakRef<Window> mainWin_;
    WeakRef<TextField> nameField_;
    WeakRef<TextField> maxHeightField_;
    WeakRef<TextField> maxSpeedField_;
    WeakRef<TextField> maxWeightField_;
    WeakRef<TextField> streetCategoryField_;
};
