#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Dictionary;
class OVEditingContext;
class String;

// What the pages read of the web sessions and of their manager, which come with the web host.
// The session manager sets these settings at start; a session adopts WOPageSession. Until then
// tests set them. Web thread only.
class WOWebSettings {
public:
    WOWebSettings() = delete;

    // Host and port written into URLs when the request names none (nil and -1 at first), and
    // whether URLs begin with "https".
    static Ref<String> host();
    static void setHost(const String* host);
    static int port();
    static void setPort(int port);
    static bool secureCGIPrefix();
    static void setSecureCGIPrefix(bool secure);
    // The folder of the web service's files: "cachedImages" and the sessions' download folders.
    static Ref<String> documentRootPath();
    static void setDocumentRootPath(const String* path);
};

// A page's session as the page asks it: its ident, the browser kind, its form context, the register
// of content that pages refer to by URL, and the user's menu in a template.
class WOPageSession {
public:
    virtual ~WOPageSession() = default;
    virtual Ref<String> sessionIdent() const = 0;
    virtual int userAgent() const { return 0; }
    virtual OVEditingContext* formContext() const { return nullptr; }
    virtual void registerContentDic(Dictionary* content, const String& key) = 0;
    // The template with the user's menu in place of the menu placeholders.
    virtual Ref<String> templateAfterReplacingFormMenuPlaceholder(const String& pageTemplate) = 0;
    // Whether the session holds a shopping-cart page ("CRM_ShoppingCartPage").
    virtual bool hasShoppingCart() const { return false; }
    // The token every form post of the session carries ("<CSRFTOKEN>" of the pages); nil without.
    virtual Ref<String> csrfToken() const { return nullptr; }
};
