/*
 * Answers the post of a log-on form by opening the visitor's session, or by showing the form
 * again. A post of the page's own form passes the throttle first, then logOnKindForCredentials,
 * then the session manager; a miss in either of the last two counts as a failure, while a success
 * goes on to welcomeResponse. Other requests take the inherited path. WelcomePage decides by the
 * sender whether posted values are taken and which page owns it.
 */
#include "Webbara/Sessions/UserLoginPage.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/Pages/WOPageExtension.h"
#include "Webbara/Sessions/SRWebSession.h"
#include "Webbara/Sessions/SRWebSessionManager.h"
#include "Webbara/Sessions/WebbaraSecrets.h"

DEFINE_CLASS(UserLoginPage, WOPage, );
DEFINE_CLASS(WelcomePage, WOPage, );

namespace {

// Anything but a string under the ident, like a missing request or ident, reads as empty text, so
// the caller needs no null checks.
std::string postedText(const Dictionary* sessionInfo, const String* ident)
{
    auto* value = sessionInfo && ident ? as<String>(sessionInfo->objectForKey(*ident)) : nullptr;
    return value ? value->utf8() : std::string();
}

} // namespace

Ref<String> UserLoginPage::resourceName() const
{
    // The form is a resource of the web front end's own bundle.
    projectResourcesBundle(*webText("Webbara"));
    return webText("UserLogin.smib");
}

// The page keeps a string of its own made from the characters; null clears the name.
void UserLoginPage::setWebsiteUserEntityName(const String* name) { websiteUserEntityName_ = name ? String::withCharacters(name->characters()) : nullptr; }

// Website users are tried before database users, and a website row with a wrong password does not
// end the search. An empty name is turned away before any lookup.
std::optional<int> UserLoginPage::logOnKindForCredentials(const String& username, const String& password)
{
    OVEditingContext* context = editingContext();
    if (!context || username.length() == 0)
        return std::nullopt;
    if (auto entity = SRWebSessionManager::userEntityName()) {
        // Rows by name only; the password is compared with each row's digest here.
        auto rows = context->objectsForEntityName(*entity, webText("username").get(), const_cast<String*>(&username));
        // Several rows may carry the name: the first whose password matches decides, and rows
        // without a text password are passed over.
        for (const auto& element : rows ? rows->elements() : std::vector<Ref<Object>> {}) {
            auto* row = as<OVObject>(element.get());
            auto storedValue = row ? nilForNull(row->valueForKey(*webText("password"))) : nullptr;
            auto* stored = as<String>(storedValue.get());
            if (!stored || !passwordMatches(password.utf8(), stored->utf8()))
                continue;
            // The rewrite waits for a match, so the digest stored is that of the password the row
            // already held.
            if (!isPasswordDigest(stored->utf8())) {
                // An Exception here is only logged: the password has matched, so the log-on still
                // succeeds.
                try {
                    row->takeValueForKey(String::withUTF8(passwordDigest(password.utf8())).get(), webText("password").get());
                    context->saveChanges();
                } catch (const Exception& exception) {
                    SRLog("The password of a website user could not be stored as a digest: %@", &exception.reason());
                }
            }
            return static_cast<int>(SRWebSession::LogOnKind::websiteUser);
        }
    }
    if (context->userNamedHasPassword(username, &password))
        return static_cast<int>(SRWebSession::LogOnKind::databaseUser);
    return std::nullopt;
}

Ref<Dictionary> UserLoginPage::welcomeResponse(SRWebSession& session, const Dictionary* sessionInfo, Object* userInfo)
{
    // The welcome page is the visitor's first page: it reads and acts as she does.
    session.prepareForRequest();
    // Runs on every way out of the method, exceptions included, so the session is handed back
    // however the welcome answer ends.
    ScopeGuard handBack([&session] { session.finishRequest(); });
    Ref<Dictionary> response;
    auto className = UserDefaults::standardUserDefaults().stringForKey(*webText("welcomePage"));
    const Class* welcomeClass = className ? Class::named(className->utf8()) : nullptr;
    // An unset default, a name that finds no class or a class that is no page leads to the welcome
    // message below, as does a page that gives no answer.
    if (welcomeClass && welcomeClass->isSubclassOf(WOPage::staticClass())) {
        if (WOPage* welcome = session.pageForClass(*welcomeClass)) {
            // The request is const, so the sender is taken out of a copy. With the log-on page
            // left under "sendingPage", a WelcomePage would take it for its owning page.
            auto request = MutableDictionary::withDictionary(sessionInfo ? *sessionInfo : *Dictionary::dictionary());
            request->removeObjectForKey(*webText("sendingPage"));
            response = welcome->processSessionInfo(request.get(), userInfo, false);
        }
    }
    if (!response) {
        auto message = SRWebSessionManager::welcomeMessage();
        std::u16string text = session.templateAfterReplacingFormMenuPlaceholder(*emptyTemplate_)->characters();
        // The message enters the text before the placeholders are filled, so that pass runs over
        // the message too.
        replaceAllOccurrences(text, u"<content/>", htmlRepresentation(message ? *message : *String::string())->characters());
        replaceAllOccurrences(text, u"<styles/>", u"");
        response = htmlContentDic(*stringAfterReplacingPlaceholdersWithSessionInfo(*String::withCharacters(std::move(text)), sessionInfo, &session));
    }
    // The session entry goes into a copy, which leaves the dictionary the welcome page answered
    // with as it was.
    auto answer = MutableDictionary::withDictionary(*response);
    answer->setObjectForKey(&session, "loggedOnSession");
    return answer;
}

Ref<Dictionary> UserLoginPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool)
{
    auto* formName = sessionInfo ? as<String>(sessionInfo->objectForKey("sendingFormName")) : nullptr;
    // Past this test sessionInfo is not null, since formName can only come from it; the lines
    // below rely on that.
    if (!isPostOfThisPage(sessionInfo) || !formName || !formName->isEqualToASCII("UserLoginPage"))
        return WOPage::processSessionInfo(sessionInfo, userInfo, false);
    auto username = String::withUTF8(postedText(sessionInfo, identForOutlet(*webText("usernameField")).get()));
    auto password = String::withUTF8(postedText(sessionInfo, identForOutlet(*webText("passwordField")).get()));
    auto* addressText = as<String>(sessionInfo->objectForKey("remoteAddress"));
    const std::string address = addressText ? addressText->utf8() : std::string();
    auto& manager = SRWebSessionManager::sharedManager();
    const double now = manager.now();
    // Asked before the password is checked, so a blocked attempt costs no digest computation. It
    // is not recorded either, and so does not lengthen the pause.
    if (throttle_.isBlocked(username->utf8(), address, now)) {
        auto text = stringAfterReplacingPlaceholdersWithSessionInfo(*messagePage(*webbaraText("Too many failed log-ons. Please try again in 10 minutes.")), sessionInfo, nullptr);
        forgetSendingPage();
        return htmlContentDic(*text);
    }
    auto kind = logOnKindForCredentials(*username, *password);
    // A session is asked for only when the credentials gave a kind. A null session is then handled
    // like a wrong password.
    SRWebSession* session = kind ? manager.sessionForUser(*username, true, *kind) : nullptr;
    if (!session) {
        throttle_.recordFailure(username->utf8(), address, now);
        SRLog("A log-on failed");
        auto answer = WOPage::processSessionInfo(sessionInfo, userInfo, false);
        // The page keeps no posted password.
        sessionInfo_ = Dictionary::dictionary();
        return answer;
    }
    forgetSendingPage();
    return welcomeResponse(*session, sessionInfo, userInfo);
}

Ref<Dictionary> WelcomePage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool)
{
    if (isPostOfThisPage(sessionInfo))
        return WOPage::processSessionInfo(sessionInfo, userInfo, true);
    auto* sender = sessionInfo ? as<WOPage>(sessionInfo->objectForKey("sendingPage")) : nullptr;
    // The first sender stays the owner; requests from other pages later on do not replace it.
    if (sender && !owningPage_)
        owningPage_ = sender;
    return WOPage::processSessionInfo(sessionInfo, userInfo, false);
}
