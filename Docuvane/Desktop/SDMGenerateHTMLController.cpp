// The HTML export form: the document's page and pictures written into a folder and opened.
#include "Docuvane/Desktop/SDMGenerateHTMLController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Docuvane/Desktop/SDMExportSupport.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/AlertPanel.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Text/TextView.h"

#include <filesystem>

// Turns the section held as the subject into index.html in a chosen folder and opens the result.
// The browse methods put a choice into a field and store it as a default; awakeFromSleep brings
// stored defaults back into the form, and generateHTML stores the present texts again before it
// writes. The conversion receives this controller as its generator, which is how its reports reach
// printString and the log view. The outlets are weak, so their uses here test for a missing view
// first.
DEFINE_CLASS(SDMGenerateHTMLController, Object, c.adopts<GSMarkupMadeObject>();
             c.method("generateHTML", &SDMGenerateHTMLController::generateHTML);
             c.method("browsePath", &SDMGenerateHTMLController::browsePath);
             c.method("browseFrame", &SDMGenerateHTMLController::browseFrame);
             c.keySetter("setPathField:", &setPanelOutlet<SDMGenerateHTMLController, TextField, &SDMGenerateHTMLController::pathField_>);
             c.keySetter("setFrameField:", &setPanelOutlet<SDMGenerateHTMLController, TextField, &SDMGenerateHTMLController::frameField_>);
             c.keySetter("setStyleTextView:", &setPanelOutlet<SDMGenerateHTMLController, TextView, &SDMGenerateHTMLController::styleTextView_>);
             c.keySetter("setTextView:", &setPanelOutlet<SDMGenerateHTMLController, TextView, &SDMGenerateHTMLController::textView_>););

namespace {

constexpr const char* pathDefault = "GenerateHTMLDefaultPath";
constexpr const char* frameDefault = "GenerateHTMLDefaultFrame";
constexpr const char* styleDefault = "GenerateHTMLDefaultStyle";

// An empty stored text counts as unset, so awakeFromSleep leaves the field as the form made it.
Ref<String> nonEmptyDefault(const char* key)
{
    Ref<String> value = UserDefaults::standardUserDefaults().stringForKey(*String::withUTF8(key));
    return value && value->length() > 0 ? value : nullptr;
}

// The path chosen in an open panel of folders or of files; nil when cancelled.
Ref<String> chosenPath(const char* title, bool folders, const String* proposedFile)
{
    Ref<OpenPanel> panel = OpenPanel::openPanel();
    panel->setPrompt(*"Select"_s);
    panel->setTitle(*String::withUTF8(title));
    panel->setCanChooseFiles(!folders);
    panel->setCanChooseDirectories(folders);
    if (panel->runModalForDirectoryFileTypes(nullptr, proposedFile, {}) != 1 || panel->filenames().empty())
        return nullptr;
    return panel->filenames().front();
}

// The folder without "." and ".." steps and a closing "/": "/a/." is "/a", which is too short.
Ref<String> normalisedFolder(const String& typed)
{
    // Works on the text alone, without looking at the disk: "/ab/../cd/" becomes "/cd/" here and
    // "/cd" after the loop. Links are not resolved.
    std::string folder = std::filesystem::path(typed.utf8()).lexically_normal().generic_string();
    // The size test comes first: it keeps "/" from shrinking to nothing and keeps back() from
    // being called on an empty text.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return String::withUTF8(folder);
}

void storeDefault(const char* key, String& value) { UserDefaults::standardUserDefaults().setObjectForKey(&value, *String::withUTF8(key)); }

// Writing into a folder that exists may overwrite its files: the person confirms it (message 9),
// "No" being the answer that leaves everything as it is.
bool confirmedExistingDestination(const String& path)
{
    docuvaneResourcesBundle();
    Ref<String> format = SRErrorManager::messageForErrorCode(9, docuvaneProjectKey());
    SRInfoCenter& translations = SRInfoCenter::infoCenter();
    // "No" is the first button and "Yes" the alternate one, so only "Yes" gives true. Swapping the
    // buttons means changing the compared result as well.
    return runAlertPanel(ProcessInfo::processInfo().processName().get(), String::withFormat(format->utf8(), {&path}).get(),
               translations.translationForKey("No"_s.get()).get(), translations.translationForKey("Yes"_s.get()).get(), nullptr)
        == AlertAlternateReturn;
}

} // namespace

void SDMGenerateHTMLController::browsePath()
{
    Ref<String> path = chosenPath("Destination Folder", true, nullptr);
    // The existence test runs first, so a path with nothing on it is taken without a question. A
    // refusal returns before the field or the default changes.
    if (!path || (FileManager::defaultManager().fileExistsAtPath(*path) && !confirmedExistingDestination(*path)))
        return;
    if (pathField_)
        pathField_->setStringValue(*path);
    storeDefault(pathDefault, *path);
}

void SDMGenerateHTMLController::browseFrame()
{
    Ref<String> path = chosenPath("Frame HTML", false, &*"html"_s);
    if (!path)
        return;
    if (frameField_)
        frameField_->setStringValue(*path);
    storeDefault(frameDefault, *path);
}

void SDMGenerateHTMLController::awakeFromSleep()
{
    if (Ref<String> path = nonEmptyDefault(pathDefault); path && pathField_)
        pathField_->setStringValue(*path);
    if (Ref<String> frame = nonEmptyDefault(frameDefault); frame && frameField_)
        frameField_->setStringValue(*frame);
    if (Ref<String> style = nonEmptyDefault(styleDefault); style && styleTextView_)
        styleTextView_->setString(*style);
}

void SDMGenerateHTMLController::printString(const String& text)
{
    // Without a log view the text is dropped, so callers can report without a test of their own.
    if (textView_)
        appendToExportLog(*textView_.get(), text);
}

Ref<String> SDMGenerateHTMLController::destinationPath() { return pathField_ ? pathField_->stringValue() : nullptr; }

void SDMGenerateHTMLController::generateHTML()
{
    Ref<String> typed = destinationPath();
    Ref<String> destination = typed ? normalisedFolder(*typed) : nullptr;
    // The check uses the normalised folder: "/ab/.." has become "/" and is refused, "/a" has two
    // characters and is refused, "/ab" passes with three. The nil test must stay in front, as the
    // others dereference the folder.
    if (!destination || destination->length() <= 2 || !destination->hasPrefix(*"/"_s)) {
        Application::beep();
        return;
    }
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The text is kept as typed, not normalised, and only once the destination has passed. Storing
    // comes before the conversion and the call of frame(), so by then the defaults hold this run's
    // texts.
    defaults.setObjectForKey(typed.get(), *String::withUTF8(pathDefault));
    defaults.setObjectForKey(frameField_ ? frameField_->stringValue().get() : nullptr, *String::withUTF8(frameDefault));
    defaults.setObjectForKey(styleTextView_ ? styleTextView_->string().get() : nullptr, *String::withUTF8(styleDefault));
    if (textView_)
        textView_->setString(*""_s);
    FileManager& files = FileManager::defaultManager();
    bool isFolder = false;
    // Creation is tried only when the path does not exist, so a repeated export goes into the same
    // folder. A failure ends the run before the conversion.
    if (!files.fileExistsAtPath(*destination, &isFolder) && !files.createDirectoryAtPath(*destination, true)) {
        printString(*String::withFormat("File %@ could not be created!", {destination.get()}));
        return;
    }
    printString(*String::withFormat("Generating HTML (%@) ... ", {destination.get()}));
    Ref<String> page = ""_s;
    // Without a subject, or with one that is no section record, the conversion is skipped and the
    // export goes on with the page's starting text.
    if (subject_ && isSectionRecord(*subject_))
        page = SDMSection::htmlRepresentationWithHTMLGenerator(*this, *subject_, SDMSection::buildIdentifierDicForSection(*subject_).get());
    printString(*"\n"_s);
    // The wrappers go out before the page, so a failure to write index.html leaves them in the
    // folder.
    exportWrappersToDirectory(*destination);
    printString(*"WritingFiles:\n"_s);
    // The page replaces the first marker only: "<body><content/></body>" with the page "<p>A</p>"
    // becomes "<body><p>A</p></body>". A frame without the marker is ignored and the page is
    // written by itself.
    if (Ref<MutableString> framePage = frame(); framePage && framePage->rangeOfString(*"<content/>"_s).length > 0) {
        framePage->replaceCharactersInRange(framePage->rangeOfString(*"<content/>"_s), *page);
        page = framePage;
    }
    Ref<String> index = destination->stringByAppendingPathComponent(*"index.html"_s);
    if (!page->writeToFile(*index, true, StringEncoding::UTF8)) {
        printString(*String::withFormat("FileSaveError %@", {index.get()}));
        return;
    }
    printString(*page);
    Workspace::openFile(*index);
}
