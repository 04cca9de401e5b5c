/*
 * Builds the website's data model and form as meta rows through one OVModuleRows helper bound to
 * the new module. The entry point creates and identifies the module and joins it to the
 * application, then adds the classes with their relationships, then the form, and clears the times
 * of change at the end. Each step works on what the one before it made, so the order matters.
 */
#include "Webbara/Desktop/SRWebsiteModuleRows.h"

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DatabaseContexts/OVModuleRows.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Platform/Core/Values/String.h"
#include "Webbara/Desktop/SRWebsiteForms.h"

namespace {

using enum TXCategory::Kind;

Ref<String> rowText(const char* text) { return String::withUTF8(text); }

void addWebsiteRows(OVModuleRows& rows)
{
    // The classes come before the relationships because a relationship starts from the class
    // object returned here. Its target is given by name with the module's prefix, so "WebsitePage"
    // is referred to as "Website_WebsitePage".
    auto website = rows.addClass("Website", nullptr,
        {{"name", "String"}, {"rootPath", "String"}, {"template", "Text"}, {"templateForDynamicPages", "Text"}, {"baseURL", "String"},
            {"subdir", "String"}, {"company", "String"}, {"host", "String"}, {"port", "Integer"}});
    auto page = rows.addClass("WebsitePage", nullptr, {{"name", "String"}, {"html", "Text"}, {"titlePrefix", "String"}});
    auto menu = rows.addClass("Menu", nullptr,
        {{"title", "String"}, {"href", "String"}, {"sortIndex", "Integer"}, {"external", "Integer"}, {"invisible", "Integer"}});
    rows.showAs(*menu, "title");
    // The news and videos a template lists, newest first.
    rows.addClass("Entry", nullptr, {{"title", "String"}, {"text", "Text"}, {"href", "String"}, {"creation", "DateTime"}});

    rows.addRelationship(*website, "pages", AttributesWithBack, "Website_WebsitePage");
    rows.addRelationship(*website, "menu", Reference, "Website_Menu");
    rows.addRelationship(*website, "newsEntries", AttributesWithBack, "Website_Entry");
    rows.addRelationship(*website, "tubeEntries", AttributesWithBack, "Website_Entry");
    rows.addRelationship(*page, "section", Reference, "SDM_Section");
    // The target is the menu class itself, which makes the tree: the website refers to one root
    // entry, and the deeper entries are reached through their parents' submenus.
    rows.addRelationship(*menu, "submenus", AttributesWithBack, "Website_Menu");
    rows.addRelationship(*menu, "page", Reference, "Website_WebsitePage");
}

void addWebsiteForm(OVModuleRows& rows)
{
    OVDatabaseEditingContext& context = rows.context();
    auto form = TXBase::insertRow(context, "TXForm");
    // The form row is inserted directly and not through a helper call such as addClass, so its
    // identification is given here.
    rows.identify(*form, "Form.Website");
    form->takeValueForKey(rowText("Website").get(), *rowText("name"));
    form->takeValueForKey(rowText(SRWebsiteFormIdentifier).get(), *rowText("identifier"));
    form->takeValueForKey(rowText("Website").get(), *rowText("menuName"));
    form->takeValueForKey(rowText("Website").get(), *rowText("defaultMenuGroup"));
    rows.module().addObjectToBothSidesOfRelationshipWithKey(form.get(), *rowText("forms"));
}

} // namespace

Ref<TXModule> insertWebsiteModuleRows(OVDatabaseEditingContext& context, OVObject& application)
{
    auto module = context.createModule(*rowText("Website"));
    module->forceValue(rowText("Website.Module").get(), rowText("identification").get());
    context.addModuleToApplication(*module, application);
    OVModuleRows rows(context, *module, "Website");
    addWebsiteRows(rows);
    addWebsiteForm(rows);
    // Stays behind the last insertion, so that the rows of both steps above are covered.
    rows.forgetTimesOfChange();
    return module;
}
