#include "Platform/Gui/Application/AlertPanel.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString alertText(const String* text)
{
    return text ? QString::fromStdU16String(text->characters()) : QString();
}

// The alert's content: its texts and buttons are Qt's own widgets.
class AlertView : public View {
    OBJECT_CLASS(AlertView)
public:
    AlertView() = default;
    AlertView(const String* title, const String* message, const String* defaultButton, const String* alternateButton,
        const String* otherButton)
        : title_(alertText(title))
        , message_(alertText(message))
        , defaultButton_(alertText(defaultButton).isEmpty() ? QStringLiteral("OK") : alertText(defaultButton))
        , alternateButton_(alertText(alternateButton))
        , otherButton_(alertText(otherButton))
    {
    }

    bool acceptsFirstResponder() override { return true; }

    void keyDown(Event* event) override
    {
        uint16_t code = event->keyCode();
        if (code == KeyCodeEscape || code == KeyCodeReturn || code == 0x4C) {
            Application::sharedApplication().stopModalWithCode(AlertDefaultReturn);
            return;
        }
        View::keyDown(event);
    }

protected:
    std::unique_ptr<NativeView> makeNativeView() override
    {
        ensureQtApplication();
        auto* widget = new ViewWidget<QWidget>();
        auto* layout = new QVBoxLayout(widget);
        auto* heading = new QLabel(title_, widget);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
        auto* text = new QLabel(message_, widget);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        auto addButton = [&](const QString& label, long answer) {
            if (label.isEmpty())
                return;
            auto* button = new QPushButton(label, widget);
            button->setFocusPolicy(Qt::NoFocus);
            QObject::connect(button, &QPushButton::clicked, [answer] { Application::sharedApplication().stopModalWithCode(answer); });
            buttons->addWidget(button);
        };
        addButton(otherButton_, AlertOtherReturn);
        addButton(alternateButton_, AlertAlternateReturn);
        addButton(defaultButton_, AlertDefaultReturn);
        layout->addLayout(buttons);
        return std::make_unique<NativeView>(widget, widget, true);
    }

private:
    QString title_;
    QString message_;
    QString defaultButton_;
    QString alternateButton_;
    QString otherButton_;
};

// The close box of an alert chooses its default button.
class AlertPanelWindow : public Panel {
    OBJECT_CLASS(AlertPanelWindow)
public:
    explicit AlertPanelWindow(Rect contentRect) : Panel(contentRect, TitledWindowMask | ClosableWindowMask) {}

    void performClose(Object* sender) override { Application::sharedApplication().stopModalWithCode(AlertDefaultReturn); }
};

} // namespace

DEFINE_CLASS(AlertView, View);
DEFINE_CLASS(AlertPanelWindow, Panel);

long runAlertPanel(const String* title, const String* message, const String* defaultButton, const String* alternateButton,
    const String* otherButton)
{
    auto view = make<AlertView>(title, message, defaultButton, alternateButton, otherButton);
    QSize size = view->nativeView().widget->sizeHint().expandedTo(QSize(320, 100));
    auto panel = make<AlertPanelWindow>(makeRect(0, 0, size.width(), size.height()));
    panel->setTitle(title ? *title : *String::string());
    panel->setContentView(view.get());
    panel->center();
    panel->makeFirstResponder(view.get());
    long answer = Application::sharedApplication().runModalForWindow(*panel);
    panel->orderOut(nullptr);
    return answer == RunAbortedResponse || answer == RunStoppedResponse ? AlertDefaultReturn : answer;
}
