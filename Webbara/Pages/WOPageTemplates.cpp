// A page's templates: reading the template, filling it with the form's HTML, menus, page-number
// fields, the white list, the button link and the language.

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXSourceRows.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Null.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOPageExtension.h"

namespace {

// Gives nil for a file that cannot be read, which the callers treat as no template or no
// description.
Ref<String> textOfFile(const String& path) { return stringWithContentsOfFile(path, false); }

// The template text of a page (the template path a folder of templates or a template file).
Ref<String> templateTextAtPath(const String& path, const String* templateFile, const String* resourceName)
{
    auto& files = FileManager::defaultManager();
    bool isDirectory = false;
    const bool exists = files.fileExistsAtPath(path, &isDirectory);
    // A named template file goes before everything else. It is sought in the given folder, or
    // beside the given file: "/t/template.html" with "list.html" reads "/t/list.html".
    if (templateFile) {
        auto folder = isDirectory ? Ref<String>(const_cast<String*>(&path)) : path.stringByDeletingLastPathComponent();
        return textOfFile(*folder->stringByAppendingPathComponent(*templateFile));
    }
    // An HTML resource is a whole page by itself. The template is then only the content
    // placeholder, which generateInhabitedTemplate() later replaces by the file's text.
    if (resourceName && resourceName->hasSuffix(*webText(".html")))
        return webText("<content/>");
    if (!exists)
        return nullptr;
    Ref<String> text;
    if (isDirectory) {
        // The dynamic template has precedence. The second name is tried only when the first is not
        // readable or gives no text.
        for (const char* name : {"template_dynamic.html", "template.html"}) {
            auto candidate = path.stringByAppendingPathComponent(*webText(name));
            if (files.isReadableFileAtPath(*candidate) && (text = textOfFile(*candidate)))
                break;
        }
    } else {
        text = textOfFile(path);
    }
    return text;
}


// Gives nil for missing text, for text that does not parse and for a property list that is no
// dictionary. The caller then builds the page with empty content instead of failing.
Ref<Dictionary> propertyListOfText(const String* text)
{
    if (!text)
        return nullptr;
    try {
        return as<Dictionary>(PropertyList::propertyListFromString(*text));
    } catch (const Exception& exception) {
        SRLog("The form description is no property list: %@", &exception.reason());
        return nullptr;
    }
}

} // namespace

Ref<String> templateTextAtPath(const String& path) { return templateTextAtPath(path, nullptr, nullptr); }

// The placeholders are matched character by character. The two menu placeholders are spelled again
// as constants in SRWebSession.cpp, and a change to one place needs the same change in the other
// and in the template files.
Ref<String> templateWithoutMenus(const String& pageTemplate)
{
    std::u16string text = pageTemplate.characters();
    for (const char* placeholder : {"<bodyTags>", "<input type=\"hidden\" name=\"formMenuPlaceHolder\"/>", "<input type=\"hidden\" name=\"buttonMenuPlaceHolder\"/>"})
        replaceAllOccurrences(text, webText(placeholder)->characters(), u"");
    return String::withCharacters(std::move(text));
}

// Sets up the page and builds its first HTML. The template argument is the text itself, or a path
// when templateIsPath is set. Context, template, form action and language must all be in place
// before the last line, since generating the page reads them.
bool WOPage::initWithEditingContext(OVEditingContext* editingContext, const String* pageTemplate, const String* formAction, bool templateIsPath)
{
    assertMainThread();
    Ref<String> text = pageTemplate ? Ref<String>(const_cast<String*>(pageTemplate)) : nullptr;
    if (templateIsPath && pageTemplate) {
        auto resource = resourceName();
        text = templateTextAtPath(*pageTemplate, templateFile().get(), resource.get());
    }
    registerPage(this);
    editingContext_ = editingContext;
    // Never left nil, because emptyTemplate() and reallyEmptyTemplate() use it without asking. A
    // path that yields no text thus gives an empty page.
    emptyTemplate_ = text ? text : String::string();
    formAction_ = formAction ? String::withCharacters(formAction->characters()) : nullptr;
    languageSelection_ = userLanguage();
    // Language 0 is the one without translation, so it gets no dictionary.
    if (editingContext_ && languageSelection_ != 0)
        languageDic_ = TXTranslation::translationDicForLanguage(*languageKeyForLanguage(languageSelection_), *editingContext_);
    return generateInhabitedTemplate();
}

// The menu is put in anew at each call, so it follows the session's current rows. A page with a
// menu but no session yet keeps the menu placeholders in its text.
Ref<String> WOPage::emptyTemplate() const
{
    if (!shouldHaveMenu())
        return templateWithoutMenus(*emptyTemplate_);
    WOPageSession* session = pageSession();
    return session ? session->templateAfterReplacingFormMenuPlaceholder(*emptyTemplate_) : emptyTemplate_;
}

Ref<String> WOPage::reallyEmptyTemplate() const { return templateWithoutMenus(*emptyTemplate_); }

// Builds the page's HTML from the template and the resource, which is an HTML file, a form
// description in a "smib" file, or the identifier of a TXPage row. A description becomes a form,
// its markup becomes HTML, and that replaces the content placeholder. Every path returns true,
// also when nothing was found to show.
bool WOPage::generateInhabitedTemplate()
{
    assertMainThread();
    auto pageTemplate = emptyTemplate();
    auto resource = resourceName();
    Ref<Dictionary> description;
    Ref<String> modulePrefix;
    if (resource) {
        auto extension = resource->pathExtension();
        auto resourcePath = pathForResource(*resource->stringByDeletingPathExtension(), extension.get());
        if (extension->isEqualToASCII("html")) {
            // Without the file, the inhabited template stays as it was: nil on the first run, the
            // earlier HTML on a later one.
            if (!resourcePath)
                return true;
            auto contents = stringWithContentsOfFile(*resourcePath, true);
            std::u16string filled = pageTemplate->characters();
            replaceAllOccurrences(filled, u"<content/>", contents ? contents->characters() : u"");
            inhabitedTemplate_ = String::withCharacters(std::move(filled));
            fillHiddenSendingPageNumberFields();
            return true;
        }
        if (extension->isEqualToASCII("smib")) {
            description = resourcePath ? propertyListOfText(textOfFile(*resourcePath).get()) : nullptr;
        } else if (editingContext_) {
            // Any other resource name is taken as a row's identifier, which needs an editing
            // context. Without a row the page gets empty content.
            auto row = editingContext_->objectForEntityName(*webText("TXPage"), *webText("identifier"), resource.get());
            if (row) {
                description = propertyListOfText(as<String>(nilForNull(row->valueForKey(*webText("propertyList"))).get()));
                modulePrefix = as<String>(nilForNull(row->valueForKeyPath(*webText("backTo_TXModule_pages.name"))).get());
                pageBased_ = true;
                // The entity is asked first, as not every database need have the attribute. The
                // value is read through its description, so a number and a text such as "1" both
                // count as set.
                auto privateFlag = nilForNull(row->entity() && row->entity()->findAttributeNamed(*webText("private")) ? row->valueForKey(*webText("private")) : nullptr);
                private_ = privateFlag && descriptionOf(privateFlag.get())->intValue() != 0;
            }
        }
    }
    std::u16string filled = pageTemplate->characters();
    if (description) {
        auto form = make<UIForm>();
        form->initWithPropertyList(*description);
        if (modulePrefix)
            form->setModulePrefix(modulePrefix.get());
        // Each run makes a new carrier. The white list idents are taken from the old one
        // beforehand, or regenerating the page would lose them.
        auto whiteList = markupCarrier_ ? markupCarrier_->editWhiteListIdents() : nullptr;
        markupCarrier_ = SRMarkupCarrier::carrierWithEditingContext(editingContext_.get(), this);
        markupCarrier_->setEditWhiteListIdents(whiteList.get());
        // The default form action is shared by all forms, not a value of this page. It is set only
        // while this page's markup is converted, and the guard clears it even when the conversion
        // throws, so that no later page picks it up.
        setDefaultFormAction(formAction_.get());
        ScopeGuard clearAction([] { setDefaultFormAction(nullptr); });
        auto markup = form->markup();
        auto html = markup ? htmlFromMarkupWithMarkupCarrier(*markup, *markupCarrier_, this) : String::string();
        replaceAllOccurrences(filled, u"<content/>", html->characters());
        replaceAllOccurrences(filled, u"<styles/>", form->htmlStyles() ? form->htmlStyles()->characters() : u"");
        inhabitedTemplate_ = String::withCharacters(std::move(filled));
        fillHiddenSendingPageNumberFields();
        // The fetch comes last, when the page's HTML is already stored and its page number filled
        // in.
        markupCarrier_->sendFetchToDisplayGroups();
        return true;
    }
    // Without a description the placeholders are taken out, so that they do not reach the browser.
    replaceAllOccurrences(filled, u"<content/>", u"");
    replaceAllOccurrences(filled, u"<styles/>", u"");
    inhabitedTemplate_ = String::withCharacters(std::move(filled));
    fillHiddenSendingPageNumberFields();
    return true;
}

// Writes the current page number into each place that asks for it and the body tags into the first
// one. The placeholders are gone afterwards, so a number changed later shows only in newly
// generated HTML, and a second call, as from SRWebSession::addPage(), changes nothing already
// filled.
void WOPage::fillHiddenSendingPageNumberFields()
{
    if (!inhabitedTemplate_) {
        SRLog("Warning: No _inhabitedTemplate ...");
        return;
    }
    std::u16string text = inhabitedTemplate_->characters();
    replaceAllOccurrences(text, u"<SENDINGPAGENUMBER>", String::format("%d", pageNumber_)->characters());
    replaceFirstOccurrence(text, u"<bodyTags>", bodyTags_ ? bodyTags_->characters() : u"");
    inhabitedTemplate_ = String::withCharacters(std::move(text));
}

// Reads the form names back out of the finished HTML, in the order they appear and with repeats.
// It relies on the name and value attributes standing directly next to each other with one space.
Ref<Array> WOPage::formNames() const
{
    auto names = MutableArray::array();
    if (!inhabitedTemplate_)
        return names;
    const std::u16string& text = inhabitedTemplate_->characters();
    static const std::u16string field = u"\"sendingFormName\" value=\"";
    for (size_t found = text.find(field); found != std::u16string::npos; found = text.find(field, found + field.size())) {
        size_t start = found + field.size();
        size_t end = text.find(u'"', start);
        // A value without closing quote ends the search. An empty value is passed over below, as
        // it could not lead a post back to its page.
        if (end == std::u16string::npos)
            break;
        if (end > start)
            names->addObject(String::withCharacters(text.substr(start, end - start)).get());
    }
    return names;
}

void WOPage::setBodyTags(const String* tags) { bodyTags_ = tags ? String::withCharacters(tags->characters()) : nullptr; }

// The link is copied. Before the first generation it is only kept; afterwards the page is built
// again.
void WOPage::setButtonLink(const String* link)
{
    buttonLink_ = link ? String::withCharacters(link->characters()) : nullptr;
    if (inhabitedTemplate_)
        generateInhabitedTemplate();
}

// The info center's dictionary is shared by all pages, so it is exchanged only for the time of
// this generation. The old one is held in a reference and put back by the guard, also after an
// exception.
void WOPage::regenerateInLanguage()
{
    auto& center = SRInfoCenter::infoCenter();
    Ref<Dictionary> saved = center.languageDic();
    center.setLanguageDic(languageSelection_ == 0 ? nullptr : languageDic_.get());
    ScopeGuard restore([&] { center.setLanguageDic(saved.get()); });
    generateInhabitedTemplate();
}

// Returns whether the page was generated again. That happens only when a list appears or goes
// away: from none to a list is a change, while one list in place of another only updates the
// carrier. The old state must therefore be read before the new list is set.
bool WOPage::setEditWhiteListOutlets(const Array* outlets)
{
    const bool hadList = markupCarrier_ && markupCarrier_->hasEditWhiteListOutlets();
    if (!markupCarrier_)
        markupCarrier_ = SRMarkupCarrier::carrierWithEditingContext(editingContext_.get(), this);
    markupCarrier_->setEditWhiteListOutlets(outlets);
    if (hadList == (outlets != nullptr))
        return false;
    regenerateInLanguage();
    return true;
}

// Takes 0 to 10 and ignores other numbers. The selection is kept even without an editing context,
// but then there is no dictionary and the page stays untranslated.
void WOPage::goToLanguage(int language)
{
    if (language < 0 || language > 10)
        return;
    languageSelection_ = language;
    languageDic_ = editingContext_ && language != 0 ? TXTranslation::translationDicForLanguage(*languageKeyForLanguage(language), *editingContext_) : nullptr;
    regenerateInLanguage();
}

// Fills a copy of the template with the message and leaves the inhabited template alone, so the
// page's form can still be shown afterwards.
Ref<String> WOPage::messagePage(const String& message) const
{
    std::u16string text = emptyTemplate()->characters();
    replaceAllOccurrences(text, u"<content/>", htmlRepresentation(message)->characters());
    replaceAllOccurrences(text, u"<styles/>", u"");
    replaceAllOccurrences(text, u"<SENDINGPAGENUMBER>", String::format("%d", pageNumber_)->characters());
    replaceFirstOccurrence(text, u"<bodyTags>", bodyTags_ ? bodyTags_->characters() : u"");
    return String::withCharacters(std::move(text));
}
