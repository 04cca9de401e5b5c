#include "Platform/Gui/Menus/MenuNative.h"

#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Responders/Responder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

QString qtText(const String& text)
{
    return QString::fromStdU16String(text.characters());
}

void fillNativeMenu(QMenu& native, Menu& menu);

void addNativeItem(QMenu& native, MenuItem& item)
{
    if (item.isSeparatorItem()) {
        native.addSeparator();
        return;
    }
    if (Menu* submenu = item.submenu()) {
        QMenu* child = native.addMenu(qtText(*item.title()));
        WeakRef<Menu> weakSubmenu(submenu);
        QObject::connect(child, &QMenu::aboutToShow, child, [child, weakSubmenu] {
            if (Ref<Menu> menu = weakSubmenu.strong())
                fillNativeMenu(*child, *menu);
        });
        return;
    }
    QString text = qtText(*item.title());
    if (item.keyEquivalent()->length() > 0)
        text += "\tCtrl+" + qtText(*item.keyEquivalent()).toUpper();
    QAction* action = native.addAction(text);
    action->setEnabled(item.isEnabled());
    action->setCheckable(item.state() != 0);
    action->setChecked(item.state() == 1);
    WeakRef<MenuItem> weakItem(&item);
    QObject::connect(action, &QAction::triggered, action, [weakItem] {
        if (Ref<MenuItem> chosen = weakItem.strong())
            runCatchingExceptions(*chosen, "performAction", [&] { chosen->performAction(); });
    });
}

void fillNativeMenu(QMenu& native, Menu& menu)
{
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
        QMenu* native = bar->addMenu(qtText(*item->title()));
        WeakRef<Menu> weakSubmenu(submenu);
        QObject::connect(native, &QMenu::aboutToShow, native, [native, weakSubmenu] {
            if (Ref<Menu> shown = weakSubmenu.strong())
                fillNativeMenu(*native, *shown);
        });
    }
    bar->show();
    return bar;
}
