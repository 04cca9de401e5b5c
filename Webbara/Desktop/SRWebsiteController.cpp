// The website form: the root folder, and the site written into it.
#include "Webbara/Desktop/SRWebsiteController.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Docuvane/Documents/SDMHTMLExport.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Webbara/Desktop/SRWebsiteFiles.h"
#include "Webbara/HTML/WebbaraMenu.h"
#include "Webbara/Pages/WOPageExtension.h"

// While a site is generated, the controller is itself the object its templates are filled from:
// filledTemplate passes it on, and ownValueForKey answers from the current fields. These fields
// must therefore be set before a template is filled, and they hold nothing meaningful outside a
// generation.
DEFINE_CLASS(SRWebsiteController, NativeSuperController,
    c.method("setRootPath", &SRWebsiteController::setRootPath);
    c.method("generateHTML", &SRWebsiteController::generateHTML);
    c.keySetter("setWebsiteDisplayGroup:", &SRWebsiteController::setWebsiteDisplayGroup);
    c.keySetter("setPathField:", &SRWebsiteController::setPathField);
    c.keySetter("setAllSwitch:", &SRWebsiteController::setAllSwitch););

namespace {

// A section changed this long ago or longer is written only when all pages are asked for.
constexpr double RecentSectionSeconds = 300;

// A missing value and a stored null object both come back as a null reference, so callers need
// only one test.
Ref<Object> recordValue(Object& record, const char* key) { return nilForNull(record.valueForKey(*String::withUTF8(key))); }

// A value that is not a string counts as missing.
Ref<String> recordText(Object& record, const char* key) { return as<String>(recordValue(record, key)); }

bool hasText(const String* text) { return text && text->length() > 0; }

// The search goes on behind the inserted text, so a replacement that contains the marker cannot
// cause an endless loop. The marker must not be empty, since an empty one is found at every
// position.
std::u16string replacedAll(std::u16string text, std::u16string_view marker, std::u16string_view replacement)
{
    for (size_t found = text.find(marker); found != std::u16string::npos; found = text.find(marker, found + replacement.size()))
        text.replace(found, marker.size(), replacement);
    return text;
}

// The request-time markers of the website's template that a static page has no use for.
std::u16string withoutStaticPageMarkers(std::u16string page)
{
    // The link brings in a CGI prefix of its own, which writePage expands later; this replacement
    // has to come before that step.
    page = replacedAll(std::move(page), u"<SHOPPINGCART>", u"<a href=\"<CGIPREFIX>/RegisterLoginCustomerPage\">Login</a></li>");
    // The form with the slash goes first: "<BASEURL>/img/a.png" becomes the relative "img/a.png".
    // In the other order "/img/a.png" would be left, which points to the server's root.
    page = replacedAll(std::move(page), u"<BASEURL>/", u"");
    page = replacedAll(std::move(page), u"<BASEURL>", u"");
    const size_t start = page.find(u"<ENuMERATOR:");
    const std::u16string_view end = u"</ENuMERATOR>";
    // Only the first block is removed, tags included: with the start at 100 and the closing tag of
    // 13 characters at 140, 53 characters go. A closing tag that lies before the start leaves the
    // page alone, as the unsigned length would wrap around.
    if (const size_t close = page.find(end); start != std::u16string::npos && close != std::u16string::npos && close + end.size() > start)
        page.erase(start, close + end.size() - start);
    Ref<String> mainURL = WebbaraMenu::mainURL();
    return replacedAll(std::move(page), u"<MAINURL>", mainURL ? mainURL->characters() : u"");
}

// A missing or unsuitable value gives an empty array, so a template's list is empty instead of
// failing.
Ref<Array> newestFirst(Object& website, const char* key)
{
    Ref<Object> value = recordValue(website, key);
    auto* entries = as<Array>(value.get());
    if (!entries)
        return Array::array();
    return sortedArrayUsingSortOrderings(*entries, Array::withObjects({SRSortOrdering::sortOrderingWithKey(*String::withUTF8("creation"), false)}).get());
}

// The web adaptor address of the website's "host" and "port"; the web settings' where it has none.
Ref<Dictionary> webAdaptorOf(Object& website)
{
    auto adaptor = MutableDictionary::dictionary();
    for (const char* key : {"host", "port"})
        if (Ref<Object> value = recordValue(website, key))
            adaptor->setObjectForKey(value.get(), key);
    return adaptor;
}

// Entries that are not strings are skipped. A line break is added only once there is text, so
// empty lines at the beginning leave no trace.
Ref<String> joinedLines(const Array& lines)
{
    std::u16string joined;
    for (const auto& line : lines.elements())
        if (auto* text = as<String>(line.get()))
            joined += (joined.empty() ? u"" : u"\n") + text->characters();
    return String::withCharacters(std::move(joined));
}

} // namespace

SRWebsiteController::~SRWebsiteController() = default;

void SRWebsiteController::setPathField(Object* field) { pathField_ = as<TextField>(field); }
void SRWebsiteController::setAllSwitch(Object* button) { allSwitch_ = as<Button>(button); }

// Only the selection of the website group is observed; without a group at this moment nothing is.
void SRWebsiteController::awakeFromSleep()
{
    if (OVDisplayGroup* websites = websiteDisplayGroup())
        selectionObservation_ = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSelectionDidChangeNotification, websites,
            [this](Notification& notification) { displayGroupDidChangeSelection(notification); });
}

OVObject* SRWebsiteController::selectedWebsite() const
{
    OVDisplayGroup* websites = websiteDisplayGroup();
    return websites ? as<OVObject>(websites->selectedObject()) : nullptr;
}

// A website with a name titles the window; while it has none (its text would be the class's
// "<Website>") the window keeps the title the form opened with.
void SRWebsiteController::displayGroupDidChangeSelection(Notification&)
{
    FBMarkupController* form = formController();
    Window* window = form ? form->mainWin() : nullptr;
    if (!window)
        return;
    // A title that this method did not set itself is taken as the form's. If the form opens as
    // "Website" and a site titled "Garden" is selected, the next change finds "Garden", knows it
    // as its own and keeps "Website" for a site without a name.
    Ref<String> shown = window->title();
    if (!websiteTitle_ || !shown || !shown->isEqualToString(websiteTitle_.get()))
        formTitle_ = shown;
    OVObject* website = selectedWebsite();
    websiteTitle_ = website && hasText(recordText(*website, "name").get()) ? website->stringRepresentation() : nullptr;
    if (Ref<String> title = websiteTitle_ ? websiteTitle_ : formTitle_)
        window->setTitle(*title);
}

void SRWebsiteController::setRootPath()
{
    Ref<OpenPanel> panel = OpenPanel::openPanel();
    panel->setPrompt(*String::withUTF8("Path"));
    panel->setTitle(*String::withUTF8("Setting Root Path"));
    panel->setCanChooseFiles(false);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(false);
    Ref<String> home = FileManager::defaultManager().homeDirectory();
    // Cancelling the panel leaves both the record and the field as they were.
    if (panel->runModalForDirectoryFileTypes(home.get(), nullptr, {}) != 1 || panel->filenames().empty())
        return;
    Ref<String> path = panel->filenames().front();
    // The path goes to the selected website and to the field separately; without a selected
    // website only the field shows it.
    if (OVObject* website = selectedWebsite())
        website->takeValueForKey(path.get(), *String::withUTF8("rootPath"));
    if (pathField_)
        pathField_->setStringValue(*path);
}

// Answers the placeholders of the templates by name; a key not handled here gives null.
Ref<Object> SRWebsiteController::ownValueForKey(const String& key)
{
    const std::string name = key.utf8();
    // The separator belongs to the prefix: "Garden" gives "Garden - ", and without a prefix the
    // title starts with no stray dash.
    if (name == "titlePrefix")
        return hasText(currentTitlePrefix_.get()) ? String::format("%@ - ", currentTitlePrefix_.get()) : String::string();
    if (name == "content")
        return currentHTML_;
    if (name == "menuHTML")
        return currentMenuHTML_ ? currentMenuHTML_ : String::string();
    // The entries are read from the website being generated, so outside a generation these keys
    // give null.
    if ((name == "newsEntries" || name == "tubeEntries") && currentWebsite_)
        return newestFirst(*currentWebsite_, name.c_str());
    if (name == "baseURL")
        return WebbaraMenu::baseURL();
    return nullptr;
}

// A website without this template gives an empty string, not null, and callers dereference the
// result without a test.
Ref<String> SRWebsiteController::filledTemplate(OVObject& website, const char* key)
{
    Ref<String> pageTemplate = recordText(website, key);
    return pageTemplate ? stringAfterFillingPlaceHoldersFromObject(*pageTemplate, this, HTMLDocumentFormat) : String::string();
}

// Tells whether a section page can be left out because its section has not changed lately. With
// the switch for all pages on, none is left out.
bool SRWebsiteController::isSkippedSection(OVObject& page) const
{
    if (allSwitch_ && allSwitch_->state() != 0)
        return false;
    Ref<Object> section = recordValue(page, "section");
    Ref<Object> time = section ? recordValue(*section, "modified") : nullptr;
    auto* modified = as<Date>(time.get());
    // A section without a time of change may have changed at any time: it is written.
    if (!modified)
        return false;
    // When clock_ is set it supplies the present time, in seconds since 1970 like the system date.
    const double now = clock_ ? clock_() : Date::date()->timeIntervalSince1970();
    // A change 299 seconds ago is written and one 300 seconds ago is skipped. A time in the future
    // gives a negative age and is written.
    return now - modified->timeIntervalSince1970() >= RecentSectionSeconds;
}

// Renders the page's section and writes the generator's file wrappers into the root folder.
// Rendering and export need the same generator, with the export second. A page whose section
// cannot be found gives an empty text.
Ref<String> SRWebsiteController::sectionHTML(OVObject& page, const String& root)
{
    Ref<Object> value = recordValue(page, "section");
    auto* section = as<OVObject>(value.get());
    if (!section)
        return String::string();
    SDMHTMLExport generator;
    generator.setDestinationPath(String::withCharacters(root.characters()));
    Ref<String> html = SDMSection::htmlRepresentationWithHTMLGenerator(generator, *section, SDMSection::buildIdentifierDicForSection(*section).get());
    generator.exportWrappersToDirectory(root);
    return html;
}

// Writes one page. The result tells generateHTML whether to go on, not whether a file was written:
// a page without a usable name and a skipped section give true, and only a failed write gives
// false.
bool SRWebsiteController::writePage(OVObject& website, OVObject& page, const String& root)
{
    Ref<String> name = recordText(page, "name");
    Ref<String> fileName = name ? websitePageFileName(*name) : nullptr;
    if (!fileName) {
        SRErrorManager::inputMessage(*String::format("%@ could not be written!", name ? name.get() : String::string().get()));
        return true;
    }
    // A page with a section id takes its content from the section and can be skipped; any other
    // page has its own "html" and is written each time.
    if (recordValue(page, "sectionId")) {
        if (isSkippedSection(page))
            return true;
        currentHTML_ = sectionHTML(page, root);
    } else {
        currentHTML_ = recordText(page, "html");
    }
    // The page's own prefix wins over the website's company. It must be set before the template is
    // filled, because ownValueForKey reads it from there.
    Ref<String> pagePrefix = recordText(page, "titlePrefix");
    currentTitlePrefix_ = hasText(pagePrefix.get()) ? pagePrefix : recordText(website, "company");
    std::u16string text = withoutStaticPageMarkers(filledTemplate(website, "template")->characters());
    currentTitlePrefix_ = nullptr;
    // The content goes in after the markers were taken out of the template, so a marker inside the
    // content put in here stays as it is.
    text = replacedAll(std::move(text), u"<content/>", currentHTML_ ? currentHTML_->characters() : u"");
    // The prefix is expanded last, so that addresses in the content and in the login link are
    // covered as well.
    Ref<String> pageText = stringAfterReplacingCGIPrefixWithSessionInfo(*String::withCharacters(std::move(text)), webAdaptorOf(website).get());
    currentHTML_ = nullptr;
    Ref<String> path = root.stringByAppendingPathComponent(*fileName);
    if (writeWebsiteFile(*pageText, *path))
        return true;
    Application::beep();
    SRErrorManager::inputMessage(*String::format("%@ could not be written!", path.get()));
    return false;
}

// Writes the filled templates without a page: title prefix and content are null by now, and the
// request-time markers are left in the text. A file that cannot be written is reported and the
// others are still tried.
void SRWebsiteController::writeTemplateFiles(OVObject& website, const String& root)
{
    Ref<String> dynamicTemplate = filledTemplate(website, "templateForDynamicPages");
    Ref<String> staticTemplate = filledTemplate(website, "template");
    // The array holds plain pointers; the two references above keep the texts alive until the loop
    // is done. The static template is written under two names.
    const std::pair<const char*, String*> files[] = {
        {"template_dynamic.html", dynamicTemplate.get()}, {"template_static.html", staticTemplate.get()}, {"template.html", staticTemplate.get()}};
    for (const auto& [name, text] : files) {
        Ref<String> path = root.stringByAppendingPathComponent(*String::withUTF8(name));
        if (!writeWebsiteFile(*text, *path))
            SRErrorManager::inputMessage(*String::format("%@ could not be written!", path.get()));
    }
}

void SRWebsiteController::forgetGenerationState()
{
    currentWebsite_ = nullptr;
    currentMenuHTML_ = nullptr;
    currentHTML_ = nullptr;
    currentTitlePrefix_ = nullptr;
}

// Writes the whole site of the selected website: first the values shared by all pages, then the
// pages, then the template files. Without a website or a usable root folder it only beeps.
void SRWebsiteController::generateHTML()
{
    OVObject* website = selectedWebsite();
    Ref<String> root = website ? websiteRootFolder(recordText(*website, "rootPath").get()) : nullptr;
    if (!root) {
        Application::beep();
        return;
    }
    // Keeps the record alive for the whole run, even if the display group should let go of it
    // meanwhile.
    Ref<OVObject> keptWebsite(website);
    // The values of one generation go with it, also when filling a template throws.
    ScopeGuard forgetGeneration([this] { forgetGenerationState(); });
    currentWebsite_ = website;
    // Both are set before the menu lines are made and before any template is filled;
    // ownValueForKey reads the base URL back from WebbaraMenu.
    WebbaraMenu::setBaseURL(recordText(*website, "baseURL").get());
    WebbaraMenu::setSubDir(recordText(*website, "subdir").get());
    // The menu is the same on every page: its lines are made once.
    Ref<Object> menu = recordValue(*website, "menu");
    currentMenuHTML_ = joinedLines(*WebbaraMenu::linesForMenu(menu.get()));
    currentTitlePrefix_ = nullptr;
    Ref<Object> pagesValue = recordValue(*website, "pages");
    if (auto* pages = as<Array>(pagesValue.get())) {
        // The loop runs over a copy of the list, so a change to the website's pages during the run
        // does not disturb it.
        Ref<Array> kept = MutableArray::withArray(*pages);
        // Entries that are not records are passed over, and the first failed write ends the loop.
        for (const auto& page : kept->elements())
            if (auto* record = as<OVObject>(page.get()); record && !writePage(*website, *record, *root))
                break;
    }
    // The template files are written even when the page loop ended early.
    writeTemplateFiles(*website, *root);
    // Writing all pages holds for one run only; the next one skips older sections again unless the
    // switch is set anew.
    if (allSwitch_)
        allSwitch_->setState(0);
}
