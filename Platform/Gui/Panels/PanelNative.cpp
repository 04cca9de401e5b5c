#include "Platform/Gui/Panels/PanelNative.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

#include <QFileDialog>
#include <QVBoxLayout>

DEFINE_CLASS(EmbeddedWidgetView, View);

namespace {

// Holds the chooser widget and fills itself with it.
class EmbeddingWidget : public ViewWidget<QWidget> {
public:
    explicit EmbeddingWidget(QWidget* embedded)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        embedded->setWindowFlags(Qt::Widget);
        layout->addWidget(embedded);
        setFocusProxy(embedded);
    }
};

} // namespace

EmbeddedWidgetView::EmbeddedWidgetView(Rect frame, std::function<QWidget*()> makeWidget)
    : View(frame)
    , makeWidget_(std::move(makeWidget))
{
    setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
}

std::unique_ptr<NativeView> EmbeddedWidgetView::makeNativeView()
{
    ensureQtApplication();
    auto* widget = new EmbeddingWidget(makeWidget_());
    return std::make_unique<NativeView>(widget, widget, true);
}

QFileDialog* fileDialogOfView(View* view)
{
    // The chooser holds the panel's state: made, with its window's widgets, when first asked for.
    QWidget* widget = view ? view->nativeView().widget.data() : nullptr;
    return widget ? widget->findChild<QFileDialog*>() : nullptr;
}
