/*
 * Creates web pages by class, makes them findable by number and holds what their forms show. A
 * registered page gets a random number and an entry in a table of live pages, which its destructor
 * takes out again; a posted number leads back to the page through that table. Values and content
 * wait in the page under outlet names or keys, while content goes to the session where there is
 * one. The table, the default form action and the action result are shared by all pages, and the
 * functions that change a page's registration or these settings belong on the main thread.
 */
#include "Webbara/Pages/WOPage.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOWebSettings.h"

#include <sys/random.h>

#include <unordered_map>

// Actions take no argument, so each language gets a small function that passes its index. The
// index decides which language goToLanguage picks: a new language needs its own number, and
// existing ones must not shift.
DEFINE_CLASS(WOPage, Object,
    c.method("back", &WOPage::back);
    c.method("goEnglish", +[](WOPage& page) { page.goToLanguage(0); });
    c.method("goGerman", +[](WOPage& page) { page.goToLanguage(1); });
    c.method("goPolish", +[](WOPage& page) { page.goToLanguage(2); });
    c.method("goRussian", +[](WOPage& page) { page.goToLanguage(3); });
    c.method("goCzech", +[](WOPage& page) { page.goToLanguage(4); });
    c.method("goRoum", +[](WOPage& page) { page.goToLanguage(5); });
    c.method("goUngar", +[](WOPage& page) { page.goToLanguage(6); });
    c.method("goPortog", +[](WOPage& page) { page.goToLanguage(7); });
    c.method("goSerb", +[](WOPage& page) { page.goToLanguage(8); });
    c.method("goFrench", +[](WOPage& page) { page.goToLanguage(9); });
    c.method("goSpanish", +[](WOPage& page) { page.goToLanguage(10); }););

namespace {

// The live pages by number. Pages live on the web thread only.
std::unordered_map<int32_t, WOPage*>& livePages()
{
    // The table holds plain pointers and keeps no page alive; the destructor of WOPage removes the
    // entry.
    static std::unordered_map<int32_t, WOPage*> pages;
    return pages;
}

// Settings common to all pages rather than to one; the setters assert the main thread.
struct PageClassState {
    Ref<String> defaultFormAction;
    Ref<Dictionary> actionResult;
};

PageClassState& pageClassState()
{
    static PageClassState state;
    return state;
}

// A page number nobody can guess from another: from the system's secure random source, positive,
// unique among the live pages.
int32_t newPageNumber()
{
    for (;;) {
        uint32_t random = 0;
        // With flags 0 the call waits until the system's random source is ready. An interrupted or
        // short read is simply repeated.
        if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            continue;
        // Clearing the top bit keeps the number positive: 0x80000005 becomes 5.
        auto number = static_cast<int32_t>(random & 0x7fffffff);
        // Zero is reserved, as it marks a page that is not registered.
        if (number != 0 && !livePages().contains(number))
            return number;
    }
}

const Class* pageSubclassNamed(const String& name)
{
    const Class* found = Class::named(name.utf8());
    // The name of a class that is no page counts as not found, so a lookup by name cannot return
    // an unrelated class.
    return found && found->isSubclassOf(WOPage::staticClass()) ? found : nullptr;
}

} // namespace

WOPage::WOPage() = default;
// Without this the table would keep a pointer to a destroyed page, and pageForPageNumber would
// return it.
WOPage::~WOPage() { deregisterPage(this); }

void WOPage::registerPage(WOPage* page)
{
    assertMainThread();
    // A page that already has a number keeps it, so registering twice does no harm to links that
    // carry the number.
    if (!page || page->pageNumber_ != 0)
        return;
    page->pageNumber_ = newPageNumber();
    livePages()[page->pageNumber_] = page;
}

void WOPage::deregisterPage(WOPage* page)
{
    // The number goes back to 0 only when an entry was really removed; after that the page can be
    // registered again under a new one.
    if (page && page->pageNumber_ != 0 && livePages().erase(page->pageNumber_))
        page->pageNumber_ = 0;
}

Ref<WOPage> WOPage::pageOfClass(const Class& pageClass, OVEditingContext* editingContext, const String* pageTemplate, const String* formAction)
{
    // Checked before anything is created: the class must be a page class and able to make
    // instances.
    if (!pageClass.isSubclassOf(staticClass()) || !pageClass.hasFactory())
        return nullptr;
    auto page = as<WOPage>(pageClass.createInstance());
    // A page whose initialisation fails is released here and the caller gets null.
    if (!page || !page->initWithEditingContext(editingContext, pageTemplate, formAction))
        return nullptr;
    return page;
}

Ref<String> WOPage::identifier() const { return webText(objectClass().name()); }

// Makes a new string from the characters, so the page does not hold on to the caller's object.
void WOPage::setResourceName(const String* name) { resourceName_ = name ? String::withCharacters(name->characters()) : nullptr; }

void WOPage::pageWasAddedToSession(Object* session, const String*)
{
    assertMainThread();
    // Stored before the template is generated again, so that generation already finds the session.
    session_ = session;
    static const auto menuPlaceholder = webText("<input type=\"hidden\" name=\"formMenuPlaceHolder\"/>");
    // Only a template that still contains the placeholder is generated again. The search is for
    // the exact text, so a different attribute order or spacing in a template would not be found.
    if (inhabitedTemplate_ && inhabitedTemplate_->rangeOfString(*menuPlaceholder).location != NotFound)
        generateInhabitedTemplate();
}

void WOPage::registerValueForKey(Object* value, const String* outlet)
{
    if (!outlet)
        return;
    if (!keyValueDic_)
        keyValueDic_ = MutableDictionary::dictionary();
    // Null removes the entry instead of storing it, which is how a value is taken back.
    if (value)
        keyValueDic_->setObjectForKey(value, *outlet);
    else
        keyValueDic_->removeObjectForKey(*outlet);
}

Object* WOPage::registeredValueForKey(const String& outlet) const { return keyValueDic_ ? keyValueDic_->objectForKey(outlet) : nullptr; }

void WOPage::clearKeyValueDic() { keyValueDic_ = nullptr; }

void WOPage::registerValuesForOutlets(const Array& outlets, const Dictionary& sessionInfo)
{
    // An outlet the post does not mention loses its earlier value, because the lookup gives null
    // and registering null removes. Elements that are not strings, or have no identifier in the
    // markup, are skipped.
    for (const auto& element : outlets.elements())
        if (auto* outlet = as<String>(element.get()))
            if (auto ident = identForOutlet(*outlet))
                registerValueForKey(sessionInfo.objectForKey(*ident), outlet);
}

void WOPage::registerContentDic(Dictionary* content, const String* key)
{
    if (!content || !key)
        return;
    if (!contentDicRegister_)
        contentDicRegister_ = MutableDictionary::dictionary();
    // Content registered again under the same key replaces the earlier one.
    contentDicRegister_->setObjectForKey(content, *key);
}

Dictionary* WOPage::contentDicForKey(const String& key) const
{
    return contentDicRegister_ ? as<Dictionary>(contentDicRegister_->objectForKey(key)) : nullptr;
}

Ref<String> WOPage::registerContentDicInSession(Dictionary* content, const String& key)
{
    // The returned identifier tells the caller that the session holds the content. Null means the
    // page keeps it and contentDicForKey finds it there.
    if (WOPageSession* session = pageSession()) {
        session->registerContentDic(content, key);
        return session->sessionIdent();
    }
    registerContentDic(content, &key);
    return nullptr;
}

Ref<String> WOPage::identForOutlet(const String& outlet) const { return markupCarrier_ ? markupCarrier_->identForOutlet(outlet) : nullptr; }

Ref<String> WOPage::idForOutlet(const String& outlet) const
{
    auto ident = identForOutlet(outlet);
    // Drops the first three characters of the identifier: "abc12" gives "12". Anything shorter
    // than three gives null.
    return ident && ident->length() >= 3 ? ident->substringFromIndex(3) : nullptr;
}

void WOPage::setAccesslevel(Object* level) { accesslevel_ = level; }

void WOPage::populateAccesslevelToSession(Object* session)
{
    // The cast gives null for a null session and for objects that are no page session; nothing is
    // set then.
    auto* pageSession = dynamic_cast<WOPageSession*>(session);
    OVEditingContext* context = pageSession ? pageSession->formContext() : nullptr;
    // The level may be any object: the integer is read from its description, so a number and a
    // text work alike.
    if (accesslevel_ && context)
        context->setAccesslevel(descriptionOf(accesslevel_.get())->intValue());
}

WOPage* WOPage::pageForPageNumber(const Object* number)
{
    assertMainThread();
    if (!number)
        return nullptr;
    auto* asNumber = dynamic_cast<const Number*>(number);
    const long long value = asNumber ? asNumber->longLongValue() : descriptionOf(number)->longLongValue();
    auto found = livePages().find(static_cast<int32_t>(value));
    // The comparison with the full value catches what the cast cut off: 4294967301 is cut to 5 and
    // may find page 5, but 5 differs from the value asked for, so it is refused.
    if (found == livePages().end() || found->first != value) {
        SRLog("No hit. We have %d live pages", static_cast<int>(livePages().size()));
        return nullptr;
    }
    return found->second;
}

Ref<String> WOPage::pageIdent() const
{
    // Page 7 of a session "S" is "S/Page7"; without a session it is "Page7".
    if (auto ident = sessionIdent())
        return String::format("%@/Page%d", ident, pageNumber_);
    return String::format("Page%d", pageNumber_);
}

const Class* WOPage::controllerClassNamed(const String& name, Object* application)
{
    // Without an application there are no modules, and only names without a module prefix can be
    // found.
    auto modules = application ? as<Array>(nilForNull(application->valueForKey(*webText("allModules")))) : nullptr;
    return controllerClassNamedInModules(name, modules.get());
}

const Class* WOPage::controllerClassNamedInModules(const String& name, const Array* modules)
{
    // The longer name comes first, modules included: "Map" tries "MapPage" everywhere before "Map"
    // itself. The recursion ends after one step, because the new name has the suffix.
    if (!name.hasSuffix(*webText("Page")))
        if (const Class* found = controllerClassNamedInModules(*String::format("%@Page", &name), modules))
            return found;
    if (const Class* found = pageSubclassNamed(name))
        return found;
    Ref<String> lookedUp(const_cast<String*>(&name));
    // Handles names in lower case: "mappage" has the stem "map" and becomes "MapPage". The length
    // check keeps a bare "page" out, which would leave an empty stem with no first letter to
    // raise.
    if (name.hasSuffix(*webText("page")) && name.length() > 4) {
        auto stem = name.substringToIndex(name.length() - 4);
        lookedUp = String::format("%@%@Page", stem->substringToIndex(1)->uppercaseString(), stem->substringFromIndex(1));
        if (const Class* found = pageSubclassNamed(*lookedUp))
            return found;
    }
    for (const auto& module : modules ? modules->elements() : Array::Elements {})
        if (auto moduleName = as<String>(nilForNull(module->valueForKey(*webText("name")))))
            if (const Class* found = pageSubclassNamed(*String::format("%@_%@", moduleName, lookedUp)))
                return found;
    return nullptr;
}

void WOPage::setDefaultFormAction(const String* action)
{
    assertMainThread();
    // A string of its own, independent of the caller's object; null clears the default.
    pageClassState().defaultFormAction = action ? String::withCharacters(action->characters()) : nullptr;
}

Ref<String> WOPage::defaultFormAction() { return pageClassState().defaultFormAction; }

void WOPage::setActionResultDic(Dictionary* response)
{
    assertMainThread();
    // Keeps the given dictionary itself and not a copy, until the next call replaces it.
    pageClassState().actionResult = response;
}

Ref<Dictionary> WOPage::actionResultDic() { return pageClassState().actionResult; }

// Only notes the wish; the return takes place where the flag is read, as in
// WOMapPage::processSessionInfo after the actions have run.
void WOPage::back() { returnToOwningPage_ = true; }

// The session is stored as a plain Object, so this is null both without a session and for an
// object that is no WOPageSession. Callers have to handle that.
WOPageSession* WOPage::pageSession() const { return dynamic_cast<WOPageSession*>(session_.get()); }

Ref<String> WOPage::sessionIdent() const
{
    WOPageSession* session = pageSession();
    return session ? session->sessionIdent() : nullptr;
}

int WOPage::sessionUserAgent() const
{
    WOPageSession* session = pageSession();
    // 0 stands for no session.
    return session ? session->userAgent() : 0;
}

Ref<String> WOPage::webbaraText(const char* key)
{
    auto text = webText(key);
    auto translated = SRInfoCenter::infoCenter().translationForKey(text.get());
    // A translation equal to the key counts as none, and the search goes on in the bundle's own
    // strings. If those have nothing either, the key itself is shown, so keys should be readable
    // text.
    if (translated && !translated->isEqualToString(text.get()))
        return translated;
    Ref<Bundle> bundle = projectResourcesBundle(*webText("Webbara"));
    auto local = bundle ? localizedStringForKey(*bundle, *text, text.get()) : nullptr;
    return local ? local : text;
}

Ref<String> WOPage::generalFailureText() { return webbaraText("The request could not be carried out."); }
