#include "Platform/Gui/Application/Workspace.h"

#include "Platform/Gui/Private/QtGui.h"

#include <QDesktopServices>
#include <QUrl>

bool Workspace::openFile(const String& path)
{
    ensureQtApplication();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qtString(path)));
}
