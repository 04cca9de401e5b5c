/*
 * Adds the website tables and their joins to a model that must already hold "SDM_Section". The
 * entities are built in dependency order, because a join needs both of its entities: pages join
 * sections, menu entries join pages, and only then can the website get its key to a menu.
 * Relationships run over integer foreign keys that point at the other table's "txobjectId".
 */
#pragma once

// The website's entities beside the document entities of a model: "Website_Website", its pages
// "Website_WebsitePage", its menu entries "Website_Menu" and its news "Website_NewsEntry", with the
// sections' time of change: the benchmark's model in memory (no test framework here; the tests run
// on the document and website modules).

#include "Docuvane/tests/DocumentModelSupport.h"
#include "Entavo/tests/RelationshipTestSupport.h"

inline void addWebsiteEntities(OVModel& model)
{
    // The section entity is looked up, not created, and dereferenced at once, so the document
    // entities have to be in the model before this call.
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
    // Both directions read the same column: the pages whose "backToWebsitepagesId" is 5 form the
    // "pages" of the website with "txobjectId" 5.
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
    // The menu table joins to itself, which gives a tree of any depth: entries with
    // "backToMenusubmenusId" 7 are the submenus of entry 7, and an entry with no such key is a
    // root.
    addJoinRelationship(*menu, "submenus", *menu, "txobjectId", "backToMenusubmenusId", true);
    addJoinRelationship(*menu, "backTo_Menu_submenus", *menu, "backToMenusubmenusId", "txobjectId", false);
    // This key is added down here because its join needs the menu entity.
    typedAttribute(*website, "menuId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*website, "menu", *menu, "menuId", "txobjectId", false);

    auto news = tableEntity(model, "Website_NewsEntry", "WEBSITE_NEWSENTRY", "txobjectId");
    typedAttribute(*news, "title", "String");
    typedAttribute(*news, "creation", "DateTime");
    typedAttribute(*news, "backToWebsitenewsEntriesId", "Integer")->setIsForeignKey(true);
    // News entries are reached from the website only; unlike pages, they get no relationship back.
    addJoinRelationship(*website, "newsEntries", *news, "txobjectId", "backToWebsitenewsEntriesId", true);
}
