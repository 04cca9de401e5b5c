/*
 * Drives text views inside shown windows and checks that the text storage, the Qt editor widget
 * that displays it and the delegate or subclass hooks agree with each other. Most tests change one
 * side (posted keys, an edit of the storage, the pasteboard, the font panel) and read the outcome
 * from another side. Input that is posted is followed by deliverPostedInput before anything is
 * read. Ranges count UTF-16 units throughout, so an emoji takes two places and an attachment takes
 * one. Drawing is checked by caching the window's content view into a bitmap and looking at its
 * pixels.
 */
#include "GuiTestSupport.h"
#include "ViewPictureSupport.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Bridge/QtFontBridge.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Graphics/Text/RTFD.h"
#include "Platform/Graphics/Text/TextAttachment.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/Panels/FontPanel.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Panels/PanelNative.h"
#include "Platform/Gui/Text/FontManager.h"
#include "Platform/Gui/Text/LayoutManager.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"

#include <QFontDialog>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextOption>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// Counts the delegate callbacks so that a test can compare them with the edits it made. The one
// question it answers, whether editing may end, is steered from outside through letsEnd.
class TextRecorder : public Object, public TextViewDelegate {
    OBJECT_CLASS(TextRecorder)
public:
    int begins = 0;
    int changes = 0;
    int ends = 0;
    // With false here, textShouldEndEditing holds the view as first responder; the typing test
    // uses that to show that a refused attempt is not counted in ends.
    bool letsEnd = true;
    void textDidBeginEditing(Notification*) override { ++begins; }
    void textDidChange(Notification*) override { ++changes; }
    void textDidEndEditing(Notification*) override { ++ends; }
    bool textShouldEndEditing(TextView*) override { return letsEnd; }
};

// The fixture shared by most tests: a shown window filled by one text view that is already first
// responder, with a recorder as its delegate. It holds references to all three, so the raw pointer
// given to setDelegate stays valid while the fixture lives.
struct TextWindow {
    Ref<Window> window = makeShownWindow(makeRect(100, 100, 300, 200));
    Ref<TextView> textView = make<TextView>(makeRect(0, 0, 300, 200));
    Ref<TextRecorder> delegate = make<TextRecorder>();
    // Null when the view's native widget is not a QTextEdit, so tests that depend on it assert it
    // first.
    QTextEdit* editor = nullptr;

    // The order matters: the delegate is in place before the view becomes first responder, so no
    // callback of the editing that follows is missed, and the widget is looked up only after the
    // view has joined a window.
    TextWindow()
    {
        window->contentView()->addSubview(*textView);
        textView->setDelegate(delegate.get());
        window->makeFirstResponder(textView.get());
        editor = dynamic_cast<QTextEdit*>(nativeWidgetOfView(*textView));
    }
    ~TextWindow() { window->close(); }
};

// A text view that marks its top left corner with a red square over its text.
class MarkedTextView : public TextView {
    OBJECT_CLASS(MarkedTextView)
public:
    using TextView::TextView;
    // Paints only the square and leaves the text to the view; the count tells a test that the
    // override was reached even if the pixels come out wrong.
    void drawRect(const Rect&) override
    {
        ++draws;
        Color::redColor()->set();
        BezierPath::fillRect(makeRect(10, 10, 20, 20));
    }
    int draws = 0;
};

} // namespace

DEFINE_CLASS(TextRecorder, Object, c.adopts<TextViewDelegate>(););
DEFINE_CLASS(MarkedTextView, TextView);

TEST(TextView, ASubclassDrawsOverItsText)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto textView = make<MarkedTextView>(makeRect(0, 0, 300, 200));
    textView->setString(*"Some text under the mark"_s);
    window->contentView()->addSubview(*textView);

    View& content = *window->contentView();
    // The bitmap covers the whole content view rather than just the text view, so it shows the
    // order in which the editor and the subclass's drawing end up on screen.
    Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(content.bounds());
    content.cacheDisplayInRect(content.bounds(), *bitmap);
    EXPECT_GT(textView->draws, 0);
    // The view is flipped: the square lies 10 points below its top, inside the editor's frame.
    std::array<unsigned, 4> pixel {};
    // The square spans 10 to 30 on both axes, so (20, 20) is its middle and (60, 60) further down
    // lies well outside it.
    bitmap->getPixel(pixel, 20, 20);
    EXPECT_EQ(pixel, (std::array<unsigned, 4> {255, 0, 0, 255}));
    bitmap->getPixel(pixel, 60, 60);
    EXPECT_NE(pixel, (std::array<unsigned, 4> {255, 0, 0, 255})) << "only the square is red";
    window->close();
}

TEST(TextViews, TypedCharactersLieAtTheirUTF16RangeOfTheStorage)
{
    TextWindow text;
    ASSERT_NE(text.editor, nullptr);
    // Plain letters are delivered first, so the characters that follow are inserted at index 2
    // rather than into an empty storage.
    postText(*text.window, "ab");
    deliverPostedInput();
    postText(*text.window, QString::fromUtf8("é😀"));
    deliverPostedInput();
    TextStorage& storage = text.textView->textStorage();
    EXPECT_EQ(storage.string()->utf8(), "abé😀");
    // After "ab" at 0 and 1, é takes unit 2 and 😀 takes units 3 and 4. The typed pair is therefore
    // the range {2, 3}, and the caret ends at 5 although only four characters were typed.
    EXPECT_EQ(storage.string()->substringWithRange(Range {2, 3})->utf8(), "é😀");
    EXPECT_EQ(storage.editedRange(), (Range {3, 2})) << "the last edit typed the two units of 😀";
    EXPECT_EQ(text.textView->selectedRange(), (Range {5, 0}));
    EXPECT_EQ(text.delegate->begins, 1);
    // One change for each typed character: a, b, é and 😀. The two units of the emoji arrive as a
    // single edit.
    EXPECT_EQ(text.delegate->changes, 4);

    // A change in code shows in the editor; a selection in code selects there.
    storage.replaceCharactersInRange(Range {0, 2}, *"xyz"_s);
    EXPECT_EQ(text.editor->toPlainText().toStdString(), "xyzé😀");
    // Replacing two units by three moved é to 3 and 😀 to 4 and 5, so {3, 3} selects both.
    // Backspace then removes the selection as a whole and leaves "xyz".
    text.textView->setSelectedRange(Range {3, 3});
    EXPECT_EQ(text.editor->textCursor().selectedText().toStdString(), "é😀");
    postKey(*text.window, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(0x08)));
    deliverPostedInput();
    EXPECT_EQ(storage.string()->utf8(), "xyz");

    // A refusal must make makeFirstResponder fail and leave editing open. The single end counted
    // below belongs to the second attempt, so the refused one reported none.
    text.delegate->letsEnd = false;
    EXPECT_FALSE(text.window->makeFirstResponder(nullptr));
    text.delegate->letsEnd = true;
    EXPECT_TRUE(text.window->makeFirstResponder(nullptr));
    EXPECT_EQ(text.delegate->ends, 1);
}

// A paragraph of right-to-left letters starts at the right edge as its characters say, and at the
// left edge once the view lays every paragraph out left to right (source code).
TEST(TextViews, ARightToLeftParagraphStartsAtTheLeftOnceTheViewRunsLeftToRight)
{
    TextWindow text;
    ASSERT_NE(text.editor, nullptr);
    text.textView->setString(*String::withUTF8("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"));
    // The caret before character 0 marks where the paragraph starts. It is measured before and
    // after the direction is set, and the margin of 50 points keeps a small shift from passing as
    // a change of side.
    const double natural = text.textView->insertionPointRectForCharacterIndex(0).origin.x;
    text.textView->setBaseWritingDirection(TextView::WritingDirection::LeftToRight);
    const double leftToRight = text.textView->insertionPointRectForCharacterIndex(0).origin.x;
    EXPECT_LT(leftToRight + 50, natural);
    EXPECT_EQ(text.editor->document()->defaultTextOption().textDirection(), Qt::LeftToRight);
}

// A document's storage set on the view: shown, its changes in code shown, typing edits it; the
// view's storage before no longer reaches the view.
TEST(TextViews, ASetStorageIsShownAndEditedAndTheOneBeforeIsLeft)
{
    TextWindow text;
    ASSERT_NE(text.editor, nullptr);
    // The extra reference keeps the first storage alive after the view has let go of it, so it can
    // still be edited to show that the edit goes nowhere.
    Ref<TextStorage> before(&text.textView->textStorage());
    auto document = make<TextStorage>();
    document->replaceCharactersInRange(Range {0, 0}, *make<AttributedString>("Zwei"_s, nullptr));
    text.textView->setTextStorage(*document);
    EXPECT_EQ(&text.textView->textStorage(), document.get());
    EXPECT_EQ(text.editor->toPlainText().toStdString(), "Zwei");
    before->replaceCharactersInRange(Range {0, 0}, *make<AttributedString>("old"_s, nullptr));
    EXPECT_EQ(text.editor->toPlainText().toStdString(), "Zwei");
    // Index 4 is the end of "Zwei", so this is a pure insertion by code. It shows that the view
    // follows the new storage and did not merely copy its text when it was set.
    document->replaceCharactersInRange(Range {4, 0}, *make<AttributedString>(" drei"_s, nullptr));
    EXPECT_EQ(text.editor->toPlainText().toStdString(), "Zwei drei");
    // The caret is put at the start so that the place of the typed "x" is known.
    text.textView->setSelectedRange(Range {0, 0});
    postText(*text.window, "x");
    deliverPostedInput();
    EXPECT_EQ(document->string()->utf8(), "xZwei drei");
    EXPECT_EQ(before->string()->utf8(), "old");
}

TEST(TextViews, TabTypesATabAndPastingTakesTextOnly)
{
    TextWindow text;
    postText(*text.window, "a");
    // Tab could also move the focus to another view. The test asks for both results: the character
    // is in the text, and the text view is still first responder.
    postKey(*text.window, Qt::Key_Tab, Qt::NoModifier, "\t");
    postText(*text.window, "b");
    deliverPostedInput();
    EXPECT_EQ(text.textView->string()->utf8(), "a\tb");
    EXPECT_EQ(text.window->firstResponder(), text.textView.get());

    QMimeData picture;
    picture.setImageData(QImage(4, 4, QImage::Format_RGB32));
    QMimeData mixed;
    mixed.setImageData(QImage(4, 4, QImage::Format_RGB32));
    mixed.setText("c");
    // The caret goes to the end so that the pasted "c" lands behind "a", tab and "b".
    text.editor->moveCursor(QTextCursor::End);
    QTextEdit& editor = *text.editor;
    // Both functions are protected in QTextEdit. Naming them through a derived class gives access,
    // while the resulting pointers are still members of QTextEdit and can be applied to the real
    // editor. The calls stay virtual, so overrides in the editor's own class are the ones that
    // run.
    struct Inserter : QTextEdit {
        static void insert(QTextEdit& edit, const QMimeData& data) { (edit.*(&Inserter::insertFromMimeData))(&data); }
        static bool can(QTextEdit& edit, const QMimeData& data) { return (edit.*(&Inserter::canInsertFromMimeData))(&data); }
    };
    EXPECT_FALSE(Inserter::can(editor, picture));
    // Data holding both a picture and text is accepted for its text alone, whereas the picture
    // without text was turned down above.
    Inserter::insert(editor, mixed);
    deliverPostedInput();
    EXPECT_EQ(text.textView->string()->utf8(), "a\tbc");
    EXPECT_FALSE(text.textView->importsGraphics());
}

// RTFD on the pasteboard brings its pictures into a rich-text view that imports graphics; another
// view takes the pasteboard's text alone.
TEST(TextViews, AViewThatImportsGraphicsPastesRTFDWithItsPictures)
{
    TextWindow text;
    // U+FFFC is the character that stands for an attachment; the attribute added at {1, 1} below
    // ties the picture file to it.
    auto copied = make<MutableAttributedString>(*String::withCharacters(u"y\uFFFC"), nullptr);
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(10, 6, false);
    Ref<Data> png = bitmap->representationUsingType(BitmapImageFileType::PNG, nullptr);
    auto file = FileWrapper::regularFileWithContents(*png);
    file->setFilename(String::withUTF8("dot.png").get());
    copied->addAttribute(*String::withUTF8(AttachmentAttributeName), make<TextAttachment>(file).get(), Range {1, 1});
    Pasteboard& general = Pasteboard::generalPasteboard();
    const Ref<String> stringType = String::withUTF8(PasteboardType::String), rtfdType = String::withUTF8(PasteboardType::RTFD);
    // Both types are declared before their data is set. With text and RTFD on offer together, what
    // gets pasted depends on the view's setting and not on what the pasteboard holds.
    general.declareTypes(*Array::withObjects({stringType, rtfdType}), nullptr);
    general.setString(*"y"_s, *stringType);
    general.setData(rtfdFromAttributedString(*copied).get(), *rtfdType);

    text.textView->performTextCommand(TextCommand::Paste);
    EXPECT_EQ(text.textView->string()->utf8(), "y") << "the text alone";
    text.textView->setImportsGraphics(true);
    ASSERT_TRUE(text.textView->isTextCommandEnabled(TextCommand::Paste));
    text.textView->performTextCommand(TextCommand::Paste);
    // The first paste left "y" with the caret at 1. The second adds "y" and the attachment
    // character, which makes three units, puts the caret at 3 and the attachment at index 2.
    EXPECT_EQ(text.textView->string()->characters(), u"yy\uFFFC");
    EXPECT_EQ(text.textView->selectedRange(), (Range {3, 0}));
    auto* pasted = as<TextAttachment>(text.textView->textStorage().attributeAtIndex(*String::withUTF8(AttachmentAttributeName), 2, nullptr));
    ASSERT_NE(pasted, nullptr);
    // The picture's bytes must survive the way through RTFD unchanged, not just decode to a
    // similar image.
    EXPECT_TRUE(pasted->fileWrapper()->regularFileContents()->isEqual(png.get()));
    EXPECT_EQ(pasted->attachmentCell()->cellSize(), (Size {10, 6})) << "shown as the picture";
    EXPECT_EQ(text.editor->toPlainText().toStdU16String(), u"yy\uFFFC") << "the editor shows the object";

    text.textView->setEditable(false);
    EXPECT_FALSE(text.textView->isTextCommandEnabled(TextCommand::Paste));
    // The command is performed even though it is reported as disabled, to show that the view
    // itself also refuses it: the length stays 3.
    text.textView->performTextCommand(TextCommand::Paste);
    EXPECT_EQ(text.textView->string()->length(), 3u);
}

TEST(TextViews, AFontChosenInTheFontPanelReachesTheFirstResponderTextView)
{
    TextWindow text;
    text.textView->setString(*"Summe"_s);
    text.textView->setSelectedRange(Range {0, 5});
    FontPanel& panel = FontPanel::sharedFontPanel();
    panel.orderFront(nullptr);
    // The panel takes the key state away from the text window, yet the chosen font must still
    // reach the text view that is first responder there.
    panel.makeKeyWindow();
    auto* dialog = dynamic_cast<EmbeddedWidgetView*>(panel.contentView())->widget()->findChild<QFontDialog*>();
    ASSERT_NE(dialog, nullptr);
    Ref<Font> chosen = Font::fontWithName(*"Helvetica-Bold"_s, 18);
    // Setting the dialog's font from code stands in for a person's choice. The storage is read
    // straight afterwards, so the change has to arrive without further input.
    dialog->setCurrentFont(qtPointSizedFontForFont(*chosen));
    auto* font = as<Font>(text.textView->textStorage().attributeAtIndex(*String::withUTF8(FontAttributeName), 0, nullptr));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pointSize(), 18);
    EXPECT_NE(font->fontName()->utf8().find("Bold"), std::string::npos) << font->fontName()->utf8();
    panel.orderOut(nullptr);

    // The font menu's Bigger goes the same way.
    Menu& menu = FontManager::sharedFontManager().fontMenu();
    // Item 3 is used by index below, so a menu of another length stops the test here instead of
    // sending some other command.
    ASSERT_EQ(menu.numberOfItems(), 5u);
    text.window->makeKeyWindow();
    text.textView->setSelectedRange(Range {0, 5});
    FontManager::sharedFontManager().modifyFont(menu.itemAtIndex(3));
    // The font is fetched again because the command gives the text another font; the pointer from
    // before still describes the old one. Bigger takes 18 points to 24, so it does not simply add
    // one.
    font = as<Font>(text.textView->textStorage().attributeAtIndex(*String::withUTF8(FontAttributeName), 0, nullptr));
    EXPECT_EQ(font->pointSize(), 24);
}

TEST(TextViews, RichTextGoesOutAndInAsRTFAndPlainTextKeepsOneFont)
{
    TextWindow text;
    text.textView->setString(*"Hallo Welt"_s);
    text.textView->textStorage().addAttribute(*String::withUTF8(ForegroundColorAttributeName), Color::colorWithDeviceRed(1, 0, 0, 1).get(),
        Range {6, 4});
    // Range {0, 10} covers both runs, the plain "Hallo " and the red "Welt" at {6, 4}. Comparing
    // whole storages afterwards checks the attributes as well as the characters.
    Ref<Data> rtf = text.textView->rtfFromRange(Range {0, 10});
    auto other = make<TextView>(makeRect(0, 0, 100, 100));
    EXPECT_TRUE(other->replaceCharactersInRangeWithRTF(Range {0, 0}, *rtf));
    EXPECT_TRUE(other->textStorage().isEqual(&text.textView->textStorage()));

    text.textView->setRichText(false);
    Range run;
    // Before the switch the colour split the text at index 6. A run that reaches from 0 to 10
    // shows that the split is gone, and the refused RTF below shows that it cannot come back that
    // way.
    text.textView->textStorage().attributesAtIndex(0, &run);
    EXPECT_EQ(run, (Range {0, 10})) << "plain text has one set of attributes";
    EXPECT_FALSE(text.textView->replaceCharactersInRangeWithRTF(Range {0, 0}, *rtf));
}

namespace {

// A cell of a solid colour that reaches `depth` below the baseline.
class SolidCell : public Object, public TextAttachmentCell {
public:
    SolidCell(Size size, double depth, Ref<Color> color) : size_(size), depth_(depth), color_(std::move(color)) {}
    Size cellSize() const override { return size_; }
    // A negative y means below the baseline: a depth of 6 gives {0, -6}, and a depth of 0 stands
    // the cell on the line.
    Point cellBaselineOffset() const override { return Point {0, -depth_}; }
    // Fills the complete frame it is given, so the coloured pixels found later measure that frame
    // directly. The control view is kept only for comparison and is not owned.
    void drawWithFrame(Rect frame, Object* controlView) override
    {
        drawnIn = controlView;
        color_->set();
        BezierPath::fillRect(frame);
    }
    Object* drawnIn = nullptr;

private:
    Size size_;
    double depth_;
    Ref<Color> color_;
};

} // namespace

// An attachment character takes its cell's size, the cell's baseline on the line's (a cell
// reaching 6 points below it), and is drawn by the cell with the view as its control view.
TEST(TextViews, AnAttachmentIsLaidOutAtItsCellsSizeOnTheBaselineAndDrawnByIt)
{
    TextWindow text;
    auto blue = make<SolidCell>(Size {30, 20}, 6, Color::blueColor());
    auto green = make<SolidCell>(Size {12, 10}, 0, Color::greenColor());
    auto font = Font::fontWithName(*"Helvetica"_s, 24);
    // Neither "a" nor "c" has a descender, so the lowest dark pixels of these letters can serve as
    // the baseline.
    auto attributed = make<MutableAttributedString>(*"ac"_s, Dictionary::withEntries({{String::withUTF8(FontAttributeName), font}}).get());
    for (SolidCell* cell : {blue.get(), green.get()}) {
        auto attachment = make<TextAttachment>();
        attachment->setAttachmentCell(cell);
        // The attachment characters carry the same font as the letters, so the whole line is set
        // in one font and only the cells differ in height.
        attributed->appendAttributedString(*make<AttributedString>(String::withCharacters(std::u16string(1, AttachmentCharacter)),
            Dictionary::withEntries({{String::withUTF8(FontAttributeName), font}, {String::withUTF8(AttachmentAttributeName), attachment}}).get()));
    }
    text.textView->textStorage().setAttributedString(*attributed);
    // The caret stands right of the cells, away from the letters.
    text.textView->setSelectedRange(Range {4, 0});

    View& content = *text.window->contentView();
    Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(content.bounds());
    content.cacheDisplayInRect(content.bounds(), *bitmap);
    EXPECT_EQ(blue->drawnIn, text.textView.get());
    // The colour limits leave room for slight blending at the edges while still telling blue,
    // green and the dark letters apart.
    const PixelBounds blueBounds = boundsOfPixels(*bitmap, [](const auto& p) { return p[0] < 30 && p[1] < 30 && p[2] > 220; });
    const PixelBounds greenBounds = boundsOfPixels(*bitmap, [](const auto& p) { return p[0] < 30 && p[1] > 220 && p[2] < 30; });
    // The sizes and distances below mean something only if pixels of both colours were found, so
    // the test stops here otherwise.
    ASSERT_GE(blueBounds.top, 0);
    ASSERT_GE(greenBounds.top, 0);
    // The bounds include both end rows: rows 10 to 29, for example, give 29 - 10 + 1 = 20.
    // Comparing this with the cell's 20 points relies on one pixel per point.
    EXPECT_EQ(blueBounds.bottom - blueBounds.top + 1, 20);
    EXPECT_EQ(blueBounds.right - blueBounds.left + 1, 30);
    EXPECT_EQ(greenBounds.right - greenBounds.left + 1, 12);
    // The letters "ac" stand left of the cells; their lowest dark row is the line's baseline.
    const PixelBounds letters = boundsOfPixels(*bitmap, [](const auto& p) { return p[0] < 100 && p[1] < 100 && p[2] < 100; }, 0, blueBounds.left - 1);
    ASSERT_GE(letters.bottom, 0);
    EXPECT_NEAR(blueBounds.bottom - letters.bottom, 6, 1) << "the blue cell reaches 6 points below the baseline";
    EXPECT_NEAR(greenBounds.bottom - letters.bottom, 0, 1) << "the green cell stands on it";
    EXPECT_EQ(text.textView->string()->length(), 4u);
}

namespace {

// A text view as a document editor makes one: it chooses what typed text carries, may refuse
// changes, sees keys first and may hide its caret.
class GuardedTextView : public TextView {
    OBJECT_CLASS(GuardedTextView)
public:
    using TextView::TextView;
    // Adds a mark to a mutable copy of the inherited attributes, so the dictionary the base class
    // returned is left alone. Finding the mark in the storage later proves that typed text took
    // its attributes from this override. The counter is mutable because the method is const.
    Ref<Dictionary> typingAttributes() const override
    {
        ++typingQuestions;
        auto attributes = as<MutableDictionary>(TextView::typingAttributes()->mutableCopy());
        attributes->setObjectForKey("typed"_s.get(), "mark");
        return attributes;
    }
    // The range is recorded before the answer is chosen, so refused changes appear in asked too.
    bool shouldChangeTextInRange(Range range, const String* replacement) override
    {
        asked.push_back(range);
        return refuses ? false : TextView::shouldChangeTextInRange(range, replacement);
    }
    void didChangeText() override
    {
        ++changes;
        TextView::didChangeText();
    }
    // For "q" the base class is not called, so the key goes no further than this view. Other keys,
    // and a null event, are passed on.
    void keyDown(Event* event) override
    {
        if (event && event->characters()->isEqualToString("q"_s.get())) {
            ++swallowed;
            return;
        }
        TextView::keyDown(event);
    }
    bool shouldDrawInsertionPoint() const override { return !hidesCaret; }

    mutable int typingQuestions = 0;
    std::vector<Range> asked;
    bool refuses = false;
    int changes = 0;
    int swallowed = 0;
    bool hidesCaret = false;
};

} // namespace

DEFINE_CLASS(GuardedTextView, TextView);

// Edits made by code while the person has text selected: the selection is kept, and the selected
// text keeps the colour its storage gives it, whether the edit rewrote it or lay elsewhere.
TEST(TextViews, AnEditByCodeLeavesTheSelectedTextItsOwnColour)
{
    TextWindow w;
    TextStorage& storage = w.textView->textStorage();
    const Ref<String> colourKey = String::withUTF8(ForegroundColorAttributeName);
    storage.replaceCharactersInRange(Range {0, 0}, *make<AttributedString>("one two three"_s, nullptr));
    storage.addAttribute(*colourKey, Color::redColor().get(), Range {0, 7});
    w.textView->setSelectedRange(Range {0, 7});
    // A cursor's charFormat describes the character before its position, so position 2 reads the
    // character at index 1 and position 6 the one at index 5. Both lie inside the selected {0, 7}.
    // The colour comes from the editor's document and not from the storage.
    auto shownColour = [&w](int position) {
        QTextCursor cursor(w.editor->document());
        cursor.setPosition(position);
        return cursor.charFormat().foreground().color().name().toStdString();
    };
    // "three" at {8, 5} lies just past the selection, with only the space at 7 between them.
    storage.replaceCharactersInRange(Range {8, 5}, *make<AttributedString>("four"_s, nullptr));
    EXPECT_EQ(w.editor->toPlainText().toStdString(), "one two four");
    EXPECT_EQ(w.textView->selectedRange(), (Range {0, 7}));
    EXPECT_EQ(shownColour(2), "#ff0000") << "an edit after the selection";
    EXPECT_EQ(shownColour(6), "#ff0000");

    // The selected text rewritten and coloured in one batch, as a re-indentation does.
    storage.beginEditing();
    storage.replaceCharactersInRange(Range {0, 7}, *make<AttributedString>("1 2 3 4"_s, nullptr));
    storage.addAttribute(*colourKey, Color::blueColor().get(), Range {0, 7});
    storage.endEditing();
    EXPECT_EQ(w.editor->toPlainText().toStdString(), "1 2 3 4 four");
    EXPECT_EQ(shownColour(1), "#0000ff") << "the rewritten selection";
    EXPECT_EQ(shownColour(6), "#0000ff");
}

// A storage shown through a layout manager and container: edits in code reach the editor by their
// range (a cursor of the editor's document moves with them; rebuilding the document would reset
// it), typing goes through the subclass's questions, and the layout manager may show an
// attachment at another size.
TEST(TextViews, AStorageShownThroughALayoutManagerReachesTheEditorByRangeAndTypingAsksTheView)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    auto container = make<TextContainer>(Size {300, 10000000});
    auto view = make<GuardedTextView>(makeRect(0, 0, 300, 200), *container);
    window->contentView()->addSubview(*view);
    auto storage = make<TextStorage>();
    // The storage is filled before it is connected, so the view has to pick up text that already
    // exists when the chain from storage to layout manager to container is closed.
    storage->replaceCharactersInRange(Range {0, 0}, *make<AttributedString>("one\ntwo\nthree"_s, nullptr));
    auto layoutManager = make<LayoutManager>();
    storage->addLayoutManager(layoutManager.get());
    layoutManager->addTextContainer(*container);
    EXPECT_EQ(&view->textStorage(), storage.get());
    EXPECT_EQ(view->layoutManager(), layoutManager.get());
    auto* editor = dynamic_cast<QTextEdit*>(nativeWidgetOfView(*view));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText().toStdString(), "one\ntwo\nthree");

    QTextCursor watcher(editor->document());
    // Position 9 is just before the "h" of "three". Replacing the three units of "two" by one
    // moves everything behind them back by 2, so the cursor must land at 7, again before the "h".
    watcher.setPosition(9);
    storage->replaceCharactersInRange(Range {4, 3}, *make<AttributedString>("2"_s, nullptr));
    EXPECT_EQ(editor->toPlainText().toStdString(), "one\n2\nthree");
    EXPECT_EQ(watcher.position(), 7) << "the edit was applied to its range";
    // A change of attributes alone must colour the fragment without moving the watching cursor.
    storage->addAttribute(*String::withUTF8(ForegroundColorAttributeName), Color::redColor().get(), Range {0, 3});
    EXPECT_EQ(watcher.position(), 7);
    EXPECT_EQ(editor->document()->findBlockByNumber(0).begin().fragment().charFormat().foreground().color(), QColor(Qt::red));

    // Typing: the view is asked, and typed text carries its typing attributes.
    window->makeFirstResponder(view.get());
    view->setSelectedRange(Range {3, 0});
    postText(*window, "x");
    deliverPostedInput();
    EXPECT_EQ(storage->string()->utf8(), "onex\n2\nthree");
    EXPECT_GE(view->typingQuestions, 1);
    // The "x" was typed at index 3, behind "one", so that is where the mark has to be.
    auto* mark = as<String>(storage->attributeAtIndex(*"mark"_s, 3, nullptr));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->utf8(), "typed");
    EXPECT_EQ(view->asked.back(), (Range {3, 0}));
    // One change for one typed character: the two edits made through the storage above did not
    // call didChangeText.
    EXPECT_EQ(view->changes, 1);
    postText(*window, "q");
    deliverPostedInput();
    EXPECT_EQ(view->swallowed, 1) << "the subclass's keyDown comes before the editor";
    EXPECT_EQ(storage->string()->utf8(), "onex\n2\nthree");
    view->refuses = true;
    postText(*window, "y");
    deliverPostedInput();
    EXPECT_EQ(storage->string()->utf8(), "onex\n2\nthree") << "a refused change is not made";
    EXPECT_EQ(editor->toPlainText().toStdString(), "onex\n2\nthree") << "and the editor shows the text again";

    // The caret, and the index under a point.
    view->hidesCaret = true;
    // The view asks shouldDrawInsertionPoint when its caret state is updated; changing the flag by
    // itself tells it nothing. A cursor width of 0 makes Qt draw no caret.
    view->updateInsertionPointStateAndRestartTimer(true);
    EXPECT_EQ(editor->cursorWidth(), 0);
    view->hidesCaret = false;
    view->updateInsertionPointStateAndRestartTimer(true);
    EXPECT_EQ(editor->cursorWidth(), 1);
    // cursorRect answers in the viewport's coordinates, so the point is mapped to the editor
    // before the view is asked. The second line begins at index 5, after "onex" and its line
    // break.
    const QRect secondLine = editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(1)));
    const QPoint inView = editor->viewport()->mapTo(editor, secondLine.center());
    EXPECT_EQ(view->characterIndexForInsertionAtPoint(Point {double(inView.x()), double(inView.y())}), 5u);

    // An attachment shown at the layout manager's size, which moves with the text before it.
    auto cell = make<SolidCell>(Size {30, 20}, 0, Color::blueColor());
    auto attachment = make<TextAttachment>();
    attachment->setAttachmentCell(cell.get());
    // The view still refuses changes at this point, but that answer concerns typing; an edit made
    // through the storage goes in regardless.
    storage->appendAttributedString(*make<AttributedString>(String::withCharacters(std::u16string(1, AttachmentCharacter)),
        Dictionary::withEntries({{String::withUTF8(AttachmentAttributeName), attachment}}).get()));
    // The text had 12 units, so the attachment sits at index 12 of 13.
    const size_t at = storage->length() - 1;
    EXPECT_EQ(view->shownAttachmentSize(*attachment, at), (Size {30, 20}));
    // Without a size from the layout manager the cell's own 30 by 20 applies; once one is set for
    // the character, it takes precedence.
    layoutManager->setAttachmentSize(Size {15, 10}, Range {at, 1});
    EXPECT_EQ(view->shownAttachmentSize(*attachment, at), (Size {15, 10}));
    view->refuses = false;
    storage->replaceCharactersInRange(Range {0, 0}, *make<AttributedString>("ab"_s, nullptr));
    // Two units inserted at the start move the attachment from 12 to 14, and its size has to move
    // along. Index 12 now holds a letter of "three" and must have no size left behind.
    EXPECT_EQ(layoutManager->attachmentSizeForGlyphAtIndex(at + 2), (Size {15, 10}));
    EXPECT_FALSE(layoutManager->attachmentSizeForGlyphAtIndex(at).has_value());
    view->setDisplayScale(2);
    // The display scale multiplies the layout manager's size: 15 by 10 at scale 2 is shown as 30
    // by 20.
    EXPECT_EQ(view->shownAttachmentSize(*attachment, at + 2), (Size {30, 20}));
    // Equal lengths show that the editor holds one character for the attachment, so indexes mean
    // the same on both sides.
    EXPECT_EQ(editor->toPlainText().length(), static_cast<int>(storage->length()));
    window->close();
}
