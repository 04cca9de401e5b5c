/*
 * Runs a Qt file dialog inside a modal panel and turns what was chosen into checked absolute
 * paths. A run sets up the chooser, puts the folder and name into it and enters the modal loop.
 * The dialog's accepted signal leads to ok, which gathers the paths and lets the virtual
 * acceptChosenPaths store or refuse them; only an accepted choice stops the loop with 1. The
 * folder and name live both in the panel and in the dialog, and the setters and signal handlers
 * carry them across. The open panel reuses this path with its own setup and checks.
 */
#include "Platform/Gui/Panels/SavePanel.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/AlertPanel.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/PanelNative.h"

#include <QFileDialog>
#include <QLineEdit>

#include <filesystem>

DEFINE_CLASS(SavePanel, Panel,
    c.method("ok:", &SavePanel::ok);
    c.method("cancel:", &SavePanel::cancel););
DEFINE_CLASS(OpenPanel, SavePanel);

namespace {

constexpr double AccessoryMargin = 8;

std::filesystem::path pathOf(const String& text)
{
    return std::filesystem::path(text.utf8());
}

// Works on the text alone: the path need not exist and links are not resolved. With /home as
// current folder, "x/../a.txt" gives "/home/a.txt".
Ref<String> absolutePath(const std::filesystem::path& path)
{
    return String::withUTF8(std::filesystem::absolute(path).lexically_normal().string());
}

std::string lowercase(std::string text)
{
    // The cast to unsigned char matters for bytes above 127, since tolower is undefined for
    // negative values other than EOF.
    for (char& character : text)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return text;
}

QFileDialog* makeChooser(QFileDialog::AcceptMode mode)
{
    auto* dialog = new QFileDialog();
    // Only Qt's own dialog is a widget that can be embedded and searched for its name field.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // The panel asks before replacing a file itself.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setAcceptMode(mode);
    return dialog;
}

} // namespace

SavePanel::SavePanel()
    : Panel(makeRect(0, 0, 520, 380), TitledWindowMask | ClosableWindowMask | ResizableWindowMask)
    , prompt_("Save"_s)
    , directory_(String::withUTF8(std::filesystem::current_path().string()))
    , nameField_(String::string())
    , filename_(String::string())
{
    setTitle(*"Save"_s);
    setReleasedWhenClosed(false);
    auto content = make<View>(makeRect(0, 0, 520, 380));
    setContentView(content.get());
}

SavePanel::~SavePanel() = default;

Ref<SavePanel> SavePanel::savePanel()
{
    return make<SavePanel>();
}

void SavePanel::setPrompt(const String& prompt)
{
    prompt_ = as<String>(prompt.copy());
}

void SavePanel::setRequiredFileType(const String* type)
{
    // An empty type is stored as null, so later code has one test for "any type".
    requiredFileType_ = type && type->length() > 0 ? as<String>(type->copy()) : nullptr;
}

void SavePanel::setDirectory(const String& directory)
{
    // Before the first run there is no chooser and only directory_ changes; the run passes it to
    // the dialog later.
    directory_ = absolutePath(pathOf(directory));
    if (QFileDialog* dialog = fileDialogOfView(chooserView_.get()))
        dialog->setDirectory(QString::fromStdString(directory_->utf8()));
}

Ref<String> SavePanel::nameFieldStringValue() const
{
    return nameField_;
}

void SavePanel::setNameFieldStringValue(const String& name)
{
    nameField_ = as<String>(name.copy());
    // Shown in the chooser's name field; selecting the file there could enter a folder.
    QFileDialog* dialog = fileDialogOfView(chooserView_.get());
    if (auto* field = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr)
        field->setText(qtString(name));
}

void SavePanel::setAccessoryView(View* view)
{
    if (accessoryView_)
        accessoryView_->removeFromSuperview();
    accessoryView_ = view;
    if (view)
        contentView()->addSubview(*view);
    layOut();
}

// Puts the accessory view in a centred strip at the bottom and gives the chooser the rest. In a
// 520 by 380 content, a 200 by 40 accessory sits at x 160, y 8, and the chooser starts at 56 with
// height 324.
void SavePanel::layOut()
{
    Rect content = contentView()->bounds();
    double bottom = 0;
    if (accessoryView_) {
        Size size = accessoryView_->frame().size;
        accessoryView_->setFrame(makeRect((content.size.width - size.width) / 2, AccessoryMargin, size.width, size.height));
        bottom = size.height + 2 * AccessoryMargin;
    }
    // An accessory taller than the content leaves the chooser a height of zero, not a negative
    // one.
    if (chooserView_)
        chooserView_->setFrame(makeRect(0, bottom, content.size.width, std::max(0.0, content.size.height - bottom)));
}

void SavePanel::setUpChooser()
{
    // The view and its connections are made once and kept for later runs; the settings after this
    // block are applied on every run, so changed properties take effect then.
    if (!chooserView_) {
        WeakRef<SavePanel> weakThis(this);
        chooserView_ = make<EmbeddedWidgetView>(contentView()->bounds(), [weakThis] {
            QFileDialog* dialog = makeChooser(QFileDialog::AcceptSave);
            // What a person types as the panel opens is the name (or, opening, the path).
            if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit"))
                dialog->setFocusProxy(field);
            QObject::connect(dialog, &QDialog::accepted, dialog, [weakThis, dialog] {
                SavePanel* panel = weakThis.get();
                if (!panel)
                    return;
                QStringList chosen = dialog->selectedFiles();
                // Qt answers absolute paths here, so the name may be a whole path; chosenPaths
                // copes with that. Several files leave the name empty, which makes chosenPaths
                // read the selection instead.
                panel->nameField_ = chosen.size() == 1 ? stringFromQt(chosen.front()) : String::string();
                panel->ok(panel);
            });
            // Keeps directory_ in step as the person browses, so a plain name is joined to the
            // folder on show.
            QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [weakThis](const QString& folder) {
                if (SavePanel* panel = weakThis.get())
                    panel->directory_ = stringFromQt(folder);
            });
            QObject::connect(dialog, &QDialog::rejected, dialog, [weakThis] {
                if (SavePanel* panel = weakThis.get())
                    panel->cancel(panel);
            });
            return dialog;
        });
        contentView()->addSubview(*chooserView_, false, nullptr);
        // The window's keys go to the chooser, as they would to the native panel.
        setInitialFirstResponder(chooserView_.get());
    }
    QFileDialog* dialog = fileDialogOfView(chooserView_.get());
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::ReadOnly, !canCreateDirectories_);
    dialog->setLabelText(QFileDialog::Accept, qtString(*prompt_));
    // The type "pdf" becomes the filter "*.pdf"; an empty filter shows all files.
    dialog->setNameFilter(requiredFileType_ ? QString("*.%1").arg(qtString(*requiredFileType_)) : QString());
}

long SavePanel::runModalForDirectoryFile(const String* directory, const String* file)
{
    Ref<SavePanel> keep(this);
    // Must come first: it makes the dialog that the next steps use. The call is virtual, so an
    // open panel applies its own modes here.
    setUpChooser();
    QFileDialog* dialog = fileDialogOfView(chooserView_.get());
    // A QDialog hides itself when accepted or rejected, so a reused one has to be shown again.
    dialog->setVisible(true);
    // A null folder or name keeps the panel's present one.
    setDirectory(directory ? *directory : *directory_);
    setNameFieldStringValue(file ? *file : *nameField_);
    layOut();
    long answer = Application::sharedApplication().runModalForWindow(*this);
    orderOut(nullptr);
    // Any stop code other than 1 counts as Cancel.
    return answer == 1 ? 1 : 0;
}

long SavePanel::runModal()
{
    return runModalForDirectoryFile(nullptr, nullptr);
}

std::vector<Ref<String>> SavePanel::chosenPaths() const
{
    // The name field (set in code or typed) names one file in the folder; without a name, the
    // chooser's selection counts.
    QFileDialog* dialog = fileDialogOfView(chooserView_.get());
    std::vector<Ref<String>> paths;
    if (nameField_->length() > 0) {
        // Joining with an absolute name drops the folder: "/tmp" and "a.txt" give "/tmp/a.txt",
        // but "/tmp" and "/home/b.txt" give "/home/b.txt".
        paths.push_back(absolutePath(pathOf(*directory_) / pathOf(*nameField_)));
    } else if (dialog) {
        for (const QString& path : dialog->selectedFiles())
            paths.push_back(stringFromQt(path));
    }
    return paths;
}

bool SavePanel::acceptChosenPaths(const std::vector<Ref<String>>& paths)
{
    if (paths.empty())
        return false;
    std::filesystem::path path = pathOf(*paths.front());
    // A folder cannot be the file to save, nor can a path ending in a slash, whose last part is
    // empty.
    if (path.filename().empty() || std::filesystem::is_directory(path))
        return false;
    if (requiredFileType_) {
        std::string wanted = requiredFileType_->utf8();
        std::string extension = path.extension().string();
        // Case is ignored and the type is added, not swapped: for "pdf", "a.PDF" stays and "a.txt"
        // becomes "a.txt.pdf". The empty test comes first because substr(1) throws on an empty
        // string.
        if (extension.empty() || lowercase(extension.substr(1)) != lowercase(wanted))
            path += "." + wanted;
    }
    Ref<String> absolute = absolutePath(path);
    // Asked after the type is added, so the question is about the file that would really be
    // replaced: "report" asks when "report.pdf" exists.
    if (std::filesystem::exists(path)) {
        // Keeping the file is the default, so dismissing the question replaces nothing.
        Ref<String> message = String::withFormat("\"%@\" exists already. Do you want to replace it?",
            {FormatArgument(String::withUTF8(path.filename().string()))});
        long answer = runAlertPanel("Replace?"_s.get(), message.get(), "Cancel"_s.get(), "Replace"_s.get(), nullptr);
        if (answer != AlertAlternateReturn)
            return false;
    }
    setFilename(absolute);
    return true;
}

void SavePanel::ok(Object* sender)
{
    Ref<SavePanel> keep(this);
    if (!acceptChosenPaths(chosenPaths())) {
        // A refused choice leaves the modal loop running. The dialog has hidden itself on
        // accepting, so it is shown again for another try.
        Application::beep();
        if (QFileDialog* dialog = fileDialogOfView(chooserView_.get()))
            dialog->setVisible(true);
        return;
    }
    // The check keeps a panel that is not the modal window from ending another window's run.
    if (Application::sharedApplication().modalWindow() == this)
        Application::sharedApplication().stopModalWithCode(1);
}

// Leaves filename_ alone, so after a Cancel it still holds the last accepted path; callers must
// look at the run's answer first.
void SavePanel::cancel(Object* sender)
{
    if (Application::sharedApplication().modalWindow() == this)
        Application::sharedApplication().stopModalWithCode(0);
}

OpenPanel::OpenPanel()
{
    setTitle(*"Open"_s);
    setPrompt(*"Open"_s);
}

Ref<OpenPanel> OpenPanel::openPanel()
{
    return make<OpenPanel>();
}

void OpenPanel::setCanChooseFiles(bool can) { canChooseFiles_ = can; }
void OpenPanel::setCanChooseDirectories(bool can) { canChooseDirectories_ = can; }
void OpenPanel::setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

void OpenPanel::setUpChooser()
{
    // The base makes the chooser and gives it the settings for saving; the lines below then
    // replace the modes and the filter, so the order matters.
    SavePanel::setUpChooser();
    QFileDialog* dialog = fileDialogOfView(chooserView_.get());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // With both files and directories allowed, the chooser stays in a file mode.
    bool foldersOnly = canChooseDirectories_ && !canChooseFiles_;
    dialog->setFileMode(foldersOnly ? QFileDialog::Directory : allowsMultipleSelection_ ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::ShowDirsOnly, foldersOnly);
    QStringList filters;
    for (const Ref<String>& type : types_)
        filters << QString("*.%1").arg(qtString(*type));
    // One filter holds all types: "png" and "jpg" give "*.png *.jpg".
    dialog->setNameFilter(filters.isEmpty() ? QString() : filters.join(' '));
}

long OpenPanel::runModalForDirectoryFileTypes(const String* directory, const String* file, const std::vector<Ref<String>>& types)
{
    // The types stay set after the run, so a later runModal still filters by them.
    types_ = types;
    filenames_.clear();
    return runModalForDirectoryFile(directory, file);
}

// All or nothing: one path that is missing, of a kind not allowed or of the wrong type refuses the
// whole choice and leaves filenames_ as it was.
bool OpenPanel::acceptChosenPaths(const std::vector<Ref<String>>& paths)
{
    std::vector<Ref<String>> accepted;
    for (const Ref<String>& each : paths) {
        std::filesystem::path path = pathOf(*each);
        bool isDirectory = std::filesystem::is_directory(path);
        if (!std::filesystem::exists(path) || (isDirectory && !canChooseDirectories_) || (!isDirectory && !canChooseFiles_))
            return false;
        if (!isDirectory && !types_.empty()) {
            std::string extension = path.extension().empty() ? "" : lowercase(path.extension().string().substr(1));
            // Case is ignored: for "png", "A.PNG" fits, while "notes", without an extension, does
            // not.
            bool typeFits = std::any_of(types_.begin(), types_.end(), [&](const Ref<String>& type) { return lowercase(type->utf8()) == extension; });
            if (!typeFits)
                return false;
        }
        accepted.push_back(absolutePath(path));
    }
    if (accepted.empty() || (accepted.size() > 1 && !allowsMultipleSelection_))
        return false;
    filenames_ = accepted;
    // With several files, filename() answers the first.
    setFilename(accepted.front());
    return true;
}
