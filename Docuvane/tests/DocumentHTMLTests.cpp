// Document text written as HTML, read back by Python's html.parser: formula and figure pictures,
// headings, breaks, links and the sub-pages of sections outside the text.
#include "Docuvane/tests/DocumentExportTestSupport.h"
#include "Docuvane/tests/DocumentTypesetting.h"
#include "Docuvane/tests/HTMLReadBack.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMHTMLPasses.h"
#include "Docuvane/Documents/SDMHTMLRepresentation.h"
#include "Platform/Core/Defaults/UserDefaults.h"


namespace {

// Shared MathML for y squared. The HTML test looks at the pictures and numbers made from it, so
// the formula's own symbols do not show up in its expected words.
const char* const SquareOfY = "<apply><power/><ci>y</ci><cn>2</cn></apply>";

// isNumbered=1 is what earns a formula its label. The test uses this text three times and expects
// (1), (2) and (3), while the bare formula in the running text gets a picture but no number.
std::string numberedFormula() { return std::string("<formula isNumbered=1>") + SquareOfY + "</formula>"; }

// Reads a sub-page from the disk, so the checks see what was really written rather than what the
// generator kept in memory.
std::string pageText(const std::string& path) { return utf8OrNil(String::withContentsOfFile(*String::withUTF8(path), StringEncoding::UTF8)); }

// Googletest builds a new fixture for each test, so every test starts with its own folder and an
// empty recording generator.
class DocumentHTMLTest : public DocumentExportTest {
protected:
    // The error message lives in SRErrorManager, outside the fixture. One left by an earlier test
    // would spoil the comparisons with a full message, so it is cleared before anything is
    // exported. The generator needs its folder before the first export too, since sub-pages are
    // written there.
    void SetUp() override
    {
        DocumentExportTest::SetUp();
        SRErrorManager::clear();
        generator.folder = folder.path();
    }
    // Runs a whole export. A test can check the returned page and then what the generator recorded
    // during the same call.
    std::string htmlOf(OVObject& root) { return SDMSection::htmlRepresentationWithHTMLGenerator(generator, root, identifierDic.get())->utf8(); }
    // Uses EXPECT because googletest's ASSERT macros return without a value and so cannot stand in
    // a function that returns one. A missing python3 therefore fails the test, where the LaTeX
    // tests skip, and the caller still gets a page to look at.
    HTMLReadBack readBack(const std::string& html)
    {
        HTMLReadBack page = readHTMLBack(html);
        EXPECT_TRUE(page.available) << "python3 reads the page";
        return page;
    }

    // Declared before the generator and so destroyed after it, which keeps the folder object alive
    // for as long as the generator.
    TypesettingFolder folder;
    RecordingHTMLGenerator generator;
};

} // namespace

// Formulas are numbered pictures with their labels, a title is a heading whose text stays text,
// line feeds are breaks except after markup, and characters outside ASCII are references while
// control characters go with one warning.
TEST_F(DocumentHTMLTest, FormulasTitlesBreaksAndCharactersBecomeTheirHTML)
{
    // The title is itself markup, to prove that it arrives as escaped text and opens no element.
    auto section = newSection(document.get(), "<script>x</script>");
    // One formula in running text, three numbered ones on lines of their own, then one, two and
    // three line feeds between words, and finally a TAB, a Greek letter, an ampersand and an
    // umlaut.
    const std::string body = "Text <formula>" + std::string(SquareOfY) + "</formula> inline.\n" + numberedFormula() + "\n\n" + numberedFormula() + "\n\n"
        + numberedFormula() + "\n\nOne\nTwo\n\nThree\n\n\nTab\there \u03b1 & \u00e4nd";
    section->takeValueForKey(String::withUTF8(body).get(), text("body").get());
    const std::string html = htmlOf(*document);
    const std::string root = keyOf(*document);

    // rfind with position 0 can match at the very start alone, so this is a "starts with" test.
    EXPECT_EQ(html.rfind("<h2><a name=\"section" + keyOf(*section) + "\"></a>&lt;script&gt;x&lt;/script&gt;</h2>\n", 0), 0u)
        << "a title at the start has no line feed before it\n" << html;
    // One line feed gives a br, two give a p, and three still give a single p. The TAB goes
    // without leaving a space, hence "Tabhere". Alpha, U+03B1, becomes the decimal reference 945,
    // while the umlaut has a named one.
    EXPECT_NE(html.find("\nOne<br>\nTwo<p>\nThree<p>\nTabhere &#945; &amp; &auml;nd"), std::string::npos) << html;
    EXPECT_NE(html.find("</table>\n\n<table"), std::string::npos) << "line feeds after markup stay\n" << html;
    // The full message is compared, so a second warning or a complaint about alpha would fail
    // here.
    EXPECT_EQ(utf8OrNil(SRErrorManager::message()),
        "Some unkown characters ('\t'<9>) were encountered and ignored. Please report this problem to the maker of the program.")
        << "the TAB is dropped, alpha is kept";

    // The parser resolves character references, so from here on the text is compared with the
    // plain characters, not with their escaped form.
    const HTMLReadBack page = readBack(html);
    EXPECT_TRUE(page.starts("script").empty());
    std::vector<std::string> sources;
    for (const HTMLEvent& image : page.starts("img"))
        sources.push_back(image.attributes.at("src"));
    // Picture names carry the key of the exported root, not of the section, and count from 0 over
    // all formulas. The unnumbered one takes 0, so the formula labelled (1) is picture 1.
    const std::string prefix = "equation" + root + "_";
    EXPECT_EQ(sources, (std::vector<std::string> {prefix + "0.png", prefix + "1.png", prefix + "2.png", prefix + "3.png"}));
    const std::string words = page.text();
    EXPECT_EQ(firstWordOutOfOrder(words, {"<script>x</script>", "Text ", " inline.", "(1)", "(2)", "(3)", "One", "Two", "Three", "Tabhere \u03b1 & \u00e4nd"}), "")
        << words;
    // Must come before the loop: indexing the map with an unknown name would add an entry and
    // change its size.
    EXPECT_EQ(generator.pictures.size(), 4u);
    for (const std::string& source : sources) {
        // 4 is the type for which extensionForFileType gives "png", as the last test shows.
        EXPECT_EQ(generator.pictures[source], 4) << source;
        ASSERT_NE(generator.pictureData[source], nullptr) << source;
        // A PNG file begins with one non-text byte followed by the letters PNG, so the comparison
        // starts at the second byte.
        EXPECT_EQ(generator.pictureData[source]->view().substr(1, 3), "PNG") << source;
    }
}

// Only web, mail and relative addresses become hrefs, written so that they read back as they
// were; a section of the text is its anchor.
TEST_F(DocumentHTMLTest, LinkAddressesBecomeHrefsOnlyForWebMailAndRelativeAddresses)
{
    // The address is both the input and, where href is true, the exact value expected back.
    struct Case {
        const char* address;
        bool href;
    };
    // The first row needs every kind of quoting inside an attribute. The third hides its scheme
    // behind a leading space, mixed case and a TAB. In the last one the colon follows a slash, so
    // it names no scheme and the address is relative. Upper case in an accepted address is kept as
    // written.
    const Case cases[] = {
        {"https://example.org/find?a=1&b=\"2\"&c='3'<4>", true},
        {"javascript:alert(1)", false},
        {" JaVa\tScript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"vbscript:x", false},
        {"#section5", true},
        {"mailto:ada@example.org", true},
        {"HTTP://EXAMPLE.ORG", true},
        {"notes/page.html", true},
        {"../up:here", true},
    };
    auto section = newSection(document.get(), "Links");
    // Target is in the exported document, so the link to it must become an anchor on the same page
    // instead of a sub-page.
    auto target = newSection(document.get(), "Target");
    std::string body = "Inside " + linkElement(*section, target.get(), "t") + "\n";
    // Ten cases give the texts link0 to link9. With one digit each, no text is the beginning of
    // another, so searching for one cannot find its neighbour.
    for (size_t index = 0; index < std::size(cases); ++index)
        body += linkElement(*section, nullptr, ("link" + std::to_string(index)).c_str(), cases[index].address) + "\n";
    section->takeValueForKey(String::withUTF8(body).get(), text("body").get());
    LogCapture log;
    const HTMLReadBack page = readBack(htmlOf(*document));

    // Each link's text follows its start tag.
    std::map<std::string, std::string> hrefs;
    // Adding 1 to the index, rather than taking 1 from the size, keeps the bound right for a page
    // without events. Heading anchors have a name but no href and are passed over.
    for (size_t index = 0; index + 1 < page.events.size(); ++index)
        if (page.events[index].kind == "start" && page.events[index].tag == "a" && page.events[index].attributes.count("href"))
            hrefs[page.events[index + 1].tag] = page.events[index].attributes.at("href");
    EXPECT_EQ(hrefs["Target"], "#section" + keyOf(*target));
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].address);
        const std::string linkText = "link" + std::to_string(index);
        // Counts before indexing, because indexing would create the entry whose absence is being
        // tested.
        EXPECT_EQ(hrefs.count(linkText), cases[index].href ? 1u : 0u);
        if (cases[index].href)
            EXPECT_EQ(hrefs[linkText], cases[index].address);
        EXPECT_NE(page.text().find(linkText), std::string::npos) << "the text stays";
    }
    EXPECT_TRUE(log.containsText("is neither web, mail nor relative"));
}

// Figure options embed an iframe only when they are one web iframe and nothing else; an HTML
// size follows the picture's source, anything else gives way to the picture's width.
TEST_F(DocumentHTMLTest, FigureOptionsEmbedOnlyASingleWebIframe)
{
    // A row with an iframeSource leaves width null, and the loop moves on before reading it.
    struct Case {
        const char* options;
        const char* iframeSource; // nullptr: the picture is shown
        const char* width;
    };
    // The refused iframes each break one rule: something follows the iframe, its source is no web
    // address, or it has an event or srcdoc attribute. A quoted width is taken over as HTML. The
    // scale and the unquoted width are not, so the picture's own width of 40 is written with six
    // decimals.
    const Case cases[] = {
        {"<iframe src=\"http://maps.example.org/?q=1\" width=\"300\" height=\"200\"></iframe>", "http://maps.example.org/?q=1", nullptr},
        {"<iframe src='https://video.example.org/e/1' allowfullscreen>", "https://video.example.org/e/1", nullptr},
        {"<iframe src=\"http://maps.example.org\"></iframe><script>alert(1)</script>", nullptr, "40.000000"},
        {"<iframe src=\"javascript:alert(1)\"></iframe>", nullptr, "40.000000"},
        {"<iframe src=\"https://example.org\" onload=\"alert(1)\"></iframe>", nullptr, "40.000000"},
        {"<iframe srcdoc=\"<script>alert(1)</script>\" src=\"https://example.org\"></iframe>", nullptr, "40.000000"},
        {"width=\"50%\"", nullptr, "50%"},
        {"scale=0.5", nullptr, "40.000000"},
        {"width=12cm", nullptr, "40.000000"},
        {"\" onerror=\"alert(1)", nullptr, "40.000000"},
    };
    auto section = newSection(document.get(), "Figures");
    std::string body;
    std::vector<std::string> keys;
    // The keys are kept in case order, so anchors and picture names can be matched to their case
    // by index.
    for (const Case& each : cases) {
        auto picture = newPicture(*section, nullptr, each.options);
        keys.push_back(keyOf(*picture));
        body += element("image", *picture) + "\n";
    }
    section->takeValueForKey(String::withUTF8(body).get(), text("body").get());
    const HTMLReadBack page = readBack(htmlOf(*document));

    EXPECT_TRUE(page.starts("script").empty());
    // The section heading has an anchor as well, so anchors are picked by the "figure" prefix of
    // their name.
    std::vector<HTMLEvent> anchors;
    for (const HTMLEvent& anchor : page.starts("a"))
        if (anchor.attributes.at("name").rfind("figure", 0) == 0)
            anchors.push_back(anchor);
    const auto iframes = page.starts("iframe");
    const auto images = page.starts("img");
    ASSERT_EQ(anchors.size(), std::size(cases));
    // Iframes and images come in separate lists, so each has its own position and a case moves
    // just one of them on. Cases 0 and 1 use iframes 0 and 1, and case 2 then takes image 0.
    size_t iframe = 0, image = 0;
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].options);
        EXPECT_EQ(anchors[index].attributes.at("name"), "figure" + keys[index]);
        if (cases[index].iframeSource) {
            ASSERT_LT(iframe, iframes.size());
            EXPECT_EQ(iframes[iframe++].attributes.at("src"), cases[index].iframeSource);
            continue;
        }
        ASSERT_LT(image, images.size());
        const HTMLEvent& shown = images[image++];
        EXPECT_EQ(shown.attributes.at("src"), "figure" + keys[index] + ".png");
        // Options that broke out of their attribute would show up as a third one, such as onerror.
        EXPECT_EQ(shown.attributes.size(), 2u) << "src and width only";
        EXPECT_EQ(shown.attributes.count("width") ? shown.attributes.at("width") : "none", cases[index].width);
        EXPECT_EQ(generator.pictures.count("figure" + keys[index] + ".png"), 1u);
    }
    // An iframe left over would belong to a case that should have shown its picture.
    EXPECT_EQ(iframe, iframes.size());
}

// Two documents whose sections link to each other: each section's sub-page is made once, in the
// frame, and the export ends; the TABs of both pages give one warning.
TEST_F(DocumentHTMLTest, SectionsOutsideTheTextBecomeSubPagesMadeOncePerExport)
{
    auto otherDocument = newDocument();
    // The sections point at each other, and There links back twice, so an export that did not
    // remember its pages would repeat them or go round without end.
    auto here = newSection(document.get(), "Here");
    auto there = newSection(otherDocument.get(), "There");
    here->takeValueForKey(String::withUTF8("Go " + linkElement(*here, there.get(), "x") + " now\there").get(), text("body").get());
    there->takeValueForKey(String::withUTF8("Back " + linkElement(*there, here.get(), "y") + " and " + linkElement(*there, here.get(), "y") + "\tend").get(),
        text("body").get());
    // The body of a sub-page replaces the KEY placeholder, which is why the written file is
    // expected to begin with the frame's opening tags.
    generator.frameText = "<html><body><KEY:bodyContent></body></html>";

    const HTMLReadBack page = readBack(htmlOf(*document));
    EXPECT_EQ(utf8OrNil(SRErrorManager::message()),
        "Some unkown characters ('\t'<9>) were encountered and ignored. Please report this problem to the maker of the program.")
        << "one warning for the export";
    const std::string therePage = "subdoc_" + keyOf(*there) + ".html";
    const std::string herePage = "subdoc_" + keyOf(*here) + ".html";
    ASSERT_EQ(page.starts("a").size(), 2u) << "the heading's anchor and the link";
    EXPECT_EQ(page.starts("a")[1].attributes.at("href"), therePage);
    // Here gets a sub-page although it is already in the main text, because the page of There
    // needs somewhere to link to.
    EXPECT_EQ(generator.subPages(), (std::set<std::u16string> {String::withUTF8(therePage)->characters(), String::withUTF8(herePage)->characters()}));

    // "There" is its own page's text, without its title; its links lead back to "Here"'s page.
    const std::string written = pageText(folder.path() + "/" + therePage);
    EXPECT_EQ(written.rfind("<html><body>Back <a href=\"" + herePage + "\">", 0), 0u) << written;
    EXPECT_NE(written.find("</body></html>"), std::string::npos) << written;
    const std::string back = pageText(folder.path() + "/" + herePage);
    EXPECT_NE(back.find("<a href=\"" + therePage + "\">"), std::string::npos) << back;

    // A page that cannot be written is reported.
    RecordingHTMLGenerator nowhere;
    // The parent folder does not exist, so writing the sub-page must fail.
    nowhere.folder = folder.path() + "/missing/folder";
    SDMSection::htmlRepresentationWithHTMLGenerator(nowhere, *document, identifierDic.get());
    EXPECT_NE(utf8OrNil(SRErrorManager::message()).find("could not be written"), std::string::npos);
}

// The style and frame settings are shared by the whole process, so the test removes them again.
// Its checks are EXPECTs, which carry on after a failure and so still reach the removal.
TEST_F(DocumentHTMLTest, StyleExtensionsAndWidths)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    document->takeValueForKey(text("Plain").get(), text("body").get());
    defaults.setObjectForKey(text("<style>p{}</style>").get(), *text("GenerateHTMLDefaultStyle"));
    EXPECT_EQ(htmlOf(*document), "<style>p{}</style>Plain");
    // The style stays set here, so its absence from the next result is due to the frame alone.
    defaults.setObjectForKey(text("frame.html").get(), *text("GenerateHTMLDefaultFrame"));
    EXPECT_EQ(htmlOf(*document), "Plain") << "a frame brings its own style";
    defaults.removeObjectForKey(*text("GenerateHTMLDefaultStyle"));
    defaults.removeObjectForKey(*text("GenerateHTMLDefaultFrame"));

    std::vector<std::string> extensions;
    // Both ends lie outside the known types and give nil; 3 and 5 share one extension.
    for (int type : {-1, 0, 1, 2, 3, 4, 5, 6})
        extensions.push_back(textOf(extensionForFileType(type).get()));
    EXPECT_EQ(extensions, (std::vector<std::string> {"nil", "tiff", "bmp", "gif", "jpg", "png", "jpg", "nil"}));
    // The option starts with a space so that it can be appended to a tag, and it leaves the height
    // out.
    EXPECT_EQ(widthOptionForSize(Size {100.5, 20})->utf8(), " width=\"100.500000\"");
    EXPECT_EQ(widthOptionForSize(Size {2000, 20})->utf8(), " width=\"480.000000\"") << "capped at the largest HTML width";
}
