// One request to a page: the phases of a post, the save, and the composed page.

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/Connectors/SRMarkupConnectors.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOPageExtension.h"
#include "Webbara/Pages/WOWebSettings.h"

namespace {

Ref<Dictionary> htmlResponse(const String& page) { return htmlContentDic(page); }

// A file name of the main bundle's resources, written plainly (no folder, no "..").
bool isBundleResourceName(std::u16string_view name)
{
    // The name comes out of the page text, so its form is checked before it is used for a lookup.
    // Refusing a leading dot covers ".." as well as names such as ".png".
    if (name.empty() || name.find(u'/') != std::u16string_view::npos || name.find(u'\\') != std::u16string_view::npos || name.starts_with(u"."))
        return false;
    size_t dot = name.rfind(u'.');
    // Both a base name and an extension are required: "logo.png" passes, "logo" and "logo." do
    // not. The last dot counts, so "a.b.png" has the extension "png".
    if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == name.size())
        return false;
    auto text = String::withCharacters(std::u16string(name));
    return pathForResource(*text->stringByDeletingPathExtension(), text->pathExtension().get()) != nullptr;
}

// The control placeholders nothing filled, in one pass: a bundle file's name becomes its address,
// anything else goes.
void replaceRemainingControlPlaceholders(std::u16string& page)
{
    std::u16string result;
    result.reserve(page.size());
    size_t from = 0;
    for (size_t found = page.find(u"#id_"); found != std::u16string::npos; found = page.find(u"#id_", from)) {
        size_t close = page.find(u'#', found + 4);
        // An opening "#id_" without a closing "#" ends the search; the text from there on is
        // copied unchanged after the loop.
        if (close == std::u16string::npos)
            break;
        result.append(page, from, found - from);
        // A view into page, valid because page is not touched before the swap at the end. In
        // "a#id_logo.png#b" found is 1 and close is 13, so the name has 13 - 1 - 4 = 8 characters,
        // "logo.png".
        std::u16string_view name(page.data() + found + 4, close - found - 4);
        if (isBundleResourceName(name))
            result.append(u"<CGIPREFIX>/").append(name);
        from = close + 1;
    }
    result.append(page, from, std::u16string::npos);
    page.swap(result);
}

} // namespace

bool WOPage::isPostOfThisPage(const Dictionary* sessionInfo) const
{
    if (!sessionInfo)
        return false;
    auto* method = as<String>(sessionInfo->objectForKey("method"));
    // The sending page is compared by identity, so a post from another page of the same class does
    // not count. The method is matched in any case.
    return method && method->uppercaseString()->isEqualToASCII("POST") && sessionInfo->objectForKey("sendingPage") == this;
}

Ref<Dictionary> WOPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo)
{
    // A page that has not yet been composed once takes no values, even from a post: its first
    // request only shows it.
    return processSessionInfo(sessionInfo, userInfo, wasProcessedAtLeastOnce_);
}

Ref<Dictionary> WOPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions)
{
    assertMainThread();
    // From here on sessionInfo_ is not nil, an empty dictionary standing in for a missing request,
    // so the steps below can dereference it.
    sessionInfo_ = sessionInfo ? Ref<Dictionary>(const_cast<Dictionary*>(sessionInfo)) : Dictionary::dictionary();
    Ref<String> pageText;
    // Only a post of this page's own form changes anything; any other request shows the page.
    if (populateValuesAndPerformActions && isPostOfThisPage(sessionInfo_.get())) {
        Ref<Dictionary> actionResponse;
        // The parameter of the same name hides the method, hence the explicit "this".
        auto error = this->populateValuesAndPerformActions(*sessionInfo_, userInfo, &actionResponse);
        // Saving comes after the actions, so it includes what they changed, and before their
        // response is returned, so a failed save wins over a download or another page. An error
        // from the phases skips the save.
        if (!error && editingContext_ && editingContext_->hasChanges()) {
            try {
                editingContext_->saveChanges();
            } catch (const Exception& exception) {
                // The edits stay in the context for the next try; the visitor reads that they
                // were not saved, the log why.
                SRLog("localException: %@", &exception.reason());
                error = webbaraText("The changes could not be saved.");
            }
        }
        if (error) {
            pageText = messagePage(*error);
        } else if (actionResponse) {
            // An action's response is returned as it is: no template is composed and no
            // placeholder is replaced in it.
            forgetSendingPage();
            return actionResponse;
        }
    }
    if (!pageText) {
        // Works on a copy, so the template keeps its placeholders for the next request. The fills
        // run in a fixed order: template values, display groups, the subclass hook, then
        // registered values. A placeholder filled by an earlier step is gone for the later ones.
        std::u16string page = inhabitedTemplate_ ? inhabitedTemplate_->characters() : emptyTemplate()->characters();
        prepareTemplate(page);
        insertingValuesFromDisplayGroupsIntoString(page, sessionInfo_.get());
        insertingValuesForCustomPlaceHolderIntoString(page, sessionInfo_.get());
        // The conditional yields a vector of its own, so the loop runs over a copy of the entries
        // and also copes with a page that has no registered values.
        for (const auto& [outlet, value] : keyValueDic_ ? keyValueDic_->entries() : std::vector<Dictionary::Entry> {}) {
            auto ident = identForOutlet(*as<String>(outlet.get()));
            if (!ident || !markupCarrier_)
                continue;
            if (markupCarrier_->popUpForIdent(ident.get())) {
                // Each option of a pop-up has its own placeholder made of ident and value; for the
                // value "red" just the one ending in "_red#" becomes the selected mark.
                replaceFirstOccurrence(page, String::format("#%@_%@#", ident, value)->characters(), u" selected=\"selected\"");
            } else if (auto placeholder = String::format("#%@#", ident); markupCarrier_->switchForIdent(ident.get()) && page.find(placeholder->characters()) != std::u16string::npos) {
                auto* number = as<Number>(value.get());
                auto* text = as<String>(value.get());
                // On means a number above zero, a text whose number is above zero, or "on" in any
                // case. Thus 1, "2" and "On" check the box, while 0, -1 and a value of another
                // type leave it unchecked.
                const bool on = (number && number->longLongValue() > 0) || (text && (text->intValue() > 0 || text->uppercaseString()->isEqualToASCII("ON")));
                replaceFirstOccurrence(page, placeholder->characters(), on ? u" checked=\"yes\"" : u"");
            } else if (!replaceFirstOccurrence(page, placeholder->characters(), markupCarrier_->htmlRepresentationForValue(value.get(), ident.get())->characters())) {
                SRLog("%@ not found in inhabitedTemplate", placeholder);
            }
        }
        // Must follow all fills, since it drops every closed "#id_…#" still in the page that names
        // no bundle file.
        replaceRemainingControlPlaceholders(page);
        pageText = String::withCharacters(std::move(page));
    }
    // Runs last because earlier steps insert "<CGIPREFIX>" themselves, for picture names and the
    // cart link. A message page passes through here too.
    pageText = stringAfterReplacingPlaceholdersWithSessionInfo(*pageText, sessionInfo_.get(), pageSession());
    wasProcessedAtLeastOnce_ = true;
    forgetSendingPage();
    return htmlResponse(*pageText);
}

void WOPage::forgetSendingPage()
{
    if (sessionInfo_ && sessionInfo_->objectForKey("sendingPage") == this) {
        // The dictionary may be the caller's own object, so the entry is removed from a copy. Both
        // return paths call this after their last use of the request.
        auto kept = MutableDictionary::withDictionary(*sessionInfo_);
        kept->removeObjectForKey(*webText("sendingPage"));
        sessionInfo_ = kept;
    }
}

Ref<String> WOPage::populateValuesAndPerformActions(const Dictionary& sessionInfo, Object*, Ref<Dictionary>* responseDic)
{
    // A page without carrier has nothing to fill in; nil here means success, so the caller goes on
    // to save and compose.
    if (!markupCarrier_)
        return nullptr;
    // Connectors made while a phase runs (none are) would not join it: the list is copied.
    auto connectors = markupCarrier_->connectors();
    try {
        // Each phase runs over all connectors before the next begins, so an action sees the values
        // and selections of the whole form, not just those of its own connector. The first error
        // text ends everything: a value refused here means no selection is made and no action
        // runs.
        for (const auto& connector : connectors)
            if (auto error = connector->populateValuesForSessionInfo(sessionInfo, *markupCarrier_))
                return error;
        for (const auto& connector : connectors)
            if (auto error = connector->doSelectionsWithSessionInfo(sessionInfo, *markupCarrier_))
                return error;
        for (const auto& connector : connectors)
            if (auto error = connector->performActionsForSessionInfo(sessionInfo, *markupCarrier_, responseDic))
                return error;
    } catch (const Exception& exception) {
        SRLog("populateValuesAndPerformActions: %@", &exception.reason());
        return generalFailureText();
    }
    return nullptr;
}

void WOPage::insertingValuesFromDisplayGroupsIntoString(std::u16string& page, const Dictionary* sessionInfo)
{
    if (!markupCarrier_)
        return;
    // The connectors edit the same text one after another, so a later one also sees what an
    // earlier one inserted.
    for (const auto& connector : markupCarrier_->connectors())
        connector->insertValuesFromDisplayGroupIntoString(page, *markupCarrier_, this, sessionInfo);
}

void WOPage::prepareTemplate(std::u16string& page) const
{
    auto merchant = as<String>(UserDefaults::standardUserDefaults().objectForKey(*webText("paypal_merchantID")));
    // Without a merchant ID in the defaults the placeholder stays in the page.
    if (merchant && merchant->length() > 0)
        replaceAllOccurrences(page, u"<PAYPALMERCHANTID>", merchant->characters());
    auto ident = sessionIdent();
    // Done before the cart link goes in, which is why that link carries the ident directly.
    // Placeholders that later steps insert are left to the final pass over the page.
    replaceAllOccurrences(page, u"<SESSIONIDENT>/", ident ? String::format("%@/", ident)->characters() : u"");
    WOPageSession* session = pageSession();
    if (session && session->hasShoppingCart())
        replaceAllOccurrences(page, u"<SHOPPINGCART>",
            String::format("<a href=\"<CGIPREFIX>/%@/CRM_ShoppingCartPage\">%@</a></li>", ident, htmlRepresentation(*webbaraText("ShoppingCart")))->characters());
    else
        replaceAllOccurrences(page, u"<SHOPPINGCART>", u"<a href=\"<CGIPREFIX>/RegisterLoginCustomerPage\">Login</a></li>");
}
