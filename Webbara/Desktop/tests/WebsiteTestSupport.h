/*
 * Gives a test one selected website whose root path is an empty folder on disk, plus helpers that
 * insert its pages and menu entries and read back the files written there. The module class
 * supplies the database rows, and the fixture builds on it, so the base set-up has to finish
 * before a record can be inserted. Helpers only change the editing context's objects; saving is
 * left to the test.
 */
#pragma once

// Websites on a database file with the document and website modules, a temporary root folder, and
// the written files read back by the web front end's HTML checker.

#include "Docuvane/tests/DocumentExportTestSupport.h"
#include "Docuvane/tests/DocumentModuleTestSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Webbara/Desktop/SRWebsiteModuleRows.h"
#include "Webbara/tests/WebbaraTestSupport.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

// The document and website modules as the program imports them.
class WebsiteModuleTest : public DocumentModuleTest {
protected:
    std::string modules() const override { return "DocumentsAndWebsites"; }
    void insertModuleRows(OVDatabaseEditingContext& context, OVObject& application) override
    {
        // The document rows go in first, then the website rows for the same application record.
        DocumentModuleTest::insertModuleRows(context, application);
        insertWebsiteModuleRows(context, application);
    }
};

class WebsiteTest : public DocumentExportFixture<WebsiteModuleTest> {
protected:
    void SetUp() override
    {
        DocumentExportFixture::SetUp();
        // This switch is static and outlives the fixture, so TearDown has to set it back to true
        // for the tests that follow.
        SRErrorManager::setRaiseImmediately(false);
        SRErrorManager::clear();
        // The base set-up provides the folder, so this line cannot move above it.
        root = std::filesystem::path(folder.path->utf8()) / "site";
        std::filesystem::create_directory(root);
        website = insertRecord("Website_Website");
        setValue(*website, "rootPath", root.string().c_str());
        websites = make<OVDisplayGroup>();
        websites->setObjectArray(Array::withObjects({website}).get());
        // Code under test is handed the display group rather than the record, and finds its
        // website through this selection.
        websites->selectObject(website.get());
    }
    void TearDown() override
    {
        SRErrorManager::clear();
        SRErrorManager::setRaiseImmediately(true);
        DocumentExportFixture::TearDown();
    }

    // A null value is passed on as nil and so clears the attribute.
    static void setValue(OVObject& record, const char* key, const char* value) { record.takeValueForKey(value ? text(value).get() : nullptr, *text(key)); }
    static void setNumber(OVObject& record, const char* key, int value) { record.takeValueForKey(Number::numberWithInt(value).get(), *text(key)); }
    // Sets the owner's to-many side and the member's way back together, so neither is stale before
    // a save.
    static void add(OVObject& owner, const char* key, OVObject& member) { owner.addObjectToBothSidesOfRelationshipWithKey(&member, *text(key)); }

    // A page of the website with stored HTML, or showing the section.
    Ref<OVObject> newPage(const char* name, const char* html, OVObject* section = nullptr)
    {
        auto page = insertRecord("Website_WebsitePage");
        setValue(*page, "name", name);
        setValue(*page, "html", html);
        if (section)
            page->takeValueForKey(section, *text("section"));
        add(*website, "pages", *page);
        return page;
    }
    // Without an owner the entry becomes the root of a menu, which the test must then set as the
    // website's "menu". Siblings need their own sort index, since the default of 0 would give them
    // equal places.
    Ref<OVObject> newMenu(OVObject* owner, const char* title, OVObject* page = nullptr, int sortIndex = 0)
    {
        auto menu = insertRecord("Website_Menu");
        setValue(*menu, "title", title);
        setNumber(*menu, "sortIndex", sortIndex);
        if (page)
            menu->takeValueForKey(page, *text("page"));
        if (owner)
            add(*owner, "submenus", *menu);
        return menu;
    }

    // The names of the files in the root folder.
    std::set<std::string> writtenFiles() const
    {
        std::set<std::string> names;
        // The iterator does not descend, so a subfolder shows up by its own name and its contents
        // do not.
        for (const auto& entry : std::filesystem::directory_iterator(root))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string written(const std::string& name) const
    {
        // A file that does not exist reads as an empty string, just like an empty file;
        // writtenFiles() tells the two apart.
        std::ifstream in(root / name);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // A derived test may declare its own member with this name, as the menu editor's test does for
    // its root entry; the methods here still use the path.
    std::filesystem::path root;
    Ref<OVObject> website;
    Ref<OVDisplayGroup> websites;
};
