#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Webbara/Pages/WOWebSettings.h"

#include <string>

class Array;
class Dictionary;
class MutableDictionary;
class OVApplicationContext;
class OVFormContext;
class OVObject;
class OVObjectID;
class WOPage;

// One visitor's web session: its own form context over the web service's application context,
// the pages it has opened (owned; a page belongs to one session), its menu, the content its pages
// refer to by URL and its download folder. The ident is "sss" and 128 random bits in hex; the
// cookie secret and the form token are further random secrets of the session that the host
// checks. A session remembers whether a database user or a website user logged on: only the
// former has a "_User_" row of its own; website users act as the database user the manager names
// and see only the pages the manager names for them. Made and dropped by SRWebSessionManager.
// Web thread only.
class SRWebSession : public Object, public WOPageSession {
    OBJECT_CLASS(SRWebSession)
public:
    enum class LogOnKind { databaseUser, websiteUser };

    SRWebSession();
    ~SRWebSession() override;
    // A new form context on the application context, with UDP import off.
    bool initWithApplicationContext(OVApplicationContext* applicationContext, const String& username, LogOnKind kind, double now);

    // Class settings: the document root is the web settings' one; the default template is the
    // template of pages made from a class.
    static void setDocumentRootPath(const String* path) { WOWebSettings::setDocumentRootPath(path); }
    static Ref<String> documentRootPath() { return WOWebSettings::documentRootPath(); }
    static void setDefaultTemplate(const String* pageTemplate);
    static Ref<String> defaultTemplate();
    static Ref<String> templateAfterRemovingFormMenuPlaceholder(const String& pageTemplate);

    // WOPageSession.
    Ref<String> sessionIdent() const override { return sessionIdent_; }
    int userAgent() const override { return userAgent_; }
    OVEditingContext* formContext() const override;
    void registerContentDic(Dictionary* content, const String& key) override;
    Ref<String> templateAfterReplacingFormMenuPlaceholder(const String& pageTemplate) override;
    Ref<String> csrfToken() const override;
    bool hasShoppingCart() const override { return shoppingCartPage(); }

    // The web shop's pages the session holds, else nil.
    WOPage* shoppingCartPage() const;
    WOPage* checkOutPage() const;
    bool hasCheckOut() const { return checkOutPage(); }

    const std::string& cookieSecret() const { return cookieSecret_; }
    const Ref<String>& username() const { return username_; }
    LogOnKind logOnKind() const { return logOnKind_; }
    double lastTouchedDate() const { return lastTouchedDate_; }
    void touch(double now) { lastTouchedDate_ = now; }
    void setUserAgent(int kind) { userAgent_ = kind; }

    // The "_User_" row of a database-user log-on (upper case first); nil for website users. Looked
    // up once.
    OVObject* databaseUser();
    // The database user the session's requests act as: its own, or for website users the one the
    // manager names.
    OVObject* requestingUser();
    // The row of the manager's website-user entity whose "username" is the session's user name.
    OVObject* websiteUser();
    // Makes the shared application context read and act for the session's requesting user (reads,
    // owners of inserted rows, update and delete rights) until finishRequest, which hands it back
    // to the host's own user.
    void prepareForRequest();
    void finishRequest();

    Dictionary* contentDicForKey(const String& key) const;
    // "<document root>/<session ident>", made on first use; nil when it cannot be.
    Ref<String> temporaryDownloadDirectory();

    // Pages.
    void addPage(WOPage* page, const String& identifier);
    WOPage* pageForFormName(const String& formName) const;
    // A page the session holds under the key (identifier, "Page<n>" or resource name), else nil.
    WOPage* pageForIdentifier(const String& identifier) const;
    // Whether the page is one of the session's.
    bool holdsPage(const WOPage* page) const;
    // The page of the identifier: one the session holds (also under the identifier of the
    // identifier's page class), else one made from a TXPage row of the session's menu (by
    // identifier; with the user default "alternativePageSuffix" S the last row of kind 2 named
    // identifier+S; by name; for "XPage" the row "X", then the part of "X" after its first "_"),
    // else from the identifier's page class (with S, "XPage" tries "XSPage" first) when the
    // manager serves that class. Nothing is made without a template. A row without a page class of
    // its own is shown by the base page.
    WOPage* pageForIdentifier(const String& identifier, const String* pageTemplate, const String* formAction, double now);
    // The session's page of the class (a WOPage subclass), made on first use.
    WOPage* pageForClass(const Class& pageClass);

    // The TXPage rows the session's menu lists: the database user's granted pages, then the
    // manager's names for website users; website users get only those names.
    Ref<Array> menuRows();

private:
    Ref<OVObject> rowOfPage(const String& identifier);
    Ref<OVObject> rowForLookup(const String& identifier);
    const Class* servedPageClassFor(const String& identifier) const;
    static Ref<String> pageIdentifierOfClass(const Class& pageClass);
    Ref<Object> accesslevelForRow(OVObject& row);

    Ref<OVFormContext> formContext_;
    Ref<OVObjectID> debitorID_;
    Ref<String> sessionIdent_;
    Ref<String> username_;
    Ref<MutableDictionary> pagesDic_;
    double lastTouchedDate_ = 0;
    Ref<String> tempDownloadDir_;
    Ref<MutableDictionary> formNameToPageDic_;
    Ref<MutableDictionary> contentDicRegister_;
    int userAgent_ = 0;
    Ref<OVObject> databaseUser_;
    Ref<OVObject> websiteUser_;
    bool lookedUpDatabaseUser_ = false;
    LogOnKind logOnKind_ = LogOnKind::databaseUser;
    std::string cookieSecret_;
    Ref<String> csrfToken_;
};
