#pragma once

// Websites on a database file: the document entities with the website's ("Website_Website", its
// pages "Website_WebsitePage", its menu entries "Website_Menu" and its news "Website_NewsEntry"),
// a temporary root folder, and the written files read back by the web front end's HTML checker.

#include "Docuvane/tests/DocumentExportTestSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/tests/RelationshipTestSupport.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Webbara/tests/WebbaraTestSupport.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

inline void addWebsiteEntities(OVModel& model)
{
    auto section = model.entityNamed(*text("SDM_Section"));
    typedAttribute(*section, "modified", "DateTime");

    auto website = tableEntity(model, "Website_Website", "WEBSITE_WEBSITE", "txobjectId");
    for (const char* key : {"rootPath", "baseURL", "subdir", "company", "host"})
        typedAttribute(*website, key, "String");
    typedAttribute(*website, "template", "Text");
    typedAttribute(*website, "templateForDynamicPages", "Text");
    typedAttribute(*website, "port", "Integer");
    typedAttribute(*website, "name", "String");

    auto page = tableEntity(model, "Website_WebsitePage", "WEBSITE_WEBSITEPAGE", "txobjectId");
    typedAttribute(*page, "name", "String");
    typedAttribute(*page, "html", "Text");
    typedAttribute(*page, "titlePrefix", "String");
    typedAttribute(*page, "sectionId", "Integer")->setIsForeignKey(true);
    typedAttribute(*page, "backToWebsitepagesId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*page, "section", *section, "sectionId", "txobjectId", false);
    addJoinRelationship(*website, "pages", *page, "txobjectId", "backToWebsitepagesId", true);
    addJoinRelationship(*page, "backTo_Website_pages", *website, "backToWebsitepagesId", "txobjectId", false);

    auto menu = tableEntity(model, "Website_Menu", "WEBSITE_MENU", "txobjectId");
    typedAttribute(*menu, "title", "String");
    typedAttribute(*menu, "href", "String");
    typedAttribute(*menu, "external", "Integer");
    typedAttribute(*menu, "invisible", "Integer");
    typedAttribute(*menu, "sortIndex", "Integer");
    typedAttribute(*menu, "pageId", "Integer")->setIsForeignKey(true);
    typedAttribute(*menu, "backToMenusubmenusId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*menu, "page", *page, "pageId", "txobjectId", false);
    addJoinRelationship(*menu, "submenus", *menu, "txobjectId", "backToMenusubmenusId", true);
    addJoinRelationship(*menu, "backTo_Menu_submenus", *menu, "backToMenusubmenusId", "txobjectId", false);
    typedAttribute(*website, "menuId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*website, "menu", *menu, "menuId", "txobjectId", false);

    auto news = tableEntity(model, "Website_NewsEntry", "WEBSITE_NEWSENTRY", "txobjectId");
    typedAttribute(*news, "title", "String");
    typedAttribute(*news, "creation", "DateTime");
    typedAttribute(*news, "backToWebsitenewsEntriesId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*website, "newsEntries", *news, "txobjectId", "backToWebsitenewsEntriesId", true);
}

class WebsiteTest : public DocumentExportTest {
protected:
    Ref<OVModel> makeModel() override
    {
        auto model = DocumentExportTest::makeModel();
        addWebsiteEntities(*model);
        return model;
    }
    void SetUp() override
    {
        DocumentExportTest::SetUp();
        SRErrorManager::setRaiseImmediately(false);
        SRErrorManager::clear();
        root = std::filesystem::path(folder.path->utf8()) / "site";
        std::filesystem::create_directory(root);
        website = insertRecord("Website_Website");
        setValue(*website, "rootPath", root.string().c_str());
        websites = make<OVDisplayGroup>();
        websites->setObjectArray(Array::withObjects({website}).get());
        websites->selectObject(website.get());
    }
    void TearDown() override
    {
        SRErrorManager::clear();
        SRErrorManager::setRaiseImmediately(true);
        DocumentExportTest::TearDown();
    }

    static void setValue(OVObject& record, const char* key, const char* value) { record.takeValueForKey(value ? text(value).get() : nullptr, *text(key)); }
    static void setNumber(OVObject& record, const char* key, int value) { record.takeValueForKey(Number::numberWithInt(value).get(), *text(key)); }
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
        for (const auto& entry : std::filesystem::directory_iterator(root))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string written(const std::string& name) const
    {
        std::ifstream in(root / name);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::filesystem::path root;
    Ref<OVObject> website;
    Ref<OVDisplayGroup> websites;
};
