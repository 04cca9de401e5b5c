/*
 * Builds Qt menus from the platform's menus and sends chosen entries back as item actions. The bar
 * gets one initially empty Qt menu for each item with a submenu; when such a menu is about to
 * open, its items are validated and its entries built anew, and nested submenus repeat this when
 * they open. The Qt side refers to menus and items weakly, so it does not keep them alive.
 */
#include "Platform/Gui/Menus/MenuNative.h"

#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Responders/Responder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Declared ahead because filling a menu adds items, and a submenu item fills its own menu when it
// opens.
void fillNativeMenu(QMenu& native, Menu& menu);

// The key equivalent as the desktop writes it after the title (Command is Ctrl here); an upper-case
// letter is typed with Shift.
QString keyEquivalentText(const MenuItem& item)
{
    QString key = qtString(*item.keyEquivalent());
    if (key.isEmpty())
        return {};
    uint64_t modifiers = item.keyEquivalentModifierMask();
    if (key.size() == 1 && key.at(0).isUpper())
        modifiers |= ShiftKeyMask;
    // Qt shows the text after a tab in the shortcut column. It is display only: "S" with Command
    // gives "Ctrl+Shift+S", but no shortcut is set on the action.
    QString text = QStringLiteral("\t");
    if (modifiers & CommandKeyMask)
        text += QStringLiteral("Ctrl+");
    if (modifiers & ControlKeyMask)
        text += QStringLiteral("Meta+");
    if (modifiers & AlternateKeyMask)
        text += QStringLiteral("Alt+");
    if (modifiers & ShiftKeyMask)
        text += QStringLiteral("Shift+");
    return text + key.toUpper();
}

void addNativeItem(QMenu& native, MenuItem& item)
{
    if (item.isSeparatorItem()) {
        native.addSeparator();
        return;
    }
    if (Menu* submenu = item.submenu()) {
        QMenu* child = native.addMenu(qtLabelText(*item.title()));
        WeakRef<Menu> weakSubmenu(submenu);
        // With the child as context, the connection ends when the child is destroyed, so the
        // captured pointer stays valid.
        QObject::connect(child, &QMenu::aboutToShow, child, [child, weakSubmenu] {
            if (Ref<Menu> menu = weakSubmenu.strong())
                fillNativeMenu(*child, *menu);
        });
        return;
    }
    QString text = qtLabelText(*item.title()) + keyEquivalentText(item);
    QAction* action = native.addAction(text);
    action->setEnabled(item.isEnabled());
    // State 1 gives a checked entry, 0 a plain one, and -1 a checkable entry without its check.
    action->setCheckable(item.state() != 0);
    action->setChecked(item.state() == 1);
    WeakRef<MenuItem> weakItem(&item);
    QObject::connect(action, &QAction::triggered, action, [weakItem] {
        // The strong reference keeps the item alive even if its action removes it from the menu.
        if (Ref<MenuItem> chosen = weakItem.strong())
            runCatchingExceptions(*chosen, "performAction", [&] { chosen->performAction(); });
    });
}

void fillNativeMenu(QMenu& native, Menu& menu)
{
    // Runs before the entries are built, since it sets the enabled flags they copy and may change
    // the item list.
    runCatchingExceptions(menu, "update", [&] { menu.update(); });
    native.clear();
    for (auto& item : std::vector<Ref<MenuItem>>(menu.itemArray()))
        addNativeItem(native, *item);
}

} // namespace

QMenuBar* makeNativeMenuBar(Menu& menu, QWidget& parent)
{
    auto* bar = new QMenuBar(&parent);
    for (auto& item : menu.itemArray()) {
        Menu* submenu = item->submenu();
        if (!submenu)
            continue;
        QMenu* native = bar->addMenu(qtLabelText(*item->title()));
        WeakRef<Menu> weakSubmenu(submenu);
        QObject::connect(native, &QMenu::aboutToShow, native, [native, weakSubmenu] {
            if (Ref<Menu> shown = weakSubmenu.strong())
                fillNativeMenu(*native, *shown);
        });
    }
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    bar->show();
    return bar;
}
