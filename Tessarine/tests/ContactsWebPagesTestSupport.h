#pragma once

// A list page of the contacts module and its page of one object on the web host, driven over HTTP
// as a browser does: the list shown after a log-on, the form last shown posted with its hidden
// fields to its own page, the answer shown next.

#include "Tessarine/tests/WebHostTestSupport.h"

#include <string>
#include <utility>

class ContactsWebPagesTest : public WebHostTest {
protected:
    // The pages' addresses after the session and the names of their forms.
    ContactsWebPagesTest(std::string listPage, std::string objectPage, std::string listForm, std::string objectForm)
        : listPage_(std::move(listPage)), objectPage_(std::move(objectPage)), listForm_(std::move(listForm)), objectForm_(std::move(objectForm))
    {
    }

    std::vector<LogOnResourcePaths> resourcePaths() const override { return programResourcePaths(); }

    // Logs on as the user and shows the list.
    void openList(const char* user, const char* password)
    {
        auto [logOnCookie, welcome] = logOnAs(user, password);
        ASSERT_FALSE(logOnCookie.empty()) << welcome;
        cookie = logOnCookie;
        const std::string session = cookie.substr(13, cookie.find('.') - 13);
        listAddress = prefix + session + "/" + listPage_;
        objectAddress = prefix + session + "/" + objectPage_;
        show(listAddress);
    }
    void show(const std::string& page)
    {
        auto answer = get(page, cookie);
        ASSERT_TRUE(answer && answer->status == 200) << page;
        shown = answer->body;
    }
    // Posts the form last shown (the list's or the object's) to its page; the answer becomes the
    // page shown.
    void postShown(const WebHostFields& fields)
    {
        const bool onList = isList(shown);
        WebHostFields all {{"sendingFormName", onList ? listForm_ : objectForm_}, {"sendingPageNumber", hiddenField(shown, "sendingPageNumber")},
            {"csrfToken", hiddenField(shown, "csrfToken")}};
        all.insert(all.end(), fields.begin(), fields.end());
        auto answer = post(onList ? listAddress : objectAddress, all, cookie);
        shown = answer ? answer->body : "(no answer)";
    }
    // Which page it is, by its New or Delete button.
    static bool isList(const std::string& page) { return page.find("name=\"id_6\" value=\"New\"") != std::string::npos; }
    static bool isObject(const std::string& page) { return page.find("name=\"id_5\" value=\"Delete\"") != std::string::npos; }

    std::string cookie;
    std::string listAddress;
    std::string objectAddress;
    // The page last shown, whose form the posts send.
    std::string shown;

private:
    std::string listPage_;
    std::string objectPage_;
    std::string listForm_;
    std::string objectForm_;
};
