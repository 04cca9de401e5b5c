// The responses of pages besides the composed page: content types, downloads, pictures, redirects
// and message pages; every HTML answer passes the checker.

#include "Platform/Core/Values/Data.h"
#include "Webbara/tests/WebbaraTestSupport.h"

namespace {

// Anything that as<String> does not yield as a String reads as "(none)", so a wrong answer fails
// the comparison with a readable text instead of dereferencing null.
std::string textOf(const Dictionary& response, const char* key)
{
    auto* value = as<String>(response.objectForKey(key));
    return value ? value->utf8() : "(none)";
}

// The length 16 has to be given: the bytes contain zeros, and a string built from the literal
// alone would end at the first one, after 8 bytes.
const std::string pngBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

class WebResponseTest : public WebPageTest {};

} // namespace

TEST_F(WebResponseTest, ContentTypesAndDownloads)
{
    // The extension's case does not matter ("PDF", "Png"). What the table does not know becomes
    // application/octet-stream, and the table knows "jpg" but neither "jpeg" nor "htm". An empty
    // extension takes the same way out.
    for (const auto& [extension, type] : std::vector<std::pair<const char*, const char*>> {{"pdf", "application/pdf"}, {"PDF", "application/pdf"},
             {"Png", "image/png"}, {"jpg", "image/jpg"}, {"jpeg", "application/octet-stream"}, {"htm", "application/octet-stream"},
             {"tif", "application/octet-stream"}, {"html", "text/html"}, {"csv", "text/plain"},
             {"ods", "application/vnd.oasis.opendocument.spreadsheet"}, {"", "application/octet-stream"}})
        EXPECT_EQ(WOPage::mimeTypeForExtension(*text(extension))->utf8(), type) << extension;

    auto* page = pageForForm("Articles.smib");
    auto bytes = Data::withString("%PDF-1.4");
    // With neither name nor type given, the content is not consulted: bytes that begin with "%PDF"
    // still go out as application/octet-stream.
    auto plain = page->downloadWithData(bytes.get(), nullptr, nullptr);
    EXPECT_EQ(textOf(*plain, "contentType"), "application/octet-stream");
    EXPECT_FALSE(plain->objectForKey("contentDisposition")) << "no file name, no disposition";
    // Here the type comes from the name's extension, and the name stands in the disposition
    // unquoted, with its space.
    auto named = page->downloadWithData(bytes.get(), text("Offer 7.pdf").get(), nullptr);
    EXPECT_EQ(textOf(*named, "contentType"), "application/pdf");
    EXPECT_EQ(textOf(*named, "contentDisposition"), "attachment; filename=Offer 7.pdf");
    // For pictures the bytes decide. They begin like a PNG, so the type is image/png and the
    // misleading "Map.pdf" is sent as "Map.png".
    auto picture = page->downloadWithImageData(Data::withString(pngBytes).get(), text("Map.pdf").get(), nullptr);
    EXPECT_EQ(textOf(*picture, "contentType"), "image/png");
    EXPECT_EQ(textOf(*picture, "contentDisposition"), "attachment; filename=Map.png") << "the extension of the picture's kind";
    // With false as the last argument the answer is the picture itself; the test below passes true
    // and gets an HTML page that links to it.
    EXPECT_EQ(textOf(*page->pageWithImageData(Data::withString(pngBytes).get(), nullptr, nullptr, false), "contentType"), "image/png");
}

TEST_F(WebResponseTest, RedirectsAndMessagePages)
{
    auto redirect = WOPage::pageWithSessionIdent(*text("sss1"), *text("Page7"), nullptr, nullptr);
    // The checks that follow read bodies.back(), so each answer has to be pushed before it is
    // searched.
    bodies.push_back(bodyOf(redirect.get()));
    EXPECT_NE(bodies.back().find("content=\"0; URL=http://web.example/cgi-bin/WebAdaptor/web.example/8081/sss1/Page7\""), std::string::npos) << bodies.back();
    EXPECT_NE(bodies.back().find("charset=utf-8"), std::string::npos);
    // The action is joined to the page with "&", which has to appear as "&amp;" because the
    // address stands inside an attribute.
    auto withAction = WOPage::pageWithSessionIdent(*text("sss1"), *text("Page7"), text("select_3").get(), nullptr);
    EXPECT_NE(bodyOf(withAction.get()).find("/sss1/Page7&amp;select_3\""), std::string::npos) << bodyOf(withAction.get());

    const auto pageTemplate = text("<html><body><content/></body></html>");
    // The message is escaped and its line feed turned into a tag, in that result: "<b>" comes out
    // as text while "<br/>" is real markup. The true asks for the back button.
    auto message = WOPage::pageWithMessage(*text("Saved.\nThank you <b>"), nullptr, nullptr, pageTemplate.get(), nullptr, true, nullptr);
    bodies.push_back(bodyOf(message.get()));
    EXPECT_NE(bodies.back().find("Saved.<br/>Thank you &lt;b&gt;"), std::string::npos) << bodies.back();
    EXPECT_NE(bodies.back().find("name=\"back\" value=\"Back\" onClick=\"history.go(-1);return true;\""), std::string::npos);
    // Given a page address, the message page carries a form that posts to that address.
    auto toPage = WOPage::pageWithMessage(*text("Done"), nullptr, nullptr, pageTemplate.get(), text("sss1/Page7").get(), true, nullptr);
    bodies.push_back(bodyOf(toPage.get()));
    EXPECT_NE(bodies.back().find("<form action=\"http://web.example/cgi-bin/WebAdaptor/web.example/8081/sss1/Page7\" method=\"POST\">"), std::string::npos)
        << bodies.back();
    auto plain = WOPage::pageWithMessage(*text("Done"), text("<img src=\"x.png\">").get(), nullptr, pageTemplate.get(), nullptr, false, nullptr);
    EXPECT_EQ(bodyOf(plain.get()), "<html><body>Done</body></html>") << "without back button the message alone";
    // Without a template a built-in error page is used, and there the line feed before the message
    // stays as it is.
    auto fixed = WOPage::pageWithMessage(*text("Oops"), nullptr, nullptr, nullptr, nullptr, true, nullptr);
    EXPECT_NE(bodyOf(fixed.get()).find("<h1>Error</h1>Something went wrong:\nOops"), std::string::npos);

    auto* page = pageForForm("Articles.smib");
    auto shown = page->pageWithImageData(Data::withString(pngBytes).get(), text("Map").get(), nullptr, true);
    bodies.push_back(bodyOf(shown.get()));
    // The part between the last two slashes, where the redirect above has its session ident, is
    // empty here.
    size_t at = bodies.back().find("<img src=\"http://web.example/cgi-bin/WebAdaptor/web.example/8081//");
    ASSERT_NE(at, std::string::npos) << bodies.back();
    // 66 is the length of the text searched for above, so the key runs from its end to the next
    // quote. The assertion has to come first: npos + 66 would wrap round to 65 and cut out an
    // arbitrary piece.
    auto key = bodies.back().substr(at + 66, bodies.back().find('"', at + 66) - at - 66);
    // The key in the picture's address must lead back, on the same page object, to the dictionary
    // that holds the picture's type.
    auto* registered = page->contentDicForKey(*text(key.c_str()));
    ASSERT_TRUE(registered) << key;
    EXPECT_EQ(textOf(*registered, "contentType"), "image/png");
}
