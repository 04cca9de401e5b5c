#include "Platform/Gui/Text/TextView.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Bridge/QtFontBridge.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"
#include "Platform/Graphics/Text/RTF.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Panels/FontPanel.h"
#include "Platform/Gui/Private/NativeTextEditing.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Text/FontManager.h"
#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Platform/Gui/Windows/Window.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

DEFINE_NOTIFICATION_NAME_TEXT(TextDidBeginEditingNotification, "NSTextDidBeginEditingNotification");
DEFINE_NOTIFICATION_NAME_TEXT(TextDidChangeNotification, "NSTextDidChangeNotification");
DEFINE_NOTIFICATION_NAME_TEXT(TextDidEndEditingNotification, "NSTextDidEndEditingNotification");

DEFINE_CLASS(TextView, View,
    c.adopts<TextEditingCommands>();
    c.adopts<MenuItemValidation>();
    c.keyAccessor("string", &TextView::string);
    c.method("changeFont:", &TextView::changeFont);
    c.method("changeColor:", &TextView::changeColor););

namespace {

Ref<String> fontKey() { return String::withUTF8(FontAttributeName); }
Ref<String> colorKey() { return String::withUTF8(ForegroundColorAttributeName); }
Ref<String> paragraphKey() { return String::withUTF8(ParagraphStyleAttributeName); }

// A rich-text editor that takes text only from the pasteboard: no pictures enter the text.
class TextEditWidget : public ViewWidget<QTextEdit> {
public:
    TextEditWidget()
    {
        setFocusPolicy(Qt::ClickFocus);
        setAcceptRichText(false);
    }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override { return source->hasText(); }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source->hasText())
            textCursor().insertText(source->text());
    }
};

QTextEdit* editorOf(const View& view)
{
    NativeView* native = view.existingNativeView();
    return native ? dynamic_cast<QTextEdit*>(native->widget.data()) : nullptr;
}

QTextCharFormat charFormat(const Dictionary& attributes)
{
    QTextCharFormat format;
    if (auto* font = as<Font>(attributes.objectForKey(*fontKey())))
        format.setFont(qtFontForFont(*font));
    if (auto* color = as<Color>(attributes.objectForKey(*colorKey())))
        format.setForeground(qtColorForColor(*color));
    return format;
}

Qt::Alignment qtAlignmentOf(const Dictionary& attributes)
{
    auto* style = as<ParagraphStyle>(attributes.objectForKey(*paragraphKey()));
    switch (style ? style->alignment() : 0) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}

// The document's characters with its paragraph separators as line feeds.
QString plainCharacters(QTextDocument& document, int position, int count)
{
    QString text;
    for (int index = position; index < position + count; ++index) {
        QChar character = document.characterAt(index);
        text += character == QChar::ParagraphSeparator ? QChar('\n') : character;
    }
    return text;
}

} // namespace

TextView::TextView()
    : TextView(Rect {})
{
}

TextView::TextView(Rect frame)
    : View(frame)
    , storage_(make<TextStorage>())
    , typingAttributes_(Dictionary::withEntries({{fontKey(), Font::userFontOfSize(0)}}))
    , backgroundColor_(Color::whiteColor())
{
    storage_->addLayoutManager(this);
}

TextView::~TextView()
{
    storage_->removeLayoutManager(this);
}

TextStorage& TextView::textStorage() const
{
    return *storage_;
}

void TextView::setTextStorage(TextStorage& storage)
{
    if (&storage == storage_.get())
        return;
    storage_->removeLayoutManager(this);
    storage_ = Ref<TextStorage>(&storage);
    storage_->addLayoutManager(this);
    showStorageInEditor();
    setNeedsDisplay(true);
}

Ref<String> TextView::string() const
{
    return as<String>(storage_->string()->copy());
}

void TextView::setString(const String& text)
{
    replaceCharactersInRange(Range {0, storage_->length()}, text);
}

void TextView::replaceCharactersInRange(Range range, const String& text)
{
    storage_->replaceCharactersInRange(range, *make<AttributedString>(Ref<String>(const_cast<String*>(&text)), typingAttributes_.get()));
}

void TextView::insertText(const String& text)
{
    if (!editable_)
        return;
    textWillChange();
    Range selection = selectedRange();
    replaceCharactersInRange(selection, text);
    setSelectedRange(Range {selection.location + text.length(), 0});
    postTextNotification(TextDidChangeNotification, &TextViewDelegate::textDidChange);
}

Range TextView::selectedRange() const
{
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return lastSelection_;
    QTextCursor cursor = editor->textCursor();
    return Range {static_cast<size_t>(cursor.selectionStart()), static_cast<size_t>(cursor.selectionEnd() - cursor.selectionStart())};
}

void TextView::setSelectedRange(Range range)
{
    size_t length = storage_->length();
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    if (TextViewDelegate* delegate = typedDelegate())
        range = delegate->textViewWillChangeSelectionFromCharacterRangeToCharacterRange(this, selectedRange(), range);
    lastSelection_ = range;
    if (QTextEdit* editor = editorOf(*this)) {
        TemporaryChange guard(syncingEditor_, true);
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(static_cast<int>(range.location));
        cursor.setPosition(static_cast<int>(range.end()), QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }
}

void TextView::selectAll(Object* sender)
{
    setSelectedRange(Range {0, storage_->length()});
}

void TextView::performTextCommand(TextCommand command)
{
    if (QTextEdit* editor = editorOf(*this)) {
        TextEditTextEditor native(*editor);
        ::performTextCommand(native, command);
    }
}

bool TextView::isTextCommandEnabled(TextCommand command) const
{
    QTextEdit* editor = editorOf(*this);
    return editor && ::isTextCommandEnabled(TextEditTextEditor(*editor), command);
}

bool TextView::validateMenuItem(MenuItem* item)
{
    return validatesTextCommandItem(item);
}

void TextView::setRichText(bool richText)
{
    richText_ = richText;
    // Plain text has one set of attributes: the typing attributes.
    if (!richText_ && storage_->length() > 0)
        storage_->setAttributes(typingAttributes_.get(), Range {0, storage_->length()});
}

void TextView::setEditable(bool editable)
{
    editable_ = editable;
    applySettingsToEditor();
}

void TextView::setSelectable(bool selectable)
{
    selectable_ = selectable;
    applySettingsToEditor();
}

Font* TextView::font() const
{
    Object* font = storage_->length() > 0 ? storage_->attributeAtIndex(*fontKey(), 0, nullptr) : typingAttributes_->objectForKey(*fontKey());
    return as<Font>(font);
}

void TextView::setFont(Font* font)
{
    if (!font)
        return;
    auto attributes = as<MutableDictionary>(typingAttributes_->mutableCopy());
    attributes->setObjectForKey(font, FontAttributeName);
    typingAttributes_ = attributes;
    if (storage_->length() > 0)
        storage_->addAttribute(*fontKey(), font, Range {0, storage_->length()});
}

void TextView::setFontRange(Font* font, Range range)
{
    if (!font)
        return;
    if (!richText_) {
        setFont(font);
        return;
    }
    storage_->addAttribute(*fontKey(), font, range);
}

Color* TextView::textColor() const
{
    return as<Color>(typingAttributes_->objectForKey(*colorKey()));
}

void TextView::setTextColor(Color* color)
{
    auto attributes = as<MutableDictionary>(typingAttributes_->mutableCopy());
    if (color)
        attributes->setObjectForKey(color, ForegroundColorAttributeName);
    else
        attributes->removeObjectForKey(*colorKey());
    typingAttributes_ = attributes;
    if (storage_->length() == 0)
        return;
    if (color)
        storage_->addAttribute(*colorKey(), color, Range {0, storage_->length()});
    else
        storage_->removeAttribute(*colorKey(), Range {0, storage_->length()});
}

int TextView::alignment() const
{
    auto* style = as<ParagraphStyle>(typingAttributes_->objectForKey(*paragraphKey()));
    return style ? style->alignment() : 4;
}

void TextView::setAlignment(int alignment)
{
    auto style = make<ParagraphStyle>(alignment);
    auto attributes = as<MutableDictionary>(typingAttributes_->mutableCopy());
    attributes->setObjectForKey(style.get(), ParagraphStyleAttributeName);
    typingAttributes_ = attributes;
    if (storage_->length() > 0)
        storage_->addAttribute(*paragraphKey(), style.get(), Range {0, storage_->length()});
}

void TextView::setTypingAttributes(Dictionary* attributes)
{
    typingAttributes_ = attributes ? as<Dictionary>(attributes->copy()) : Dictionary::dictionary();
}

void TextView::setBackgroundColor(Color* color)
{
    backgroundColor_ = color;
    applySettingsToEditor();
}

Ref<Data> TextView::rtfFromRange(Range range) const
{
    return rtfFromAttributedString(*storage_->attributedSubstringFromRange(range));
}

bool TextView::replaceCharactersInRangeWithRTF(Range range, const Data& rtf)
{
    if (!richText_)
        return false;
    Ref<String> error;
    Ref<AttributedString> text = attributedStringFromRTF(rtf, &error);
    if (error)
        writeLogLine("TextView: " + error->utf8());
    storage_->replaceCharactersInRange(range, *text);
    return !error;
}

void TextView::setDelegate(Object* delegate)
{
    if (delegate && !dynamic_cast<TextViewDelegate*>(delegate)) {
        writeLogLine("TextView: " + delegate->className() + " does not adopt TextViewDelegate and is not set as delegate");
        return;
    }
    delegate_ = delegate;
}

TextViewDelegate* TextView::typedDelegate() const
{
    return dynamic_cast<TextViewDelegate*>(delegate_.get());
}

void TextView::changeFont(Object* sender)
{
    FontManager& manager = FontManager::sharedFontManager();
    Range selection = richText_ ? selectedRange() : Range {0, storage_->length()};
    textWillChange();
    if (selection.length == 0) {
        setTypingAttributes([&] {
            auto attributes = as<MutableDictionary>(typingAttributes_->mutableCopy());
            attributes->setObjectForKey(manager.convertFont(font()).get(), FontAttributeName);
            return attributes;
        }().get());
        if (!richText_)
            setFont(as<Font>(typingAttributes_->objectForKey(*fontKey())));
        return;
    }
    storage_->beginEditing();
    for (size_t index = selection.location; index < selection.end();) {
        Range run;
        auto* runFont = as<Font>(storage_->attributeAtIndex(*fontKey(), index, &run));
        size_t end = std::min(run.end(), selection.end());
        storage_->addAttribute(*fontKey(), manager.convertFont(runFont).get(), Range {index, end - index});
        index = end;
    }
    storage_->endEditing();
    if (!richText_)
        setFont(font());
    postTextNotification(TextDidChangeNotification, &TextViewDelegate::textDidChange);
}

void TextView::changeColor(Object* sender)
{
    auto* panel = as<ColorPanel>(sender);
    Color* color = panel ? panel->color() : nullptr;
    if (!color)
        return;
    Range selection = selectedRange();
    if (!richText_ || selection.length == 0) {
        if (!richText_)
            setTextColor(color);
        return;
    }
    textWillChange();
    storage_->addAttribute(*colorKey(), color, selection);
    postTextNotification(TextDidChangeNotification, &TextViewDelegate::textDidChange);
}

bool TextView::resignFirstResponder()
{
    if (!editing_)
        return true;
    if (TextViewDelegate* delegate = typedDelegate()) {
        bool mayEnd = true;
        Ref<Object> keep(delegate_.get());
        runCatchingExceptions(*keep, "textShouldEndEditing:", [&] { mayEnd = delegate->textShouldEndEditing(this); });
        if (!mayEnd) {
            Application::beep();
            return false;
        }
    }
    editing_ = false;
    postTextNotification(TextDidEndEditingNotification, &TextViewDelegate::textDidEndEditing);
    return true;
}

void TextView::keyDown(Event* event)
{
    // Tab types a tab here; the key-view loop takes Control-Tab.
    if (event && event->keyCode() == KeyCodeTab && !(event->modifierFlags() & (ControlKeyMask | CommandKeyMask | ShiftKeyMask)) && editable_) {
        insertText(*"\t"_s);
        return;
    }
    View::keyDown(event);
}

void TextView::textWillChange()
{
    if (editing_)
        return;
    editing_ = true;
    postTextNotification(TextDidBeginEditingNotification, &TextViewDelegate::textDidBeginEditing);
}

void TextView::postTextNotification(const Key& name, void (TextViewDelegate::*method)(Notification*))
{
    auto notification = make<Notification>(Ref<String>(const_cast<Key*>(&name)), Ref<Object>(this));
    if (TextViewDelegate* delegate = typedDelegate()) {
        Ref<Object> keep(delegate_.get());
        runCatchingExceptions(*keep, name.utf8().c_str(), [&] { (delegate->*method)(notification.get()); });
    }
    NotificationCenter::defaultCenter().postNotification(notification);
}

std::unique_ptr<NativeView> TextView::makeNativeView()
{
    ensureQtApplication();
    auto* editor = new TextEditWidget();
    QObject::connect(editor->document(), &QTextDocument::contentsChange, editor, [editor](int position, int removed, int added) {
        if (auto* view = dynamic_cast<TextView*>(editor->linkedView))
            view->nativeContentsChanged(position, removed, added);
    });
    QObject::connect(editor, &QTextEdit::cursorPositionChanged, editor, [editor] {
        if (auto* view = dynamic_cast<TextView*>(editor->linkedView))
            view->nativeSelectionChanged();
    });
    return std::make_unique<NativeView>(editor, editor, true);
}

void TextView::nativeViewMade()
{
    applySettingsToEditor();
    showStorageInEditor();
}

void TextView::applySettingsToEditor()
{
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return;
    editor->setReadOnly(!editable_);
    editor->setTextInteractionFlags(editable_ ? Qt::TextEditorInteraction
            : selectable_                     ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                              : Qt::NoTextInteraction);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, backgroundColor_ ? qtColorForColor(*backgroundColor_) : QColor(Qt::transparent));
    editor->setPalette(palette);
}

void TextView::showStorageInEditor()
{
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return;
    TemporaryChange guard(syncingEditor_, true);
    Range selection = lastSelection_;
    editor->clear();
    QTextCursor cursor(editor->document());
    const std::u16string& characters = storage_->string()->characters();
    for (size_t index = 0; index < characters.size();) {
        Range run;
        Dictionary* attributes = storage_->attributesAtIndex(index, &run);
        QTextBlockFormat block = cursor.blockFormat();
        block.setAlignment(qtAlignmentOf(*attributes));
        cursor.setBlockFormat(block);
        cursor.insertText(QString::fromStdU16String(characters.substr(run.location, run.length)), charFormat(*attributes));
        index = run.end();
    }
    size_t length = characters.size();
    cursor.setPosition(static_cast<int>(std::min(selection.location, length)));
    cursor.setPosition(static_cast<int>(std::min(selection.end(), length)), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    editor->setCurrentCharFormat(charFormat(*typingAttributes_));
}

void TextView::textStorageEdited(TextStorage& storage, unsigned editedMask, Range newCharRange, long long changeInLength, Range invalidatedCharRange)
{
    if (editingFromEditor_)
        return;
    showStorageInEditor();
    setNeedsDisplay(true);
}

void TextView::nativeContentsChanged(long position, long removed, long added)
{
    if (syncingEditor_)
        return;
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return;
    Ref<TextView> keep(this);
    // The document ends with a paragraph separator that the text does not hold.
    size_t length = storage_->length();
    size_t location = std::min(static_cast<size_t>(position), length);
    size_t replaced = std::min(static_cast<size_t>(removed), length - location);
    size_t documentLength = static_cast<size_t>(editor->document()->characterCount() - 1);
    size_t inserted = std::min(static_cast<size_t>(added), documentLength - std::min(documentLength, location));
    Ref<String> text = stringFromQt(plainCharacters(*editor->document(), static_cast<int>(location), static_cast<int>(inserted)));
    // A change of formats alone leaves the characters as they are.
    if (replaced == inserted && storage_->string()->substringWithRange(Range {location, replaced})->isEqual(text.get()))
        return;
    if (TextViewDelegate* delegate = typedDelegate(); delegate && !editing_ && !delegate->textShouldBeginEditing(this)) {
        Application::beep();
        showStorageInEditor();
        return;
    }
    textWillChange();
    {
        TemporaryChange guard(editingFromEditor_, true);
        replaceCharactersInRange(Range {location, replaced}, *text);
    }
    postTextNotification(TextDidChangeNotification, &TextViewDelegate::textDidChange);
}

void TextView::nativeSelectionChanged()
{
    if (syncingEditor_)
        return;
    lastSelection_ = selectedRange();
}
