/*
 * Embeds Qt's font and colour dialogs in two shared panels and passes each change in a dialog on
 * to the application. A change signal reaches nativeChose through a weak reference; a font then
 * goes to the font manager, while a colour is stored and sent as an action. Setting a value from
 * code goes the other way, into the dialog with its signals blocked. The font panel keeps no font
 * of its own and reads it back from the dialog.
 */
#include "Platform/Gui/Panels/FontPanel.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Bridge/QtFontBridge.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/PanelNative.h"
#include "Platform/Gui/Text/FontManager.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QSignalBlocker>

DEFINE_CLASS(FontPanel, Panel);
DEFINE_CLASS(ColorPanel, Panel);

namespace {

constexpr unsigned ChooserPanelStyle = TitledWindowMask | ClosableWindowMask | ResizableWindowMask;

template <class Dialog>
Dialog* chooserOf(EmbeddedWidgetView& view)
{
    // The view's widget is a wrapper around the dialog, so the dialog is found among its children
    // by type.
    return view.widget()->findChild<Dialog*>();
}

} // namespace

FontPanel::FontPanel()
    : Panel(makeRect(0, 0, 420, 360), ChooserPanelStyle)
{
    setTitle(*"Fonts"_s);
    setReleasedWhenClosed(false);
    setBecomesKeyOnlyIfNeeded(true);
    // Weak, because the panel owns the view and the view keeps this factory: a strong reference
    // would be a cycle.
    WeakRef<FontPanel> weakThis(this);
    chooserView_ = make<EmbeddedWidgetView>(makeRect(0, 0, 420, 360), [weakThis] {
        auto* dialog = new QFontDialog();
        // A native dialog would open as its own window and could not be embedded. Without buttons
        // there is nothing to confirm, so each change counts at once.
        dialog->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
        QObject::connect(dialog, &QFontDialog::currentFontChanged, dialog, [weakThis](const QFont& font) {
            if (FontPanel* panel = weakThis.get())
                panel->nativeChose(*fontForQtFont(font));
        });
        return dialog;
    });
    setContentView(chooserView_.get());
}

FontPanel::~FontPanel() = default;

FontPanel& FontPanel::sharedFontPanel()
{
    // The leaked reference is never released, so the panel lives until the process ends.
    static FontPanel* panel = make<FontPanel>().leak();
    return *panel;
}

void FontPanel::setPanelFont(Font* font, bool isMultiple)
{
    if (!font)
        return;
    auto* dialog = chooserOf<QFontDialog>(*chooserView_);
    // Without the blocker, currentFontChanged would fire and send the font as if a person had
    // chosen it.
    QSignalBlocker blocker(dialog);
    dialog->setCurrentFont(qtPointSizedFontForFont(*font));
}

Ref<Font> FontPanel::panelFont() const
{
    return fontForQtFont(chooserOf<QFontDialog>(*chooserView_)->currentFont());
}

Ref<Font> FontPanel::panelConvertFont(Font* font) const
{
    return panelFont();
}

void FontPanel::nativeChose(Font& font)
{
    Ref<FontPanel> keep(this);
    FontManager::sharedFontManager().fontPanelChoseFont(font);
}

ColorPanel::ColorPanel()
    : Panel(makeRect(0, 0, 520, 420), ChooserPanelStyle)
    , color_(Color::blackColor())
{
    setTitle(*"Colors"_s);
    setReleasedWhenClosed(false);
    setBecomesKeyOnlyIfNeeded(true);
    WeakRef<ColorPanel> weakThis(this);
    chooserView_ = make<EmbeddedWidgetView>(makeRect(0, 0, 520, 420), [weakThis] {
        auto* dialog = new QColorDialog();
        dialog->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel);
        QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog, [weakThis](const QColor& color) {
            if (ColorPanel* panel = weakThis.get())
                panel->nativeChose(*colorForQtColor(color));
        });
        return dialog;
    });
    setContentView(chooserView_.get());
}

ColorPanel::~ColorPanel() = default;

ColorPanel& ColorPanel::sharedColorPanel()
{
    static ColorPanel* panel = make<ColorPanel>().leak();
    return *panel;
}

void ColorPanel::setColor(Color* color)
{
    if (!color)
        return;
    color_ = color;
    auto* dialog = chooserOf<QColorDialog>(*chooserView_);
    QSignalBlocker blocker(dialog);
    dialog->setCurrentColor(qtColorForColor(*color));
}

void ColorPanel::nativeChose(Color& color)
{
    Ref<ColorPanel> keep(this);
    // Stored before the action goes out, so a receiver that asks the sender for color() gets the
    // new one.
    color_ = Ref<Color>(&color);
    static const Selector changeColor("changeColor:");
    Application::sharedApplication().sendAction(action_ ? *action_ : changeColor, target_.get(), this);
}
