#pragma once

// The Qt side of the panels. Include only in .cpp files of Platform/Gui and its tests.

#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"

#include <functional>

class QFileDialog;

// A view whose native widget is a Qt widget made by the factory (a file, font or colour chooser
// inside a panel). As first responder it takes the window's keys, which go to the widget's own
// focused child (the factory's widget decides which, by its focus proxy).
class EmbeddedWidgetView : public View {
    OBJECT_CLASS(EmbeddedWidgetView)
public:
    EmbeddedWidgetView(Rect frame, std::function<QWidget*()> makeWidget);
    QWidget* widget() { return nativeView().widget; }
    bool acceptsFirstResponder() override { return true; }

protected:
    std::unique_ptr<NativeView> makeNativeView() override;

private:
    std::function<QWidget*()> makeWidget_;
};

// The file chooser inside a save or open panel (made now if the panel had none yet); nil for nil.
QFileDialog* fileDialogOfView(View* view);
