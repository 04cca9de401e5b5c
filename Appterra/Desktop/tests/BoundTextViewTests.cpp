/*
 * Checks how a text view and an attribute of the selected article are kept in step, as plain text
 * in "note" and as rich text data in "picture". A selection or a changed value flows from the
 * display group into the view. Text flows back when the view loses the focus, when the context is
 * saved, or when a test calls populateToDisplayGroup() itself. Tests that replace the text in code
 * use that last way, since no edit by keyboard is there to end. The association is reached through
 * the view's delegate.
 */
#include "BoundTestSupport.h"

#include "Appterra/Desktop/Associations/FBTextViewAssociation.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Text/RTF.h"
#include "Platform/Graphics/Text/RTFD.h"
#include "Platform/Graphics/Text/TextAttachment.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/Text/TextView.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Rich text as another program writes it: a font table, a colour table and Windows code-page
// escapes.
const char* const storedRTF = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;}{\\colortbl;\\red255\\green0\\blue0;}"
                              "\\f0\\fs24 \\cf1 f\\'fcr M\\'fcller}";

// Gives two digits a byte, as an SQLite X'...' literal needs: "{\rt" becomes 7B5C7274. The cast
// keeps a byte above 7F from being formatted as a negative number where char is signed.
std::string hexOf(std::string_view bytes)
{
    std::string hex;
    for (char each : bytes)
        hex += fmt::format("{:02X}", static_cast<unsigned char>(each));
    return hex;
}

class BoundTextViewTest : public BoundControlTest {
protected:
    void SetUp() override
    {
        BoundControlTest::SetUp();
        // The name order gives index 0 text and two bytes of data, index 1 neither, and index 2
        // rich text. The RTF goes in as hex because the apostrophes of its escapes would end a
        // quoted SQL string.
        runSQL(*file, "INSERT INTO TEST_ARTICLE (ID, NAME, NOTE, PICTURE) VALUES (1, 'Anvil', 'Hello world', X'0102'), (2, 'Bolt', NULL, NULL),"
                      " (3, 'Crate', NULL, X'" + hexOf(storedRTF) + "');");
        articles = fetchedGroup("Test_Article", "name");
    }

    // A text view in a shown window, bound to the key and made editable.
    Ref<TextView> boundView(const char* key, bool richText)
    {
        // The view's kind is set and the association bound before the connection is made. The
        // refresh at the end puts the view in its state for no selection, which is not editable
        // although the association allows editing. The fixture keeps the association and the
        // window until TearDown.
        auto view = make<TextView>(makeRect(10, 10, 300, 200));
        view->setRichText(richText);
        showInWindow(*view);
        auto association = FBAssociation::associationWithObject<FBTextViewAssociation>(view.get());
        association->setDisplayObjectIsEditable(true);
        association->bindAspect(&"value"_key, articles.get(), text(key).get());
        connect(association)->subjectChanged();
        return view;
    }

    void select(int64_t index)
    {
        articles->selectObjectAtIndex(index);
        endOfEvent();
    }

    // Reads the object and not the view, so it tells whether an edit has been written. An object
    // must be selected; a null result means the attribute has no value.
    Ref<Object> stored(const char* key) const { return articles->selectedObject()->valueForKey(*text(key)); }

    Ref<OVDisplayGroup> articles;
};

} // namespace

TEST_F(BoundTextViewTest, AnEditIsWrittenWhenItEndsAndAnEmptyTextStoresNoValue)
{
    auto view = boundView("note", false);
    EXPECT_FALSE(view->isEditable()) << "no object selected";
    select(0);
    EXPECT_EQ(view->string()->utf8(), "Hello world");
    EXPECT_TRUE(view->isEditable());

    Window& window = *view->window();
    ASSERT_TRUE(window.makeFirstResponder(view.get()));
    // With everything selected, the typed text replaces the old one instead of being inserted into
    // it.
    view->selectAll(nullptr);
    postText(window, "Hi");
    deliverPostedInput();
    EXPECT_EQ(textOfValue(stored("note").get()), "Hello world") << "written when the edit ends";
    // Taking the focus away is what ends the edit, so the value is compared just before and just
    // after this line.
    ASSERT_TRUE(window.makeFirstResponder(nullptr));
    EXPECT_EQ(textOfValue(stored("note").get()), "Hi");

    ASSERT_TRUE(window.makeFirstResponder(view.get()));
    view->selectAll(nullptr);
    pressKey(window, Qt::Key_Backspace);
    ASSERT_TRUE(window.makeFirstResponder(nullptr));
    EXPECT_EQ(stored("note"), nullptr) << "an empty text is no value, not an empty text";
}

TEST_F(BoundTextViewTest, ARedisplayKeepsASelectionInsideTheNewText)
{
    auto view = boundView("note", false);
    select(0);
    // The first five characters fit into "Hello there, world" with its 18 characters, so the
    // selection stays. "Hey" has only three, so the same range can't be kept.
    view->setSelectedRange(Range {0, 5});
    articles->setSelectedObjectValue(text("Hello there, world").get(), *text("note"));
    endOfEvent();
    EXPECT_EQ(view->selectedRange(), (Range {0, 5}));
    articles->setSelectedObjectValue(text("Hey").get(), *text("note"));
    endOfEvent();
    EXPECT_NE(view->selectedRange(), (Range {0, 5})) << "the selection lay beyond the new text";
}

// A text view clicked while another value of the object is written (the edit of a field ending)
// keeps the focus and its caret at the end: the typing that follows goes into it.
TEST_F(BoundTextViewTest, AFocusedTextViewKeepsTheFocusWhenAnotherValueOfItsObjectChanges)
{
    auto view = boundView("note", false);
    select(0);
    Window& window = *view->window();
    ASSERT_TRUE(window.makeFirstResponder(view.get()));
    // "Hello world" has 11 characters. Had the refresh moved the caret to the start, the typed
    // mark would come first; had it taken the focus, the mark would not arrive at all.
    view->setSelectedRange(Range {11, 0});
    articles->setSelectedObjectValue(text("Anvil 2").get(), *text("name"));
    endOfEvent();
    EXPECT_EQ(window.firstResponder(), view.get());
    postText(window, "!");
    deliverPostedInput();
    ASSERT_TRUE(window.makeFirstResponder(nullptr));
    EXPECT_EQ(textOfValue(stored("note").get()), "Hello world!");
}

TEST_F(BoundTextViewTest, SavingWhileTypingWritesTheTextFirstAndGivesTheFocusBack)
{
    auto view = boundView("note", false);
    // Bolt has no note, so what is typed is the whole text.
    select(1);
    Window& window = *view->window();
    ASSERT_TRUE(window.makeFirstResponder(view.get()));
    postText(window, "typed");
    deliverPostedInput();
    // The view still has the focus here, so the save itself has to end the edit before it writes
    // the row. The file is queried, not the object, to prove that the text got that far.
    context->saveChanges();
    EXPECT_EQ(rowsInFile(*file, "SELECT NOTE FROM TEST_ARTICLE WHERE ID = 2"), (std::vector<std::vector<std::string>> {{"typed"}}));
    EXPECT_EQ(window.firstResponder(), view.get());
}

TEST_F(BoundTextViewTest, AViewThatDoesNotFitTheAttributeLeavesTheStoredValue)
{
    auto view = boundView("picture", false);
    select(0);
    auto association = as<FBTextViewAssociation>(view->delegate());
    // Setting the string stores nothing by itself. The log capture starts after it and before the
    // write, so that the last line logged is the one about the mismatch: a plain text view can't
    // supply the data this attribute holds.
    view->setString(*text("plain"));
    LogCapture log;
    EXPECT_FALSE(association->populateToDisplayGroup());
    EXPECT_EQ(as<Data>(stored("picture").get())->length(), 2u) << "the stored data stays";
    EXPECT_NE(log.lines.back().find("isRichText/valueClass mismatch!"), std::string::npos);
}

TEST_F(BoundTextViewTest, RichTextIsReadFromRTFAndStoredWithItsBoldAndItalicRuns)
{
    auto view = boundView("picture", true);
    // Crate's RTF writes each ü as the code-page escape FC, so this also checks that the escapes
    // are decoded.
    select(2);
    EXPECT_EQ(view->string()->utf8(), "für Müller");

    auto runs = make<MutableAttributedString>(*text("fett und kursiv"), nullptr);
    // In "fett und kursiv" the first word covers 0 to 3 and the last 9 to 14. The text between
    // them gets no font, and the check below looks at the first character of each run.
    runs->addAttribute(*String::withUTF8(FontAttributeName), Font::fontWithName(*"Helvetica-Bold"_s, 12).get(), Range {0, 4});
    runs->addAttribute(*String::withUTF8(FontAttributeName), Font::fontWithName(*"Helvetica-Oblique"_s, 12).get(), Range {9, 6});
    view->textStorage().setAttributedString(*runs);
    ASSERT_TRUE(as<FBTextViewAssociation>(view->delegate())->populateToDisplayGroup());
    Ref<String> error;
    auto back = attributedStringFromRTF(*as<Data>(this->stored("picture").get()), &error);
    ASSERT_NE(back, nullptr);
    for (const auto& [index, font] : std::vector<std::pair<size_t, const char*>> {{0, "Helvetica-Bold"}, {9, "Helvetica-Oblique"}})
        EXPECT_EQ(as<Font>(back->attributeAtIndex(*String::withUTF8(FontAttributeName), index, nullptr))->fontName()->utf8(), font);
}

// Pictures stored as RTFD show in the view and are stored again with the text; a text without
// any is stored as RTF unless the view imports graphics.
TEST_F(BoundTextViewTest, PicturesReadFromRTFDAreStoredAgainWithTheText)
{
    auto view = boundView("picture", true);
    select(0);
    // The character FFFC at index 4 is the placeholder that carries the attachment, so the
    // attribute covers just that one character.
    auto withPicture = make<MutableAttributedString>(*String::withCharacters(u"see \uFFFC"), nullptr);
    Ref<Data> png = BitmapImageRep::imageRepWithPixelsWide(6, 4, false)->representationUsingType(BitmapImageFileType::PNG, nullptr);
    auto file = FileWrapper::regularFileWithContents(*png);
    file->setFilename(text("dot.png").get());
    withPicture->addAttribute(*String::withUTF8(AttachmentAttributeName), make<TextAttachment>(file).get(), Range {4, 1});
    // The data is put into the object directly, and selecting another row and then this one again
    // makes the view load it.
    articles->selectedObject()->takeValueForKey(rtfdFromAttributedString(*withPicture).get(), *text("picture"));
    select(1);
    select(0);
    ASSERT_EQ(view->string()->characters(), u"see \uFFFC");
    auto* shown = as<TextAttachment>(view->textStorage().attributeAtIndex(*String::withUTF8(AttachmentAttributeName), 4, nullptr));
    ASSERT_NE(shown, nullptr) << "the picture is shown";
    EXPECT_EQ(shown->attachmentCell()->cellSize(), (Size {6, 4}));

    auto association = as<FBTextViewAssociation>(view->delegate());
    struct Case {
        bool picture;
        bool importsGraphics;
        const char* format;
    };
    // The case with the picture must come first, because the others replace the text and the
    // picture is gone from then on. The picture alone is enough for RTFD; plain words become RTF,
    // or RTFD once the view imports graphics.
    for (const Case& each : {Case {true, false, "rtfd"}, Case {false, false, "{\\rt"}, Case {false, true, "rtfd"}}) {
        SCOPED_TRACE(std::string(each.format) + (each.importsGraphics ? " importing graphics" : ""));
        if (!each.picture)
            view->setString(*text("words"));
        view->setImportsGraphics(each.importsGraphics);
        ASSERT_TRUE(association->populateToDisplayGroup());
        auto* data = as<Data>(stored("picture").get());
        ASSERT_NE(data, nullptr);
        // The first four bytes tell the formats apart. Reading back then tries RTFD first and
        // falls back to RTF.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->bytes()), 4), each.format);
        Ref<AttributedString> back = attributedStringFromRTFD(*data, nullptr);
        if (!back)
            back = attributedStringFromRTF(*data, nullptr);
        ASSERT_NE(back, nullptr);
        // "words" has five characters, so index 4 exists and simply has no attachment; the length
        // check covers a shorter text.
        auto* picture = as<TextAttachment>(back->length() > 4 ? back->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), 4, nullptr) : nullptr);
        EXPECT_EQ(picture != nullptr, each.picture);
        if (picture)
            EXPECT_TRUE(picture->fileWrapper()->regularFileContents()->isEqual(png.get()));
    }
}
