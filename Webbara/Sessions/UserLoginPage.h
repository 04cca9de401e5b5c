#pragma once

#include "Webbara/Pages/WOPage.h"
#include "Webbara/Sessions/WebLogOnThrottle.h"

#include <optional>

class SRWebSession;

// The page on which a visitor logs on ("UserLogin.smib", form "UserLoginPage", outlets
// "usernameField" and "passwordField"). Needs no session. A post of its own form checks the
// name and password against the manager's website-user entity (salted digests; a row still in
// the clear is rewritten as a digest), then against the database users; the visitor's session is
// found or made and its welcome page (user default "welcomePage", a page class) answers, else the
// manager's welcome message. The answer names the session under "loggedOnSession" for the host,
// which sets its cookie and removes the entry. Unknown names and wrong passwords answer alike;
// failures are throttled (WebLogOnThrottle). Web thread only.
class UserLoginPage : public WOPage {
    OBJECT_CLASS(UserLoginPage)
public:
    // A log-on page without an editing context has nowhere to check a log-on: none is made.
    using WOPage::initWithEditingContext;
    bool initWithEditingContext(OVEditingContext* editingContext, const String* pageTemplate, const String* formAction, bool templateIsPath) override
    {
        return editingContext && WOPage::initWithEditingContext(editingContext, pageTemplate, formAction, templateIsPath);
    }
    Ref<String> resourceName() const override;
    bool shouldHaveMenu() const override { return false; }
    bool requiresSession() const override { return false; }
    bool directaccess() const override { return true; }
    using WOPage::processSessionInfo;
    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;

    void setWebsiteUserEntityName(const String* name);
    Ref<String> websiteUserEntityName() const { return websiteUserEntityName_; }

    // The kind of log-on (SRWebSession::LogOnKind) the name and password make, else nothing.
    std::optional<int> logOnKindForCredentials(const String& username, const String& password);

private:
    Ref<Dictionary> welcomeResponse(SRWebSession& session, const Dictionary* sessionInfo, Object* userInfo);

    Ref<String> websiteUserEntityName_;
    WebLogOnThrottle throttle_;
};

// The plain page after a log-on: values and actions only from its own form; another page's
// request makes that page its owning page.
class WelcomePage : public WOPage {
    OBJECT_CLASS(WelcomePage)
public:
    using WOPage::processSessionInfo;
    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;
};
