// A website of 100 section pages (text, formulas and links, a menu of 100 entries, a template with
// the menu and news) written into its root folder by the website form's controller (goal 2 s),
// beside the anchor: the HTML export of the same 100 sections alone, each written to its file.

#include "Baserik/Logging/SRLogSink.h"
#include "Docuvane/Documents/SDMHTMLExport.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Gui/Application/Application.h"
#include "Webbara/Desktop/SRWebsiteController.h"
#include "Webbara/Desktop/tests/WebsiteModelSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs during static initialisation, so the variable is set before the world below creates the
// application. Qt then needs no display, and the last argument replaces a value already in the
// environment.
const int websiteBenchOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);
constexpr int Pages = 100;

// Serves as both the static and the dynamic template of the website. The page's own HTML goes
// where the content tag stands; the menu and the news are filled in around it.
const char* const SiteTemplate = "<html><head><title><KEY:titlePrefix>Acme</title></head><body>\n"
                                 "<ul class=\"menu\"><KEY:menuHTML></ul>\n"
                                 "<ENUMERATOR:newsEntries><p class=\"news\"><CITEM:title></p></ENUMERATOR>\n"
                                 "<div class=\"content\"><content/></div><a href=\"<CGIPREFIX>/Shop\">Shop</a> <SHOPPINGCART>\n"
                                 "</body></html>";

// The records both benchmarks share, built in memory and never saved by this code. The members are
// initialised in the order of their declaration before the constructor's body runs, so model,
// context, display group and controller already exist there.
struct WebsiteBenchWorld {
    WebsiteBenchWorld()
    {
        // Drops the log messages, so that printing them takes no part in the measured time.
        setLogSink([](const String&) {});
        Application::sharedApplication();
        context->initWithModel(model.get(), nullptr);
        // Creates a record and inserts it into the context at once, before relationships are set
        // on it.
        auto insert = [&](const char* entity) {
            auto record = context->createObjectForEntity(model->entityNamed(*String::withUTF8(entity)).get());
            context->insertObject(*record);
            return record;
        };
        auto set = [](OVObject& record, const char* key, const std::string& value) { record.takeValueForKey(String::withUTF8(value).get(), *String::withUTF8(key)); };
        root = FileManager::defaultManager().createPrivateTemporaryDirectory();
        anchorFolder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        website = insert("Website_Website");
        set(*website, "rootPath", root->utf8());
        set(*website, "template", SiteTemplate);
        set(*website, "templateForDynamicPages", SiteTemplate);
        set(*website, "company", "Acme");
        set(*website, "host", "web.example");
        auto menu = insert("Website_Menu");
        website->takeValueForKey(menu.get(), *String::withUTF8("menu"));
        for (int index = 0; index < 5; ++index) {
            auto news = insert("Website_NewsEntry");
            set(*news, "title", "Neuigkeit " + std::to_string(index));
            website->addObjectToBothSidesOfRelationshipWithKey(news.get(), *String::withUTF8("newsEntries"));
        }
        // One round makes a section, a page showing it and a menu entry leading to that page.
        // Round 7 gives the page "Seite 7", which is written as "Seite7.html" because blanks are
        // dropped from file names.
        for (int index = 0; index < Pages; ++index) {
            auto section = insert("SDM_Section");
            set(*section, "title", "Abschnitt " + std::to_string(index) + " über Größen & Maße");
            std::string body;
            // The exponents run from 2 to 7, one formula in each paragraph: 6 formulas a section
            // and 600 in the whole site.
            for (int paragraph = 0; paragraph < 6; ++paragraph)
                body += "Es gilt nach den Voraussetzungen die Gleichung <formula><apply><power/><ci>x</ci><cn>" + std::to_string(paragraph + 2)
                    + "</cn></apply></formula> und daraus folgt der Satz über 50% der Beträge.\n\n";
            set(*section, "body", body);
            // Kept beside the pages so that the anchor exports these very records and the two
            // times can be compared.
            sections.push_back(section);
            auto page = insert("Website_WebsitePage");
            set(*page, "name", "Seite " + std::to_string(index));
            page->takeValueForKey(section.get(), *String::withUTF8("section"));
            website->addObjectToBothSidesOfRelationshipWithKey(page.get(), *String::withUTF8("pages"));
            auto entry = insert("Website_Menu");
            set(*entry, "title", "Seite " + std::to_string(index));
            entry->takeValueForKey(page.get(), *String::withUTF8("page"));
            menu->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *String::withUTF8("submenus"));
        }
        websites->setObjectArray(Array::withObjects({website}).get());
        // The controller takes its website from the group's selection, so the record is selected
        // once the group holds it.
        websites->selectObject(website.get());
        controller->setWebsiteDisplayGroup(websites.get());
    }
    // Runs at the end of the process, as the world is a function's static object. The paths are
    // still valid here because members are destroyed after this body.
    ~WebsiteBenchWorld()
    {
        FileManager::defaultManager().removeItemAtPath(*root);
        FileManager::defaultManager().removeItemAtPath(*anchorFolder);
    }

    // The website entities are added to the document model here, before the constructor hands the
    // finished model to the context.
    Ref<OVModel> model = [] {
        auto made = documentModelInMemory();
        addWebsiteEntities(*made);
        return made;
    }();
    Ref<OVFlatFileEditingContext> context = make<OVFlatFileEditingContext>();
    Ref<String> root;
    Ref<String> anchorFolder;
    Ref<OVObject> website;
    std::vector<Ref<OVObject>> sections;
    Ref<OVDisplayGroup> websites = make<OVDisplayGroup>();
    Ref<SRWebsiteController> controller = make<SRWebsiteController>();
};

WebsiteBenchWorld& websiteWorld()
{
    // Built at the first call and then reused. The library may call a benchmark function several
    // times to find its number of iterations, and the setup is not repeated for that.
    static WebsiteBenchWorld shared;
    // Uses the otherwise unread constant, so that it counts as needed.
    benchmark::DoNotOptimize(websiteBenchOffscreenPlatform);
    return shared;
}

void BM_WebsiteOf100SectionPages(benchmark::State& state)
{
    WebsiteBenchWorld& world = websiteWorld();
    // The sections get no time of change in the setup, and the generation writes such sections
    // whatever their age. Later iterations therefore write all pages again instead of skipping
    // them as old.
    for (auto _ : state)
        world.controller->generateHTML();
    // A plain count and not a rate: at the goal of 2 s for 100 pages, one page may take 20 ms.
    state.counters["pages"] = Pages;
}
BENCHMARK(BM_WebsiteOf100SectionPages)->Unit(benchmark::kMillisecond);

// The anchor: each section through the HTML export into a file of its own, nothing around it.
void BM_AnchorHTMLExportOfTheSameSections(benchmark::State& state)
{
    WebsiteBenchWorld& world = websiteWorld();
    for (auto _ : state) {
        // Starts at 0 in each iteration, so page0.html to page99.html are written over and the
        // folder does not grow with the number of iterations.
        int index = 0;
        for (const auto& section : world.sections) {
            // A new generator for each section, so no state is carried from one export to the
            // next; making it and the identifier dictionary is part of the measured time.
            SDMHTMLExport generator;
            generator.setDestinationPath(world.anchorFolder);
            Ref<String> html = SDMSection::htmlRepresentationWithHTMLGenerator(generator, *section, SDMSection::buildIdentifierDicForSection(*section).get());
            // The export's wrappers are written too, so the anchor's time covers more than the
            // HTML files.
            generator.exportWrappersToDirectory(*world.anchorFolder);
            benchmark::DoNotOptimize(html->writeToFile(*world.anchorFolder->stringByAppendingPathComponent(*String::withUTF8("page" + std::to_string(index++) + ".html")), true,
                StringEncoding::UTF8));
        }
    }
    state.counters["pages"] = Pages;
}
BENCHMARK(BM_AnchorHTMLExportOfTheSameSections)->Unit(benchmark::kMillisecond);

} // namespace
