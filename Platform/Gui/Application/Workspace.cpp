#include "Platform/Gui/Application/Workspace.h"

#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <QUrl>

namespace {

constexpr int fileTypeIconSize = 32;

} // namespace

bool Workspace::openFile(const String& path)
{
    ensureQtApplication();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qtString(path)));
}

Ref<Image> Workspace::iconForFileType(const String& type)
{
    ensureQtApplication();
    // The provider goes by the name alone: the file need not exist.
    QFileIconProvider provider;
    QIcon icon = provider.icon(QFileInfo(QStringLiteral("file.") + qtString(type)));
    // Without an icon theme (as on the offscreen platform) the style's plain file icon stands in.
    if (icon.isNull() && QApplication::style())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    if (icon.isNull())
        return nullptr;
    QPixmap pixmap = icon.pixmap(fileTypeIconSize, fileTypeIconSize);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (pixmap.isNull() || !buffer.open(QIODevice::WriteOnly) || !pixmap.save(&buffer, "PNG"))
        return nullptr;
    return Image::imageWithData(*Data::withBytes(bytes.constData(), static_cast<size_t>(bytes.size())));
}
