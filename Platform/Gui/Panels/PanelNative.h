#pragma once

// The Qt side of the panels. Include only in .cpp files of Platform/Gui and its tests.

#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"

#include <functional>

class QFileDialog;

// A view whose native widget is a Qt widget made by the factory (a file, font or colour chooser
// inside a panel).
class EmbeddedWidgetView : public View {
    OBJECT_CLASS(EmbeddedWidgetView)
public:
    EmbeddedWidgetView(Rect frame, std::function<QWidget*()> makeWidget);
    QWidget* widget() { return nativeView().widget; }

protected:
    std::unique_ptr<NativeView> makeNativeView() override;

private:
    std::function<QWidget*()> makeWidget_;
};

// The file chooser inside a save or open panel, nil before the panel shows one.
QFileDialog* fileDialogOfView(View* view);
