#include "GuiTestSupport.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Bridge/QtFontBridge.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/Panels/FontPanel.h"
#include "Platform/Gui/Panels/PanelNative.h"
#include "Platform/Gui/Text/FontManager.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"

#include <QFontDialog>
#include <QMimeData>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <array>

namespace {

class TextRecorder : public Object, public TextViewDelegate {
    OBJECT_CLASS(TextRecorder)
public:
    int begins = 0;
    int changes = 0;
    int ends = 0;
    bool letsEnd = true;
    void textDidBeginEditing(Notification*) override { ++begins; }
    void textDidChange(Notification*) override { ++changes; }
    void textDidEndEditing(Notification*) override { ++ends; }
    bool textShouldEndEditing(TextView*) override { return letsEnd; }
};

struct TextWindow {
    Ref<Window> window = makeShownWindow(makeRect(100, 100, 300, 200));
    Ref<TextView> textView = make<TextView>(makeRect(0, 0, 300, 200));
    Ref<TextRecorder> delegate = make<TextRecorder>();
    QTextEdit* editor = nullptr;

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
    Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(content.bounds());
    content.cacheDisplayInRect(content.bounds(), *bitmap);
    EXPECT_GT(textView->draws, 0);
    // The view is flipped: the square lies 10 points below its top, inside the editor's frame.
    std::array<unsigned, 4> pixel {};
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
    postText(*text.window, "ab");
    deliverPostedInput();
    postText(*text.window, QString::fromUtf8("é😀"));
    deliverPostedInput();
    TextStorage& storage = text.textView->textStorage();
    EXPECT_EQ(storage.string()->utf8(), "abé😀");
    EXPECT_EQ(storage.string()->substringWithRange(Range {2, 3})->utf8(), "é😀");
    EXPECT_EQ(storage.editedRange(), (Range {3, 2})) << "the last edit typed the two units of 😀";
    EXPECT_EQ(text.textView->selectedRange(), (Range {5, 0}));
    EXPECT_EQ(text.delegate->begins, 1);
    EXPECT_EQ(text.delegate->changes, 4);

    // A change in code shows in the editor; a selection in code selects there.
    storage.replaceCharactersInRange(Range {0, 2}, *"xyz"_s);
    EXPECT_EQ(text.editor->toPlainText().toStdString(), "xyzé😀");
    text.textView->setSelectedRange(Range {3, 3});
    EXPECT_EQ(text.editor->textCursor().selectedText().toStdString(), "é😀");
    postKey(*text.window, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(0x08)));
    deliverPostedInput();
    EXPECT_EQ(storage.string()->utf8(), "xyz");

    text.delegate->letsEnd = false;
    EXPECT_FALSE(text.window->makeFirstResponder(nullptr));
    text.delegate->letsEnd = true;
    EXPECT_TRUE(text.window->makeFirstResponder(nullptr));
    EXPECT_EQ(text.delegate->ends, 1);
}

// A document's storage set on the view: shown, its changes in code shown, typing edits it; the
// view's storage before no longer reaches the view.
TEST(TextViews, ASetStorageIsShownAndEditedAndTheOneBeforeIsLeft)
{
    TextWindow text;
    ASSERT_NE(text.editor, nullptr);
    Ref<TextStorage> before(&text.textView->textStorage());
    auto document = make<TextStorage>();
    document->replaceCharactersInRange(Range {0, 0}, *make<AttributedString>("Zwei"_s, nullptr));
    text.textView->setTextStorage(*document);
    EXPECT_EQ(&text.textView->textStorage(), document.get());
    EXPECT_EQ(text.editor->toPlainText().toStdString(), "Zwei");
    before->replaceCharactersInRange(Range {0, 0}, *make<AttributedString>("old"_s, nullptr));
    EXPECT_EQ(text.editor->toPlainText().toStdString(), "Zwei");
    document->replaceCharactersInRange(Range {4, 0}, *make<AttributedString>(" drei"_s, nullptr));
    EXPECT_EQ(text.editor->toPlainText().toStdString(), "Zwei drei");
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
    text.editor->moveCursor(QTextCursor::End);
    QTextEdit& editor = *text.editor;
    struct Inserter : QTextEdit {
        static void insert(QTextEdit& edit, const QMimeData& data) { (edit.*(&Inserter::insertFromMimeData))(&data); }
        static bool can(QTextEdit& edit, const QMimeData& data) { return (edit.*(&Inserter::canInsertFromMimeData))(&data); }
    };
    EXPECT_FALSE(Inserter::can(editor, picture));
    Inserter::insert(editor, mixed);
    deliverPostedInput();
    EXPECT_EQ(text.textView->string()->utf8(), "a\tbc");
    EXPECT_FALSE(text.textView->importsGraphics());
}

TEST(TextViews, AFontChosenInTheFontPanelReachesTheFirstResponderTextView)
{
    TextWindow text;
    text.textView->setString(*"Summe"_s);
    text.textView->setSelectedRange(Range {0, 5});
    FontPanel& panel = FontPanel::sharedFontPanel();
    panel.orderFront(nullptr);
    panel.makeKeyWindow();
    auto* dialog = dynamic_cast<EmbeddedWidgetView*>(panel.contentView())->widget()->findChild<QFontDialog*>();
    ASSERT_NE(dialog, nullptr);
    Ref<Font> chosen = Font::fontWithName(*"Helvetica-Bold"_s, 18);
    dialog->setCurrentFont(qtPointSizedFontForFont(*chosen));
    auto* font = as<Font>(text.textView->textStorage().attributeAtIndex(*String::withUTF8(FontAttributeName), 0, nullptr));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pointSize(), 18);
    EXPECT_NE(font->fontName()->utf8().find("Bold"), std::string::npos) << font->fontName()->utf8();
    panel.orderOut(nullptr);

    // The font menu's Bigger goes the same way.
    Menu& menu = FontManager::sharedFontManager().fontMenu();
    ASSERT_EQ(menu.numberOfItems(), 5u);
    text.window->makeKeyWindow();
    text.textView->setSelectedRange(Range {0, 5});
    FontManager::sharedFontManager().modifyFont(menu.itemAtIndex(3));
    font = as<Font>(text.textView->textStorage().attributeAtIndex(*String::withUTF8(FontAttributeName), 0, nullptr));
    EXPECT_EQ(font->pointSize(), 24);
}

TEST(TextViews, RichTextGoesOutAndInAsRTFAndPlainTextKeepsOneFont)
{
    TextWindow text;
    text.textView->setString(*"Hallo Welt"_s);
    text.textView->textStorage().addAttribute(*String::withUTF8(ForegroundColorAttributeName), Color::colorWithDeviceRed(1, 0, 0, 1).get(),
        Range {6, 4});
    Ref<Data> rtf = text.textView->rtfFromRange(Range {0, 10});
    auto other = make<TextView>(makeRect(0, 0, 100, 100));
    EXPECT_TRUE(other->replaceCharactersInRangeWithRTF(Range {0, 0}, *rtf));
    EXPECT_TRUE(other->textStorage().isEqual(&text.textView->textStorage()));

    text.textView->setRichText(false);
    Range run;
    text.textView->textStorage().attributesAtIndex(0, &run);
    EXPECT_EQ(run, (Range {0, 10})) << "plain text has one set of attributes";
    EXPECT_FALSE(text.textView->replaceCharactersInRangeWithRTF(Range {0, 0}, *rtf));
}
