/*
 * Shows a modal alert and answers which button was chosen. runAlertPanel builds a view of Qt
 * labels and buttons, fits a panel around it and runs the application's modal loop. A click,
 * Return, Escape and the close box all end that run by handing a code to stopModalWithCode. A run
 * that ended without a button's code is answered as the cancel button.
 */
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

// The alert's content: its texts and buttons are Qt's own widgets.
class AlertView : public View {
    OBJECT_CLASS(AlertView)
public:
    AlertView() = default;
    // An alternate or other text that is empty stays empty, which later leaves its button out. The
    // default text gets a replacement, so the alert has at least one button.
    AlertView(const String* title, const String* message, const String* defaultButton, const String* alternateButton,
        const String* otherButton, AlertReturn cancelButton)
        : title_(qtString(title))
        , message_(qtString(message))
        , defaultButton_(qtString(defaultButton).isEmpty() ? QStringLiteral("OK") : qtString(defaultButton))
        , alternateButton_(qtString(alternateButton))
        , otherButton_(qtString(otherButton))
        , cancelButton_(cancelButton)
    {
    }

    AlertReturn cancelButton() const { return cancelButton_; }

    bool acceptsFirstResponder() override { return true; }

    // Answers for the buttons, which take no keyboard focus. Keys other than these go on to View.
    void keyDown(Event* event) override
    {
        uint16_t code = event->keyCode();
        if (code == KeyCodeReturn || code == 0x4C) {
            Application::sharedApplication().stopModalWithCode(AlertDefaultReturn);
            return;
        }
        if (code == KeyCodeEscape) {
            Application::sharedApplication().stopModalWithCode(cancelButton_);
            return;
        }
        View::keyDown(event);
    }

protected:
    std::unique_ptr<NativeView> makeNativeView() override
    {
        ensureQtApplication();
        // The labels and buttons get this widget as their Qt parent and are deleted with it.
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
            // A button that took the focus would draw the keys away from this view's keyDown.
            button->setFocusPolicy(Qt::NoFocus);
            // Return presses the default button: it is drawn as such.
            button->setDefault(answer == AlertDefaultReturn);
            // The answer is captured by value, because the click comes long after this function
            // has returned.
            QObject::connect(button, &QPushButton::clicked, [answer] { Application::sharedApplication().stopModalWithCode(answer); });
            buttons->addWidget(button);
        };
        // The default button is added last and so stands farthest from the stretch: "Save", "Don't
        // Save" and "Cancel" as default, alternate and other are added as Cancel, Don't Save,
        // Save.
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
    AlertReturn cancelButton_ = AlertDefaultReturn;
};

// The close box of an alert chooses its cancel button, as Escape does.
class AlertPanelWindow : public Panel {
    OBJECT_CLASS(AlertPanelWindow)
public:
    explicit AlertPanelWindow(Rect contentRect) : Panel(contentRect, TitledWindowMask | ClosableWindowMask) {}

    // Just ends the modal run; runAlertPanel then takes the panel off the screen.
    void performClose(Object* sender) override
    {
        auto* view = as<AlertView>(contentView());
        Application::sharedApplication().stopModalWithCode(view ? view->cancelButton() : AlertDefaultReturn);
    }
};

} // namespace

DEFINE_CLASS(AlertView, View);
DEFINE_CLASS(AlertPanelWindow, Panel);

long runAlertPanel(const String* title, const String* message, const String* defaultButton, const String* alternateButton,
    const String* otherButton, AlertReturn cancelButton)
{
    auto view = make<AlertView>(title, message, defaultButton, alternateButton, otherButton, cancelButton);
    // Asking for the native view builds the widgets, whose size is needed before there is a panel.
    // A hint of 250 by 140 becomes 320 by 140.
    QSize size = view->nativeView().widget->sizeHint().expandedTo(QSize(320, 100));
    auto panel = make<AlertPanelWindow>(makeRect(0, 0, size.width(), size.height()));
    panel->setTitle(title ? *title : *String::string());
    panel->setContentView(view.get());
    panel->center();
    // Without this the view's keyDown would not get Return and Escape.
    panel->makeFirstResponder(view.get());
    long answer = Application::sharedApplication().runModalForWindow(*panel);
    panel->orderOut(nullptr);
    // stopModal and abortModal leave codes that stand for no button; they count as dismissing the
    // alert.
    return answer == RunAbortedResponse || answer == RunStoppedResponse ? cancelButton : answer;
}
