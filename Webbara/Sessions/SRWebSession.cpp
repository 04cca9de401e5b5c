/*
 * Holds one visitor's logon, form context and open pages, and decides which pages the visitor
 * gets. A request for a page first looks among the held pages, then among the rows of the
 * session's menu, then among the page classes the service names. A new page is built on the
 * session's form context and entered by addPage() under several keys, by which later requests and
 * form posts find it. The users are looked up late and remembered. Each request has to be framed
 * by prepareForRequest() and finishRequest(), which put the user on the form context and take it
 * off.
 */
#include "Webbara/Sessions/SRWebSession.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOPageExtension.h"
#include "Webbara/Sessions/SRWebSessionManager.h"
#include "Webbara/Sessions/WebbaraSecrets.h"

#include <utility>
#include <vector>

DEFINE_CLASS(SRWebSession, Object, );

namespace {

// A row's page class is looked up among its own module and that module's super modules, so the
// class of one module's page never shows another module's page of the same name; a row without
// module looks among the application's modules.
const Class* pageClassOfRow(OVObject& row, const String& name, Object* application)
{
    if (auto module = as<TXModule>(nilForNull(row.valueForKey(*webText("backTo_TXModule_pages")))))
        return WOPage::controllerClassNamedInModules(name, module->superModulesIncludingSelf().get());
    return WOPage::controllerClassNamed(name, application);
}

// One text for all sessions, reached through the static accessors below.
Ref<String>& defaultTemplateText()
{
    static Ref<String> text;
    return text;
}

// Both texts must equal those in templateWithoutMenus() to the character, or a page without menus
// would keep its placeholders.
const char16_t formMenuPlaceholder[] = u"<input type=\"hidden\" name=\"formMenuPlaceHolder\"/>";
const char16_t buttonMenuPlaceholder[] = u"<input type=\"hidden\" name=\"buttonMenuPlaceHolder\"/>";

Ref<String> rowText(OVObject& row, const char* key)
{
    auto value = nilForNull(row.valueForKey(*webText(key)));
    return Ref<String>(as<String>(value.get()));
}

// Falls back from the translation to the name itself and then to empty text. The result is HTML
// and must not be escaped again.
Ref<String> translatedRowName(OVObject& row)
{
    Ref<String> name = rowText(row, "name");
    auto translated = name ? SRInfoCenter::infoCenter().translationForKey(name.get()) : nullptr;
    return htmlRepresentation(translated ? *translated : name ? *name : *String::string());
}

// The user default "alternativePageSuffix" ("Mobile", say), nil when empty.
Ref<String> alternativePageSuffix()
{
    auto suffix = UserDefaults::standardUserDefaults().stringForKey(*webText("alternativePageSuffix"));
    return suffix && suffix->length() > 0 ? suffix : nullptr;
}

} // namespace

SRWebSession::SRWebSession() = default;

// The session lets go of its pages before the form context is shut down, because they were built
// on that context.
SRWebSession::~SRWebSession()
{
    pagesDic_ = nullptr;
    formNameToPageDic_ = nullptr;
    if (formContext_)
        formContext_->shutdown();
    if (!tempDownloadDir_)
        return;
    // The download folder is removed only if its path still begins with the document root, which
    // is asked again here and may have been changed or cleared since the folder was made. In that
    // case the folder stays and a warning is logged.
    auto root = documentRootPath();
    std::string error;
    if (!root || !tempDownloadDir_->hasPrefix(*root) || !FileManager::defaultManager().removeItemAtPath(*tempDownloadDir_, &error))
        SRLog("Warning: Could not remove %@", tempDownloadDir_);
}

// A false result leaves the session half set up. The page dictionaries are made near the end and
// the page methods use them without asking, so a session may serve pages only after this returned
// true.
bool SRWebSession::initWithApplicationContext(OVApplicationContext* applicationContext, const String& username, LogOnKind kind, double now)
{
    assertMainThread();
    if (!applicationContext)
        return false;
    formContext_ = make<OVFormContext>();
    if (!formContext_->initWithApplicationContext(applicationContext))
        return false;
    formContext_->setUDPImpoprtDisabled(true);
    // The ident appears in page addresses and names the download folder. The cookie secret and the
    // form token are therefore drawn separately and not derived from it.
    sessionIdent_ = String::withUTF8("sss" + randomHex(16));
    cookieSecret_ = randomHex(32);
    csrfToken_ = String::withUTF8(randomHex(32));
    username_ = String::withCharacters(username.characters());
    logOnKind_ = kind;
    pagesDic_ = MutableDictionary::dictionary();
    formNameToPageDic_ = MutableDictionary::dictionary();
    lastTouchedDate_ = now;
    return true;
}

void SRWebSession::setDefaultTemplate(const String* pageTemplate) { defaultTemplateText() = pageTemplate ? String::withCharacters(pageTemplate->characters()) : nullptr; }
Ref<String> SRWebSession::defaultTemplate() { return defaultTemplateText(); }
Ref<String> SRWebSession::templateAfterRemovingFormMenuPlaceholder(const String& pageTemplate) { return templateWithoutMenus(pageTemplate); }

OVEditingContext* SRWebSession::formContext() const { return formContext_.get(); }
Ref<String> SRWebSession::csrfToken() const { return csrfToken_; }

// Answers only for a session logged on as a database user; other kinds get nil.
OVObject* SRWebSession::databaseUser()
{
    if (logOnKind_ != LogOnKind::databaseUser || !formContext_)
        return nullptr;
    if (!lookedUpDatabaseUser_) {
        // Set before the lookup, so that a user that does not exist is not sought again on every
        // call.
        lookedUpDatabaseUser_ = true;
        // The name is tried in upper case first and then as typed: "miller" looks for "MILLER" and
        // after that for "miller".
        databaseUser_ = formContext_->objectForEntityName(*webText("_User_"), *webText("username"), username_->uppercaseString().get());
        if (!databaseUser_)
            databaseUser_ = formContext_->objectForEntityName(*webText("_User_"), *webText("username"), username_.get());
    }
    return databaseUser_.get();
}

// The user in whose name the database is asked. Sessions not logged on as a database user share
// the one user that the manager names for the website.
OVObject* SRWebSession::requestingUser()
{
    if (logOnKind_ == LogOnKind::databaseUser)
        return databaseUser();
    auto name = SRWebSessionManager::websiteUsersDatabaseUser();
    if (!name || !formContext_)
        return nullptr;
    // Uses the same field as databaseUser(). The two do not mix, because that method returns
    // before touching the field for the kinds of session that get here. A miss is not remembered,
    // so the next request looks again.
    if (!databaseUser_)
        databaseUser_ = formContext_->objectForEntityName(*webText("_User_"), *webText("username"), name.get());
    return databaseUser_.get();
}

// The visitor's own row in the entity that the manager names for website users, not the database
// user that requestingUser() gives. It stays nil for other kinds of logon or when no entity is
// named.
OVObject* SRWebSession::websiteUser()
{
    auto entity = SRWebSessionManager::userEntityName();
    if (!websiteUser_ && entity && formContext_ && logOnKind_ == LogOnKind::websiteUser)
        websiteUser_ = formContext_->objectForEntityName(*entity, *webText("username"), username_.get());
    return websiteUser_.get();
}

// Call before the request is handled and follow it with finishRequest(). The same user is set as
// requesting and as acting user, so both reading and saving go by the visitor.
void SRWebSession::prepareForRequest()
{
    if (!formContext_)
        return;
    OVObject* user = requestingUser();
    formContext_->setRequestingUser(user);
    formContext_->setActingUser(user);
}

// Clears both users again, so that work on the form context between requests does not run in the
// name of the last visitor.
void SRWebSession::finishRequest()
{
    if (!formContext_)
        return;
    formContext_->setRequestingUser(nullptr);
    formContext_->setActingUser(nullptr);
}

// Content registered again under the same key replaces the earlier one. Nil content is ignored and
// leaves an existing entry in place.
void SRWebSession::registerContentDic(Dictionary* content, const String& key)
{
    if (!content)
        return;
    if (!contentDicRegister_)
        contentDicRegister_ = MutableDictionary::dictionary();
    contentDicRegister_->setObjectForKey(content, key);
}

Dictionary* SRWebSession::contentDicForKey(const String& key) const
{
    auto* content = contentDicRegister_ ? as<Dictionary>(contentDicRegister_->objectForKey(key)) : nullptr;
    // The message gives only the number of entries and leaves out the requested key.
    if (!content)
        SRLog("No content for a key among %d registered", contentDicRegister_ ? static_cast<int>(contentDicRegister_->count()) : 0);
    return content;
}

// Makes the folder on first demand, named by the session's ident below the document root.
Ref<String> SRWebSession::temporaryDownloadDirectory()
{
    if (tempDownloadDir_)
        return tempDownloadDir_;
    auto root = documentRootPath();
    if (!sessionIdent_ || !root)
        return nullptr;
    auto path = root->stringByAppendingPathComponent(*sessionIdent_);
    if (!FileManager::defaultManager().createDirectoryAtPath(*path, true)) {
        SRLog("File %@ could not be created!", path);
        return nullptr;
    }
    // Remembered only once the folder exists. A failed attempt is thus repeated on the next call,
    // and the destructor does not try to remove a folder that was not made.
    tempDownloadDir_ = path;
    return tempDownloadDir_;
}

// Enters the page under its identifier, under its number and under its resource name if it has
// one. Page number 7 can be found as "Page7", which is the key holdsPage() relies on. A page
// entered later under the same key replaces the earlier one.
void SRWebSession::addPage(WOPage* page, const String& identifier)
{
    if (!page)
        return;
    pagesDic_->setObjectForKey(page, identifier);
    pagesDic_->setObjectForKey(page, *String::format("Page%d", page->pageNumber()));
    if (auto resource = page->resourceName())
        pagesDic_->setObjectForKey(page, *resource);
    // The page learns of its session first, and its form names are read last, because they are
    // taken from the page's HTML as it stands after these calls.
    page->pageWasAddedToSession(this, &identifier);
    page->fillHiddenSendingPageNumberFields();
    auto formNames = page->formNames();
    for (const auto& name : formNames->elements())
        formNameToPageDic_->setObjectForKey(page, *as<String>(name.get()));
    // Website users, and sessions without a database user's row, get the fixed level 2. A database
    // user gets the level of the page's menu row, or nil when the menu has no such row.
    if (logOnKind_ == LogOnKind::websiteUser || !databaseUser()) {
        page->setAccesslevel(Number::numberWithInt(2).get());
        return;
    }
    Ref<Object> level;
    if (auto row = rowOfPage(identifier))
        level = accesslevelForRow(*row);
    page->setAccesslevel(level.get());
}

WOPage* SRWebSession::shoppingCartPage() const { return pageForIdentifier(*webText("CRM_ShoppingCartPage")); }
WOPage* SRWebSession::checkOutPage() const { return pageForIdentifier(*webText("CRM_CheckOutPage")); }

WOPage* SRWebSession::pageForFormName(const String& formName) const { return as<WOPage>(formNameToPageDic_->objectForKey(formName)); }
WOPage* SRWebSession::pageForIdentifier(const String& identifier) const { return as<WOPage>(pagesDic_->objectForKey(identifier)); }

// Looks up the page's number and compares the object itself, so a page of another session is not
// taken for one of this session.
bool SRWebSession::holdsPage(const WOPage* page) const
{
    if (!page)
        return false;
    return pagesDic_->objectForKey(*String::format("Page%d", page->pageNumber())) == page;
}

// The rows the visitor may open, put together anew at each call. A database user starts with the
// pages the application lists for it. The names configured for this user name, or else those for
// website users in general, are then put in front.
Ref<Array> SRWebSession::menuRows()
{
    auto rows = MutableArray::array();
    auto* application = formContext_ ? formContext_->applicationContext() : nullptr;
    if (!application)
        return rows;
    if (logOnKind_ == LogOnKind::databaseUser) {
        if (OVObject* user = databaseUser())
            rows->addObjectsFromArray(*application->pageListForDatabaseUser(user));
    }
    auto names = SRWebSessionManager::designatedPageNamesForWebsiteUser(*username_);
    if (!names)
        names = SRWebSessionManager::pageNamesForWebsiteUsers();
    size_t position = 0;
    for (const auto& element : names ? names->elements() : std::vector<Ref<Object>> {}) {
        auto* name = as<String>(element.get());
        auto row = name ? application->objectForEntityName(*webText("TXPage"), *webText("name"), name) : nullptr;
        if (!row) {
            SRLog("No TXPage with name %@ found!", name);
            continue;
        }
        // Moves a listed row to its place instead of showing it twice. Rows A, B, C with the names
        // C, D become C, A, B and then C, D, A, B. The lower bound matters for a repeated name:
        // with only C present, removing it leaves an empty list while the position is already 1. A
        // name without a row does not advance the position.
        rows->removeObject(row.get());
        rows->insertObject(row.get(), std::min(position, rows->count()));
        ++position;
    }
    return rows;
}

// Takes out the body tags placeholder in every case, then fills one kind of menu. The button menu
// has precedence when the template asks for both.
Ref<String> SRWebSession::templateAfterReplacingFormMenuPlaceholder(const String& pageTemplate)
{
    std::u16string result = pageTemplate.characters();
    replaceAllOccurrences(result, u"<bodyTags>", u"");
    const bool buttons = result.find(buttonMenuPlaceholder) != std::u16string::npos;
    // A template without menu placeholder returns here and saves the lookup of the menu rows and
    // page classes.
    if (!buttons && result.find(formMenuPlaceholder) == std::u16string::npos)
        return String::withCharacters(std::move(result));
    // The menu's entries: the address part (escaped) and the title (HTML) of each row, then of
    // each served page class that names a menu title.
    std::vector<std::pair<Ref<String>, Ref<String>>> entries;
    auto rows = menuRows();
    for (const auto& element : rows->elements()) {
        auto* row = as<OVObject>(element.get());
        entries.emplace_back(escapedValueText(rowText(*row, "identifier") ? *rowText(*row, "identifier") : *String::string(), false), translatedRowName(*row));
    }
    auto served = SRWebSessionManager::servedPageClasses();
    for (const auto& element : served->elements()) {
        auto* name = as<String>(element.get());
        const Class* pageClass = name ? Class::named(name->utf8()) : nullptr;
        // The title is an instance method, so a bare page is created just to ask for it. Names
        // that are no page class, or whose class cannot be created this way, are left out, as are
        // pages without a title.
        auto probe = pageClass && pageClass->isSubclassOf(WOPage::staticClass()) && pageClass->hasFactory() ? as<WOPage>(pageClass->createInstance()) : nullptr;
        if (auto title = probe ? probe->menuTitle() : nullptr)
            entries.emplace_back(escapedValueText(*name, false), htmlRepresentation(*title));
    }
    auto lines = MutableString::string();
    if (buttons) {
        lines->appendUTF8("<style>\n.center {\n  margin-left: auto;\n  margin-right: auto;\n}\ntd{\n  text-align:center;\n  }\nbutton{\nwidth:100%;\n}\n</style>\n"
                          "<table style=\"width:90%\" class=\"center\">");
        // The page number stays a placeholder here, since the menu does not know its page.
        // WOPage::fillHiddenSendingPageNumberFields() writes the number later.
        for (const auto& [address, title] : entries)
            lines->appendFormat("\n<tr><td><a href=\"<CGIPREFIX>%@/%@?sendingPageNumber=<SENDINGPAGENUMBER>\"><button>%@</button></a></td></tr>", sessionIdent_, address,
                title);
        lines->appendUTF8("\n</table>");
        replaceAllOccurrences(result, buttonMenuPlaceholder, lines->characters());
        return String::withCharacters(std::move(result));
    }
    // Without entries nothing is written, and the placeholder is replaced by empty text instead of
    // an empty list.
    if (!entries.empty())
        lines->appendUTF8("<li><a href=\"\" >Form</a>\n<ul>");
    for (const auto& [address, title] : entries)
        lines->appendFormat("\n<li><a href=\"<CGIPREFIX>%@/%@\">%@</a></li>", sessionIdent_, address, title);
    if (!entries.empty())
        lines->appendUTF8("\n</ul>\n</li>");
    replaceAllOccurrences(result, formMenuPlaceholder, lines->characters());
    return String::withCharacters(std::move(result));
}

// Compares the whole identifier or the whole name and takes the first match. A page made from a
// served class need not have a row, and nil is then the normal answer.
Ref<OVObject> SRWebSession::rowOfPage(const String& identifier)
{
    auto rows = menuRows();
    for (const auto& element : rows->elements()) {
        auto* row = as<OVObject>(element.get());
        Ref<String> rowIdentifier = rowText(*row, "identifier");
        Ref<String> name = rowText(*row, "name");
        if ((rowIdentifier && rowIdentifier->isEqualToString(&identifier)) || (name && name->isEqualToString(&identifier)))
            return Ref<OVObject>(row);
    }
    return nullptr;
}

Ref<Object> SRWebSession::accesslevelForRow(OVObject& row)
{
    if (logOnKind_ == LogOnKind::websiteUser)
        return Number::numberWithInt(2);
    return nilForNull(row.valueForKey(*webText("accesslevel")));
}

// Finds the menu row for the text in an address, from the most exact match to the loosest. With
// the suffix "Mobile", "CRM_OrderPage" is tried as an identifier, then as the names
// "CRM_OrderPageMobile", "CRM_OrderPage", "CRM_Order" and finally "Order". Only rows of the
// session's menu are compared, however loose the match.
Ref<OVObject> SRWebSession::rowForLookup(const String& identifier)
{
    auto rows = menuRows();
    auto rowWhere = [&](const char* key, const String& value, bool alternative) {
        Ref<OVObject> found;
        for (const auto& element : rows->elements()) {
            auto* row = as<OVObject>(element.get());
            Ref<String> rowValue = rowText(*row, key);
            if (!rowValue || !rowValue->isEqualToString(&value))
                continue;
            // An ordinary search takes the first row that matches. A search for the alternative
            // page accepts only rows of kind 2 and takes the last of them.
            if (!alternative)
                return Ref<OVObject>(row);
            auto kind = nilForNull(row->valueForKey(*webText("kind")));
            if (auto* number = as<Number>(kind.get()); number && number->intValue() == 2)
                found = row;
        }
        return found;
    };
    if (auto row = rowWhere("identifier", identifier, false))
        return row;
    auto suffix = alternativePageSuffix();
    if (suffix)
        if (auto row = rowWhere("name", *String::format("%@%@", &identifier, suffix), true))
            return row;
    if (auto row = rowWhere("name", identifier, false))
        return row;
    if (!identifier.hasSuffix(*webText("Page")))
        return nullptr;
    // Cuts off the four characters of "Page", which the test above has shown to be there.
    auto name = identifier.substringToIndex(identifier.length() - 4);
    if (auto row = rowWhere("name", *name, false))
        return row;
    const size_t underscore = name->characters().find(u'_');
    return underscore == std::u16string::npos ? nullptr : rowWhere("name", *name->substringFromIndex(underscore + 1), false);
}

// The alternative class is tried first, with the suffix set before the ending: "OrderPage" with
// "Mobile" becomes "OrderMobilePage". If that class exists but is not served, the result is nil;
// the ordinary class is sought only when no alternative class exists.
const Class* SRWebSession::servedPageClassFor(const String& identifier) const
{
    auto* application = formContext_->loadedApplication().get();
    const Class* pageClass = nullptr;
    auto suffix = alternativePageSuffix();
    if (suffix && identifier.hasSuffix(*webText("Page"))) {
        auto alternative = String::format("%@%@Page", identifier.substringToIndex(identifier.length() - 4), suffix);
        pageClass = WOPage::controllerClassNamed(*alternative, application);
    }
    if (!pageClass)
        pageClass = WOPage::controllerClassNamed(identifier, application);
    // Only the classes the service names: a visitor makes no page of a class by typing its name.
    return pageClass && SRWebSessionManager::servesPageClass(*pageClass) ? pageClass : nullptr;
}

// Returns a held page or builds one. The session owns the result through its page dictionary. The
// time of last use is set first, so a request that finds no page also counts as use. Without a
// template only held pages can be returned.
WOPage* SRWebSession::pageForIdentifier(const String& identifier, const String* pageTemplate, const String* formAction, double now)
{
    assertMainThread();
    lastTouchedDate_ = now;
    if (WOPage* held = pageForIdentifier(identifier))
        return held;
    // The address may name a class whose page is held under the identifier the class itself gives,
    // so that is looked up before any row is sought.
    if (identifier.hasSuffix(*webText("Page")) && identifier.characters().find(u'_') == std::u16string::npos)
        if (const Class* pageClass = servedPageClassFor(identifier))
            if (auto classIdentifier = pageIdentifierOfClass(*pageClass))
                if (WOPage* held = pageForIdentifier(*classIdentifier))
                    return held;
    // Only the rows of the session's menu: a visitor opens no page that was not given to it.
    auto row = rowForLookup(identifier);
    if (!row) {
        // Without a row the page can only come from a served class. The held pages are asked again
        // by the class's identifier, since the check above skips names with an underscore or
        // without the ending "Page".
        const Class* pageClass = servedPageClassFor(identifier);
        if (!pageClass)
            return nullptr;
        auto classIdentifier = pageIdentifierOfClass(*pageClass);
        if (!classIdentifier)
            return nullptr;
        if (WOPage* held = pageForIdentifier(*classIdentifier))
            return held;
        if (!pageTemplate)
            return nullptr;
        auto page = WOPage::pageOfClass(*pageClass, formContext_.get(), pageTemplate, formAction);
        if (!page)
            return nullptr;
        addPage(page.get(), *classIdentifier);
        page->populateAccesslevelToSession(this);
        return page.get();
    }
    // The row may have been found by its name or by the alternative suffix, while its page is held
    // under the row's identifier. Without this check a second page would be built and would
    // replace the one with the visitor's edits.
    Ref<String> rowIdentifier = rowText(*row, "identifier");
    if (WOPage* held = rowIdentifier ? pageForIdentifier(*rowIdentifier) : nullptr)
        return held;
    if (!pageTemplate) {
        SRLog("Ups, neither template nor templatePath!? This means bad luck!");
        return nullptr;
    }
    Ref<String> name = rowText(*row, "name");
    const Class* pageClass = name ? pageClassOfRow(*row, *name, formContext_->loadedApplication().get()) : nullptr;
    Ref<WOPage> page;
    if (pageClass) {
        page = WOPage::pageOfClass(*pageClass, formContext_.get(), pageTemplate, formAction);
    } else {
        // A row without a page class of its own: the base page shows its form.
        page = make<WOPage>();
        // Must come before the initialisation, which generates the page and looks up its form by
        // this name.
        page->setResourceName(rowIdentifier.get());
        if (!page->initWithEditingContext(formContext_.get(), pageTemplate, formAction))
            page = nullptr;
    }
    if (!page)
        return nullptr;
    // Asked only after the page is built, because the private flag is read from the row while the
    // page is generated. It comes before addPage(), so that a refused page is not held and cannot
    // be found by a later request.
    if (!page->directaccess()) {
        SRLog("The private page %@ is not served to a session", rowIdentifier);
        return nullptr;
    }
    // The row's identifier is the preferred key, as the check for a held row page above looks for
    // it. The requested text serves only for a row without identifier.
    addPage(page.get(), rowIdentifier ? *rowIdentifier : identifier);
    // Follows addPage(), which sets the page's access level.
    page->populateAccesslevelToSession(this);
    return page.get();
}

// Creates a bare page just to ask for its identifier. It gets no context and no template, so
// identifier() has to work without them. A class that cannot be created this way gives nil.
Ref<String> SRWebSession::pageIdentifierOfClass(const Class& pageClass)
{
    auto probe = as<WOPage>(pageClass.hasFactory() ? pageClass.createInstance() : nullptr);
    return probe ? probe->identifier() : nullptr;
}

// Gives the session's page for a class that the calling code names itself, so neither the menu
// rows nor the served classes are asked. As elsewhere, a page already held is returned instead of
// a second one.
WOPage* SRWebSession::pageForClass(const Class& pageClass)
{
    auto identifier = pageIdentifierOfClass(pageClass);
    if (!identifier)
        return nullptr;
    if (WOPage* held = pageForIdentifier(*identifier))
        return held;
    // The form's address is made of the session's ident and the page's identifier, the key under
    // which addPage() enters the page, so a post comes back to it.
    auto action = String::format("%@/%@", sessionIdent_, identifier);
    // The menu is filled in here because the page does not learn of its session until addPage().
    // Without a default template the page consists of its content alone.
    auto pageTemplate = templateAfterReplacingFormMenuPlaceholder(defaultTemplate() ? *defaultTemplate() : *webText("<content/>"));
    auto page = WOPage::pageOfClass(pageClass, formContext_.get(), pageTemplate.get(), action.get());
    if (!page)
        return nullptr;
    addPage(page.get(), *identifier);
    page->populateAccesslevelToSession(this);
    return page.get();
}
