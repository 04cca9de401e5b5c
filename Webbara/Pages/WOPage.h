#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <string>

class Array;
class Data;
class Dictionary;
class MutableDictionary;
class OVEditingContext;
class OVObject;
class SRMarkupCarrier;
class WOPageSession;

// The base of every web page: one form description (a bundle HTML or form file, or a "TXPage"
// row) shown as HTML inside a template. A request dictionary comes in, a response dictionary
// ({"contentType", "value"}) goes out: a post of this page's own form ("method" "POST",
// "sendingPage" this page) has its values taken into the form's display groups, selections made
// and the pressed button's action performed, then the page saves and is composed again; any
// other request only shows the page. Failures are shown in the page, never raised to the host;
// details go to the log. Business pages derive from it and override the hooks. Pages, their
// carriers and the class-level default form action and action result belong to the web thread
// (a debug build asserts it).
class WOPage : public Object {
    OBJECT_CLASS(WOPage)
public:
    WOPage();
    ~WOPage() override;

    // Reads the template (a "template_dynamic.html" or "template.html" of the folder, the file
    // itself, or the page's own template file), then continues as the next one.
    virtual bool initWithEditingContext(OVEditingContext* editingContext, const String* templatePath, const String* formAction, bool templateIsPath);
    // Registers the page number, keeps the context, template and form action, takes the language
    // of the process and generates the filled template. NO when the generation fails.
    bool initWithEditingContext(OVEditingContext* editingContext, const String* pageTemplate, const String* formAction)
    {
        return initWithEditingContext(editingContext, pageTemplate, formAction, false);
    }
    // A new page of the class (a subclass of WOPage, else nil) made with the template text.
    static Ref<WOPage> pageOfClass(const Class& pageClass, OVEditingContext* editingContext, const String* pageTemplate, const String* formAction);

    // Hooks.
    // The key under which a session keeps the page: the class name.
    virtual Ref<String> identifier() const;
    // What the page shows: a bundle HTML file ("x.html"), a form file ("x.smib") or a TXPage's identifier.
    virtual Ref<String> resourceName() const { return resourceName_; }
    void setResourceName(const String* name);
    virtual Ref<String> templateFile() const { return nullptr; }
    virtual bool shouldHaveMenu() const { return true; }
    // The title under which a session's menu lists the page when its class is served by name; nil
    // keeps it out of the menu.
    virtual Ref<String> menuTitle() const { return nullptr; }
    virtual bool requiresSession() const { return true; }
    virtual bool directaccess() const { return !private_; }
    virtual void pageWasAddedToSession(Object* session, const String* identifier);
    virtual void insertingValuesForCustomPlaceHolderIntoString(std::u16string& page, const Dictionary* sessionInfo) {}

    // Requests.
    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo);
    virtual Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions);
    // The three connector phases; an error text or nil; an action's response through responseDic.
    Ref<String> populateValuesAndPerformActions(const Dictionary& sessionInfo, Object* userInfo, Ref<Dictionary>* responseDic);
    void insertingValuesFromDisplayGroupsIntoString(std::u16string& page, const Dictionary* sessionInfo);
    // Whether the request is a post of this page (the host marks the method and names the sending page).
    bool isPostOfThisPage(const Dictionary* sessionInfo) const;

    // Templates.
    Ref<String> emptyTemplate() const;
    Ref<String> reallyEmptyTemplate() const;
    const Ref<String>& inhabitedTemplate() const { return inhabitedTemplate_; }
    virtual bool generateInhabitedTemplate();
    void prepareTemplate(std::u16string& page) const;
    void fillHiddenSendingPageNumberFields();
    Ref<Array> formNames() const;
    void setBodyTags(const String* tags);
    void setButtonLink(const String* link);
    Ref<String> buttonLink() const { return buttonLink_; }
    // NO when the page did not regenerate (the presence of a white list did not change).
    bool setEditWhiteListOutlets(const Array* outlets);

    // Registered values, shown on the next response.
    void registerValueForKey(Object* value, const String* outlet);
    Object* registeredValueForKey(const String& outlet) const;
    void clearKeyValueDic();
    void registerValuesForOutlets(const Array& outlets, const Dictionary& sessionInfo);
    // Content the page itself refers to by URL; nil dictionaries and keys are ignored.
    void registerContentDic(Dictionary* content, const String* key);
    Dictionary* contentDicForKey(const String& key) const;
    // Registers the content in the page's session, or in the page without session; answers the
    // session ident (nil without session).
    Ref<String> registerContentDicInSession(Dictionary* content, const String& key);

    Ref<String> identForOutlet(const String& outlet) const;
    Ref<String> idForOutlet(const String& outlet) const;

    void setAccesslevel(Object* level);
    Object* accesslevel() const { return accesslevel_.get(); }
    void populateAccesslevelToSession(Object* session);

    // Page numbers: a secure random signed 32-bit number per live page.
    int32_t pageNumber() const { return pageNumber_; }
    // Gives the page a number (once) and enters it among the live pages; a destroyed page leaves.
    static void registerPage(WOPage* page);
    static void deregisterPage(WOPage* page);
    static WOPage* pageForPageNumber(const Object* number);
    Ref<String> pageIdent() const;

    // The page class of a name: N+"Page" first, N, "…page" as "…Page", then "<module>_N" for the
    // modules of the application (a TXApplication row or nil). Only subclasses of WOPage answer.
    static const Class* controllerClassNamed(const String& name, Object* application);
    // The same among the modules given (TXModule rows or nil).
    static const Class* controllerClassNamedInModules(const String& name, const Array* modules);

    // Class-level state of the web thread.
    static void setDefaultFormAction(const String* action);
    static Ref<String> defaultFormAction();
    static void setActionResultDic(Dictionary* response);
    static Ref<Dictionary> actionResultDic();

    // Actions buttons may name.
    void back();
    void goToLanguage(int language);
    int languageSelection() const { return languageSelection_; }

    Object* session() const { return session_.get(); }
    WOPageSession* pageSession() const;
    Ref<String> sessionIdent() const;
    int sessionUserAgent() const;
    OVEditingContext* editingContext() const { return editingContext_.get(); }
    SRMarkupCarrier* markupCarrier() const { return markupCarrier_.get(); }
    bool returnToOwningPage() const { return returnToOwningPage_; }
    bool wasProcessedAtLeastOnce() const { return wasProcessedAtLeastOnce_; }

    // A text of the web front end's own resources in the page's language ("Remove").
    static Ref<String> webbaraText(const char* key);
    // What the visitor reads when something failed whose details only the log gets.
    static Ref<String> generalFailureText();

    // Responses besides the composed page.
    // The content type of a file extension, compared in upper case ("application/octet-stream"
    // for any extension outside the table).
    static Ref<String> mimeTypeForExtension(const String& extension);
    // A download: the content type of the file name's extension and, with a file name,
    // "contentDisposition" "attachment; filename=<name>" (the host writes the header safely).
    Ref<Dictionary> downloadWithData(Data* data, const String* filename, const Dictionary* sessionInfo) const;
    // The same for a picture: its image kind's content type, the name's extension replaced by it.
    Ref<Dictionary> downloadWithImageData(Data* data, const String* filename, const Dictionary* sessionInfo) const;
    // The picture alone, or with the back button a page showing it (registered in the session).
    Ref<Dictionary> pageWithImageData(Data* data, const String* title, const Dictionary* sessionInfo, bool backButton);
    // A page that sends the browser on to "<CGIPREFIX>/<ident>/<page ident>[&<action>]".
    static Ref<Dictionary> pageWithSessionIdent(const String& sessionIdent, const String& pageIdent, const String* action, const Dictionary* sessionInfo);
    // A message page: in the template (with a back button to the page path or to the previous
    // page), else a fixed error page.
    static Ref<Dictionary> pageWithMessage(const String& message, const String* imageHTML, const Dictionary* sessionInfo, const String* pageTemplate,
        const String* pagePath, bool backButton, const Dictionary* languageDic);
    // The message in this page's template, with the back button.
    Ref<Dictionary> pageWithMessage(const String& message, const Dictionary* sessionInfo, const String* pagePath);
    // The same with a picture above the message (registered in the session).
    Ref<Dictionary> pageWithMessage(const String& message, Data* imageData, const Dictionary* sessionInfo, const String* pagePath);
    // A picture of the main bundle registered in the session under its name.
    void registerImageNamed(const String& name, const String& extension);
    // "#id_<name>#" (and "#id_<part after the first _>#") → the picture's address in the session.
    void prepareImageReference(const String& name, std::u16string& text) const;

    // Pictures of table cells kept as files in "cachedImages" of the document root.
    // The folder when it exists, else nil.
    static Ref<String> cachedImagesFolder();
    // The file name of the cached copy of the object's picture under the key, written on first
    // use ("<primary key>-<key>[-n].<kind>"); the name goes into "<key>CachedExtension" and is saved
    // through a context of its own, never with the visitor's other edits. nil without picture.
    static Ref<String> ensureCachedImageForObject(OVObject& object, const String& key);

protected:
    // The page text for a request that ended on the message: the template with the message, in
    // HTML, in place of the content.
    Ref<String> messagePage(const String& message) const;
    void regenerateInLanguage();
    // The latest request stays in _sessionInfo without its reference to this page, which would
    // keep the page alive through its own field.
    void forgetSendingPage();

    Ref<OVEditingContext> editingContext_;
    Ref<SRMarkupCarrier> markupCarrier_;
    Ref<String> emptyTemplate_;
    Ref<String> inhabitedTemplate_;
    bool pageBased_ = false;
    bool private_ = false;
    Ref<MutableDictionary> keyValueDic_;
    WeakRef<Object> session_;
    Ref<Object> accesslevel_;
    bool wasProcessedAtLeastOnce_ = false;
    Ref<String> formAction_;
    Ref<String> bodyTags_;
    Ref<MutableDictionary> contentDicRegister_;
    int32_t languageSelection_ = 0;
    Ref<Dictionary> languageDic_;
    Ref<String> buttonLink_;
    Ref<Dictionary> sessionInfo_;
    WeakRef<WOPage> owningPage_;
    bool returnToOwningPage_ = false;
    int32_t pageNumber_ = 0;
    Ref<String> resourceName_;
};
