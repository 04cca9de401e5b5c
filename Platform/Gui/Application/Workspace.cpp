#include "Platform/Gui/Application/Workspace.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QApplication>
#include <QBuffer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QStandardPaths>
#include <QStyle>

namespace {

constexpr int fileTypeIconSize = 32;

// Starts the program found on the PATH and lets it run on its own: the task's thread reaps it.
class ProgramLauncher final : public WorkspaceLauncher {
public:
    bool launch(const std::string& program, const std::vector<std::string>& arguments) override
    {
        QString path = QStandardPaths::findExecutable(QString::fromStdString(program));
        if (path.isEmpty())
            return false;
        auto task = make<Task>();
        task->setLaunchPath(stringFromQt(path));
        auto list = make<MutableArray>();
        for (const auto& argument : arguments)
            list->addObject(String::withUTF8(argument).get());
        task->setArguments(list);
        return task->launch();
    }
};

WorkspaceLauncher* installedLauncher = nullptr;

WorkspaceLauncher& launcher()
{
    static ProgramLauncher programLauncher;
    return installedLauncher ? *installedLauncher : programLauncher;
}

// The desktop's opener takes a file or a folder alike.
bool openWithDesktop(const String& path) { return launcher().launch("xdg-open", {path.utf8()}); }

} // namespace

void Workspace::setLauncher(WorkspaceLauncher* launcher) { installedLauncher = launcher; }

bool Workspace::openFile(const String& path) { return openWithDesktop(path); }
bool Workspace::openURL(const String& url) { return openWithDesktop(url); }

bool Workspace::revealFile(const String& path)
{
    return openWithDesktop(*stringFromQt(QFileInfo(qtString(path)).absolutePath()));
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
