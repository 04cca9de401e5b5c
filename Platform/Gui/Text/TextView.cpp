/*
 * Shows an attributed string in a Qt text editor and keeps the two in step. Storage edits arrive
 * in textStorageEdited and are written to the editor's document under syncingEditor_, which makes
 * the editor's own signals ignored. Typing arrives in nativeContentsChanged, asks
 * shouldChangeTextInRange and goes into the storage under editingFromEditor_, so it is not written
 * back a second time. The storage decides: after a refused change or a mismatch in length the
 * editor is filled from it again. Both sides count positions alike, so each storage character must
 * stay one document character.
 */
#include "Platform/Gui/Text/TextView.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Bridge/QtFontBridge.h"
#include "Platform/Graphics/Bridge/QtPaintDeviceContext.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"
#include "Platform/Graphics/Text/RTF.h"
#include "Platform/Graphics/Text/RTFD.h"
#include "Platform/Graphics/Text/TextAttachment.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Panels/FontPanel.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/NativeTextEditing.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Text/FontManager.h"
#include "Platform/Gui/Text/LayoutManager.h"
#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Platform/Gui/Windows/Window.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstring>

DEFINE_NOTIFICATION_NAME_TEXT(TextDidBeginEditingNotification, "NSTextDidBeginEditingNotification");
DEFINE_NOTIFICATION_NAME_TEXT(TextDidChangeNotification, "NSTextDidChangeNotification");
DEFINE_NOTIFICATION_NAME_TEXT(TextDidEndEditingNotification, "NSTextDidEndEditingNotification");

// The selectors of cut, copy, paste and the other text commands come with the adopted protocol;
// the ones named here are the view's own.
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

// Attachment characters stand in the editor's document as objects of this type; the property
// holds the index of the attachment among those the view shows.
constexpr int AttachmentObjectType = QTextFormat::UserObject + 1;
constexpr int AttachmentIndexProperty = QTextFormat::UserProperty + 1;

// How far a cell reaches below the baseline (its origin's distance below it).
double depthBelowBaseline(const TextAttachmentCell& cell) { return std::max(0.0, -cell.cellBaselineOffset().y); }

// Qt sets an object on the baseline (ascent its height, no descent), or centres it about the
// x-height of its format's font (AlignMiddle). A cell reaching below the baseline is centred with
// a height that leaves room for its part above and its part below either way, and draws with its
// own baseline on the line's.
double layoutHeight(const TextAttachmentCell& cell, const QTextFormat& format)
{
    const double height = cell.cellSize().height;
    const double depth = depthBelowBaseline(cell);
    if (depth <= 0)
        return height;
    // The x-height is added because Qt's centre line lies above the baseline, which takes room
    // away from the part below it.
    const double xHeight = QFontMetricsF(format.toCharFormat().font()).xHeight();
    // A cell 20 high that reaches 5 below the baseline, in a font with an x-height of 6, asks for
    // max(30, 10) + 6 = 36. The larger part is doubled because centring gives both sides about
    // half the height.
    return std::max(2 * (height - depth), 2 * depth) + xHeight;
}

// The baseline of the object's line, in the coordinates Qt draws the object in.
double baselineOfObject(QTextDocument& document, int position)
{
    // The block's layout counts characters from the block's start, so the document position is
    // made relative to it. A position without a laid-out line gives 0.
    QTextBlock block = document.findBlock(position);
    QTextLayout* layout = block.layout();
    QTextLine line = layout ? layout->lineForTextPosition(position - block.position()) : QTextLine();
    return line.isValid() ? layout->position().y() + line.y() + line.ascent() : 0;
}

// Lays attachment characters out at their cells' sizes and draws them through the cells.
class AttachmentCellHandler : public QObject, public QTextObjectInterface {
public:
    // The link is the widget that holds this handler as a member, so the reference lasts as long
    // as the handler does. The view is read through it at each call.
    explicit AttachmentCellHandler(ViewWidgetLink& link) : link_(link) {}

    void* qt_metacast(const char* name) override
    {
        // Qt finds the interface with qobject_cast, which asks this method. The class has no
        // meta-object of its own to answer for it, and registerHandler would ignore a handler
        // whose interface it cannot find.
        if (name && std::strcmp(name, qobject_interface_iid<QTextObjectInterface*>()) == 0)
            return static_cast<QTextObjectInterface*>(this);
        return QObject::qt_metacast(name);
    }

    QSizeF intrinsicSize(QTextDocument*, int position, const QTextFormat& format) override
    {
        TextAttachmentCell* cell = cellOf(format);
        if (!cell)
            return QSizeF();
        const Size shown = shownSize(format, position);
        // The height for the line is worked out at the cell's own size and then scaled as a whole.
        // With a cell 20 high shown 30 high the factor is 1.5, and a layout height of 36 becomes
        // 54. A cell without height keeps the factor 1, which avoids a division by zero.
        const double scale = cell->cellSize().height > 0 ? shown.height / cell->cellSize().height : 1;
        return QSizeF(shown.width, layoutHeight(*cell, format) * scale);
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position, const QTextFormat& format) override
    {
        TextAttachmentCell* cell = cellOf(format);
        const Size size = cell ? shownSize(format, position) : Size {};
        if (!cell || size.width <= 0 || size.height <= 0)
            return;
        // The depth grows with the cell. A cell 20 high reaching 5 below the baseline and shown 30
        // high has a depth of 7.5, so its frame starts 22.5 above the baseline and ends 7.5 below
        // it.
        const double depth = depthBelowBaseline(*cell) * (size.height / cell->cellSize().height);
        // A cell standing on the baseline fills the rectangle Qt gives, whose bottom is the
        // baseline. One reaching lower got a taller rectangle from layoutHeight, so the baseline
        // has to be taken from the line itself.
        const double baseline = depth > 0 && document ? baselineOfObject(*document, position) : rect.bottom();
        const QRectF frame(rect.left(), baseline + depth - size.height, size.width, size.height);
        // The cell draws through the graphics layer into a picture of its own, at the painter's
        // resolution: the editor's painter is the only one its device may have.
        const double scale = std::max(1.0, painter->deviceTransform().m11());
        // Rounded up so that a part of a pixel at the edge is not cut off: 10.5 units at a scale
        // of 1.5 are 15.75 pixels and get 16.
        QImage picture(QSize(int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale))), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, which would show wherever the cell draws nothing.
        picture.fill(Qt::transparent);
        {
            // The cell draws at its own size, scaled to the size shown.
            const Size cellSize = cell->cellSize();
            // A cell 40 wide, shown 60 wide on a display with 2 pixels to the unit, is drawn at 2
            // * 60 / 40 = 3 pixels for each of its own units.
            Ref<GraphicsContext> context = graphicsContextWithPaintDevice(
                picture, QTransform::fromScale(scale * size.width / cellSize.width, scale * size.height / cellSize.height), true);
            {
                // Makes the context the current one while the cell draws, and for no longer than
                // this block, so later drawing does not land in the picture.
                CurrentGraphicsContext current(*context);
                cell->drawWithFrame(Rect {Point {}, cellSize}, link_.linkedView);
            }
            context->flushGraphics();
        }
        // The picture has more pixels than the frame has units on a dense display; drawing it into
        // the frame brings it back to the size shown.
        painter->drawImage(frame, picture);
    }

private:
    // The format carries just an index, which the view turns into the attachment. The result is
    // null when no text view is linked or the index is outside the view's list, and the callers
    // then lay out and draw nothing.
    TextAttachment* attachmentOf(const QTextFormat& format) const
    {
        auto* view = dynamic_cast<TextView*>(link_.linkedView);
        return view ? view->shownAttachment(format.intProperty(AttachmentIndexProperty)) : nullptr;
    }
    TextAttachmentCell* cellOf(const QTextFormat& format) const
    {
        TextAttachment* attachment = attachmentOf(format);
        return attachment ? attachment->attachmentCell() : nullptr;
    }
    Size shownSize(const QTextFormat& format, int position) const
    {
        auto* view = dynamic_cast<TextView*>(link_.linkedView);
        TextAttachment* attachment = attachmentOf(format);
        // The character index lets the view look up a size set for this one place, so the same
        // attachment can be shown at different sizes.
        return view && attachment ? view->shownAttachmentSize(*attachment, static_cast<size_t>(std::max(0, position))) : Size {};
    }

    ViewWidgetLink& link_;
};

// A rich-text editor that takes text only from the pasteboard: no pictures enter the text.
class TextEditWidget : public ViewWidget<QTextEdit> {
public:
    TextEditWidget() : cellHandler_(*this)
    {
        // A click gives the editor the focus, Qt's own Tab order does not.
        setFocusPolicy(Qt::ClickFocus);
        setAcceptRichText(false);
        // Drags go on to the window, which asks the views registered for their types: the editor
        // would take dropped text past the view's change check and hide the view from the drag.
        setAcceptDrops(false);
        // The handler belongs to the layout of this document. Without the registration Qt has
        // nobody to ask for the size of attachment characters, and a different document set on the
        // editor would need it again.
        document()->documentLayout()->registerHandler(AttachmentObjectType, &cellHandler_);
    }

private:
    AttachmentCellHandler cellHandler_;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override { return source->hasText(); }
    void insertFromMimeData(const QMimeData* source) override
    {
        // Inserting through the cursor raises contentsChange like typing does, so pasted text
        // passes the view's change check as well.
        if (source->hasText())
            textCursor().insertText(source->text());
    }
};

QTextEdit* editorOf(const View& view)
{
    // Null until the view has its native widget. Callers then work with the storage and the saved
    // selection alone, and nativeViewMade shows the result later.
    NativeView* native = view.existingNativeView();
    return native ? dynamic_cast<QTextEdit*>(native->widget.data()) : nullptr;
}

QTextCharFormat charFormat(const Dictionary& attributes, double scale = 1)
{
    // Attributes that are absent stay unset in the format, so the document's defaults apply to
    // them.
    QTextCharFormat format;
    if (auto* font = as<Font>(attributes.objectForKey(*fontKey()))) {
        QFont shown = qtFontForFont(*font);
        // A font sized in points reports a pixel size of -1 and is left alone. A 13-pixel font at
        // a scale of 1.5 comes to 19.5 and is rounded to 20; very small scales stop at 1 pixel, as
        // Qt takes no size of 0.
        if (scale != 1 && shown.pixelSize() > 0)
            shown.setPixelSize(std::max(1, static_cast<int>(std::lround(shown.pixelSize() * scale))));
        format.setFont(shown);
    }
    if (auto* color = as<Color>(attributes.objectForKey(*colorKey())))
        format.setForeground(qtColorForColor(*color));
    static const Ref<String> backgroundKey = String::withUTF8(BackgroundColorAttributeName);
    if (auto* color = as<Color>(attributes.objectForKey(*backgroundKey)))
        format.setBackground(qtColorForColor(*color));
    return format;
}

Qt::Alignment qtAlignmentOf(const Dictionary& attributes)
{
    auto* style = as<ParagraphStyle>(attributes.objectForKey(*paragraphKey()));
    // Text without a paragraph style, and any alignment other than 1, 2 or 3, is shown at the
    // left.
    switch (style ? style->alignment() : 0) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
    }
}

// The block format with the alignment and the head indent of the paragraph style of the
// attributes (the first line at the edge, wrapped lines at the head indent).
QTextBlockFormat paragraphFormat(QTextBlockFormat block, const Dictionary& attributes, double scale)
{
    // The block format comes in by value with whatever else the paragraph has set; just the
    // alignment, the left margin and the text indent are changed.
    block.setAlignment(qtAlignmentOf(attributes));
    auto* style = as<ParagraphStyle>(attributes.objectForKey(*paragraphKey()));
    const double headIndent = style ? style->headIndent() * scale : 0;
    if (headIndent > 0) {
        // The margin moves all lines and the negative indent takes the first one back. A head
        // indent of 20 at a scale of 1.5 gives a margin of 30 and an indent of -30, so the first
        // line starts at 0.
        block.setLeftMargin(headIndent);
        block.setTextIndent(-headIndent);
    } else {
        // Cleared instead of set to 0: a property holding 0 makes the format unequal to one
        // without the property, and showAttributesInEditor compares formats to leave unchanged
        // paragraphs alone.
        block.clearProperty(QTextFormat::BlockLeftMargin);
        block.clearProperty(QTextFormat::TextIndent);
    }
    return block;
}

// Whether every character of the range has the format already (the styling pass sets most
// attributes again as they were: the editor need not lay those lines out anew).
bool editorHoldsFormat(QTextDocument& document, size_t start, size_t end, const QTextCharFormat& format)
{
    // Begins with the paragraph holding the start, which may begin before it. Paragraph separators
    // belong to no fragment, so their formats are not compared.
    for (QTextBlock block = document.findBlock(static_cast<int>(start)); block.isValid() && static_cast<size_t>(block.position()) < end; block = block.next()) {
        for (QTextBlock::iterator fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            const size_t pieceStart = static_cast<size_t>(piece.position());
            const size_t pieceEnd = pieceStart + static_cast<size_t>(piece.length());
            // Both ranges exclude their end. For characters 5 to 9 a piece ending at 5 or starting
            // at 9 does not count.
            if (pieceEnd <= start || pieceStart >= end)
                continue;
            if (piece.charFormat() != format)
                return false;
        }
    }
    return true;
}

// The format of an attachment character: an object laid out and drawn by its cell.
QTextCharFormat attachmentObjectFormat(const QTextCharFormat& format, const TextAttachmentCell& cell, int shownIndex)
{
    // Starts from the text's format because layoutHeight measures the x-height with the font in
    // it.
    QTextCharFormat objectFormat = format;
    objectFormat.setObjectType(AttachmentObjectType);
    objectFormat.setProperty(AttachmentIndexProperty, shownIndex);
    if (depthBelowBaseline(cell) > 0)
        objectFormat.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    return objectFormat;
}

// The smallest range holding both; a range not found holds nothing.
Range unitedTextRanges(Range first, Range second)
{
    if (!first.found())
        return second;
    // Text between the two ranges is included: {2, 3} and {6, 2} give {2, 6}. Just the first range
    // may be a range not found; the second is taken as it is.
    const size_t start = std::min(first.location, second.location);
    return Range {start, std::max(first.end(), second.end()) - start};
}

// The document's characters with its paragraph separators as line feeds.
QString plainCharacters(QTextDocument& document, int position, int count)
{
    QString text;
    for (int index = position; index < position + count; ++index) {
        // One character comes out for each position, so offsets in the result match those in the
        // document.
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
    // The storage reports its edits to its layout managers, and the view registers as one to hear
    // of them. Each change of storage_ has to move this registration too.
    storage_->addLayoutManager(this);
}

TextView::TextView(Rect frame, TextContainer& container)
    : TextView(frame)
{
    // The order matters: layoutManagerChangedStorage finds the layout manager through the
    // container, so the container must be known before that call.
    textContainer_ = &container;
    container.setTextView(this);
    layoutManagerChangedStorage();
}

TextView::~TextView()
{
    // Others may hold the storage longer than the view lives, and it would then report edits to a
    // view that is gone.
    storage_->removeLayoutManager(this);
}

TextContainer* TextView::textContainer() const { return textContainer_.get(); }

LayoutManager* TextView::layoutManager() const
{
    TextContainer* container = textContainer_.get();
    return container ? container->layoutManager() : nullptr;
}

void TextView::layoutManagerChangedStorage()
{
    LayoutManager* manager = layoutManager();
    TextStorage* storage = manager ? manager->textStorage() : nullptr;
    // Without a container, a layout manager or a storage in it, the view keeps the storage it has.
    // The same storage again needs no refill.
    if (!storage || storage == storage_.get())
        return;
    // The layout manager tells the view of the storage's edits from now on.
    storage_->removeLayoutManager(this);
    storage_ = Ref<TextStorage>(storage);
    showStorageInEditor();
    setNeedsDisplay(true);
}

TextStorage& TextView::textStorage() const
{
    return *storage_;
}

void TextView::setTextStorage(TextStorage& storage)
{
    if (&storage == storage_.get())
        return;
    // Unregistered before the assignment, which may release the last reference to the old storage.
    storage_->removeLayoutManager(this);
    storage_ = Ref<TextStorage>(&storage);
    storage_->addLayoutManager(this);
    showStorageInEditor();
    setNeedsDisplay(true);
}

Ref<String> TextView::string() const
{
    // A copy, so that later edits of the storage do not change the string the caller holds.
    return as<String>(storage_->string()->copy());
}

void TextView::setString(const String& text)
{
    // Setting the text from code neither asks the delegate nor posts a change notification. The
    // editor is updated through the storage's report of the edit.
    replaceCharactersInRange(Range {0, storage_->length()}, text);
}

void TextView::replaceCharactersInRange(Range range, const String& text)
{
    // Read before the replacement, since in rich text they come from a character that the
    // replacement may remove or move.
    Ref<Dictionary> attributes = typingAttributes();
    storage_->replaceCharactersInRange(range, *make<AttributedString>(Ref<String>(const_cast<String*>(&text)), attributes.get()));
}

void TextView::insertText(const String& text)
{
    Range selection = selectedRange();
    // The order of a user's edit: ask first, change the storage, place the caret, then announce. A
    // refusal leaves text and selection as they were.
    if (!shouldChangeTextInRange(selection, &text))
        return;
    replaceCharactersInRange(selection, text);
    // The caret goes behind the new text: replacing {3, 2} with four characters puts it at 7.
    setSelectedRange(Range {selection.location + text.length(), 0});
    didChangeText();
}

bool TextView::shouldChangeTextInRange(Range range, const String* replacement)
{
    if (!editable_)
        return false;
    // The delegate is asked just for the first change of an editing session; editing_ stays set
    // until the view gives up first responder.
    if (TextViewDelegate* delegate = typedDelegate(); delegate && !editing_) {
        bool mayBegin = true;
        // Holds the delegate during the call, which may drop the last other reference to it. If
        // the call fails with an exception, mayBegin is still true and editing begins.
        Ref<Object> keep(delegate_.get());
        runCatchingExceptions(*keep, "textShouldBeginEditing:", [&] { mayBegin = delegate->textShouldBeginEditing(this); });
        if (!mayBegin)
            return false;
    }
    // Opens the session, so a change that is allowed has announced the beginning of editing before
    // any text changes.
    textWillChange();
    return true;
}

void TextView::didChangeText()
{
    postTextNotification(TextDidChangeNotification, &TextViewDelegate::textDidChange);
}

void TextView::updateInsertionPointStateAndRestartTimer(bool restart)
{
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return;
    // A new width repaints the caret, and Qt starts its blink anew when it is shown again.
    editor->setCursorWidth(shouldDrawInsertionPoint() ? 1 : 0);
    if (restart && shouldDrawInsertionPoint())
        editor->setTextCursor(editor->textCursor());
}

size_t TextView::characterIndexForInsertionAtPoint(Point point) const
{
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return 0;
    // The editor counts from its own corner, the view from its bounds' origin. With an origin at y
    // 50, a point at y 60 lies 10 below the editor's top.
    const Point local {point.x - bounds().origin.x, point.y - bounds().origin.y};
    const QPoint inViewport = editor->viewport()->mapFrom(editor, QPoint(static_cast<int>(std::lround(local.x)), static_cast<int>(std::lround(local.y))));
    // Limited to the storage's length, so callers can use the result as an insertion index even
    // while the editor's text is longer.
    return std::min(static_cast<size_t>(std::max(0, editor->cursorForPosition(inViewport).position())), storage_->length());
}

Rect TextView::insertionPointRectForCharacterIndex(size_t index) const
{
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return Rect {};
    // A cursor of its own, so asking for a place does not move the user's caret.
    QTextCursor cursor(editor->document());
    cursor.setPosition(static_cast<int>(std::min(index, storage_->length())));
    const QRect inViewport = editor->cursorRect(cursor);
    const QPoint inEditor = editor->viewport()->mapTo(editor, inViewport.topLeft());
    return makeRect(inEditor.x() + bounds().origin.x, inEditor.y() + bounds().origin.y, inViewport.width(), inViewport.height());
}

void TextView::setDisplayScale(double scale)
{
    if (scale <= 0 || scale == displayScale_)
        return;
    displayScale_ = scale;
    // Font sizes and indents are scaled when the formats are written, so a new scale means writing
    // the whole text again. The storage keeps its unscaled values.
    showStorageInEditor();
    setNeedsDisplay(true);
}

Size TextView::shownAttachmentSize(const TextAttachment& attachment, size_t characterIndex) const
{
    Size size = attachment.attachmentCell() ? attachment.attachmentCell()->cellSize() : Size {};
    if (LayoutManager* manager = layoutManager()) {
        // A size set in the layout manager replaces the cell's, and the display scale applies to
        // either: a 40 by 20 cell set to 60 by 30 is shown 120 by 60 at a scale of 2.
        if (std::optional<Size> set = manager->attachmentSizeForGlyphAtIndex(characterIndex))
            size = *set;
    }
    return Size {size.width * displayScale_, size.height * displayScale_};
}

Range TextView::selectedRange() const
{
    // While a typed change goes into the storage, the editor's cursor already stands behind the
    // new text. Answering the range being replaced gives typingAttributes and the delegate the
    // selection as it was before.
    if (editingFromEditor_)
        return typedRange_;
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return lastSelection_;
    QTextCursor cursor = editor->textCursor();
    // The start is the lower end in whichever direction the user selected, so the length cannot be
    // negative.
    return Range {static_cast<size_t>(cursor.selectionStart()), static_cast<size_t>(cursor.selectionEnd() - cursor.selectionStart())};
}

void TextView::setSelectedRange(Range range)
{
    size_t length = storage_->length();
    // The location is limited first, because the room for the length depends on it. In a text of
    // 10 characters {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    if (TextViewDelegate* delegate = typedDelegate())
        range = delegate->textViewWillChangeSelectionFromCharacterRangeToCharacterRange(this, selectedRange(), range);
    // Saved whether or not there is an editor: it is the selection until one is made, and the one
    // restored when the editor is filled again.
    lastSelection_ = range;
    // Attributes set for typing hold for the old place; at the new one they follow the text again.
    typingAttributesFollowSelection_ = true;
    if (QTextEdit* editor = editorOf(*this)) {
        // Keeps nativeSelectionChanged from treating this as the user's move.
        TemporaryChange guard(syncingEditor_, true);
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(static_cast<int>(range.location));
        cursor.setPosition(static_cast<int>(range.end()), QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
    }
    noteInsertionPoint();
}

void TextView::scrollRangeToVisible(Range range)
{
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return;
    QTextCursor cursor(editor->document());
    cursor.setPosition(static_cast<int>(std::min(range.location, storage_->length())));
    // In the viewport's coordinates, so a negative top means the line lies above what is shown.
    const QRect shown = editor->cursorRect(cursor);
    QScrollBar* bar = editor->verticalScrollBar();
    const int height = editor->viewport()->height();
    // Scrolls no further than needed, and by the start of the range alone. In a viewport 200 high,
    // a line ending at 230 moves the text up by 30.
    if (shown.top() < 0)
        bar->setValue(bar->value() + shown.top());
    else if (shown.bottom() > height)
        bar->setValue(bar->value() + shown.bottom() - height);
}

void TextView::noteInsertionPoint()
{
    // Just a caret has an insertion point to report. Without an editor the rectangle passed on is
    // empty.
    if (selectedRange().length != 0)
        return;
    Rect shown;
    if (QTextEdit* editor = editorOf(*this)) {
        const QRect caret = editor->cursorRect();
        shown = Rect {{static_cast<double>(caret.x()), static_cast<double>(caret.y())}, {static_cast<double>(caret.width()), static_cast<double>(caret.height())}};
    }
    drawInsertionPointInRect(shown, nullptr, true);
}

void TextView::selectAll(Object* sender)
{
    setSelectedRange(Range {0, storage_->length()});
}

bool TextView::pastesRTFD() const
{
    // Pictures can enter the text just when graphics are imported and the text is rich and
    // editable; otherwise Paste takes the plain text through the editor.
    return importsGraphics_ && richText_ && editable_
        && Pasteboard::generalPasteboard().availableTypeFromArray(*Array::withObjects({String::withUTF8(PasteboardType::RTFD)}));
}

void TextView::performTextCommand(TextCommand command)
{
    if (command == TextCommand::Paste && pastesRTFD()) {
        Ref<Data> rtfd = Pasteboard::generalPasteboard().dataForType(*String::withUTF8(PasteboardType::RTFD));
        // RTFD that does not read falls back to the pasteboard's plain text.
        if (Ref<AttributedString> pasted = rtfd ? attributedStringFromRTFD(*rtfd, nullptr) : nullptr) {
            // Pasted RTFD goes straight into the storage, with the same steps as insertText, and
            // reaches the editor from there.
            const Range selection = selectedRange();
            if (!shouldChangeTextInRange(selection, pasted->string().get()))
                return;
            storage_->replaceCharactersInRange(selection, *pasted);
            setSelectedRange(Range {selection.location + pasted->length(), 0});
            didChangeText();
            return;
        }
    }
    if (QTextEdit* editor = editorOf(*this)) {
        // Other commands act on the editor, and the changes they make come back through
        // nativeContentsChanged like typing.
        TextEditTextEditor native(*editor);
        ::performTextCommand(native, command);
    }
}

bool TextView::isTextCommandEnabled(TextCommand command) const
{
    // Answered before the editor is asked, as that takes plain text and knows nothing of the RTFD
    // this view can paste.
    if (command == TextCommand::Paste && pastesRTFD())
        return true;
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

void TextView::setAllowsUndo(bool allows)
{
    allowsUndo_ = allows;
    applySettingsToEditor();
}

void TextView::setSelectable(bool selectable)
{
    selectable_ = selectable;
    applySettingsToEditor();
}

Font* TextView::font() const
{
    // The font of the first character stands for the whole text; the typing attributes answer when
    // there is none.
    Object* font = storage_->length() > 0 ? storage_->attributeAtIndex(*fontKey(), 0, nullptr) : typingAttributes_->objectForKey(*fontKey());
    return as<Font>(font);
}

void TextView::setFont(Font* font)
{
    if (!font)
        return;
    // Changed in a copy, because typingAttributes hands out the dictionary itself and a caller may
    // still hold it.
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
    // Plain text has one font, so the range does not matter and the whole text changes.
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
    // A null colour takes the attribute away from both the typing attributes and the text, which
    // leaves the editor's default colour.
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
    // The new style is made from the alignment alone and replaces the paragraph styles of the
    // whole text, including any head indent.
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
    // Attributes set explicitly stay in force until the selection moves.
    typingAttributesFollowSelection_ = false;
}

Ref<Dictionary> TextView::typingAttributes() const
{
    const size_t length = storage_->length();
    if (!richText_ || !typingAttributesFollowSelection_ || length == 0)
        return typingAttributes_;
    const size_t location = selectedRange().location;
    // New text takes after the character before the caret: with the caret at 5 that is character
    // 4. At 0 there is none before it and the first one is used. The limit of length - 1 covers a
    // selection beyond the text.
    auto attributes = as<MutableDictionary>(storage_->attributesAtIndex(std::min(location > 0 ? location - 1 : 0, length - 1), nullptr)->mutableCopy());
    // Text typed behind a picture would otherwise carry the picture's attachment.
    attributes->removeObjectForKey(*String::withUTF8(AttachmentAttributeName));
    return attributes;
}

void TextView::setBackgroundColor(Color* color)
{
    backgroundColor_ = color;
    applySettingsToEditor();
}

void TextView::setBaseWritingDirection(WritingDirection direction)
{
    baseWritingDirection_ = direction;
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
    // What could be read goes into the text even when an error was reported; the result tells the
    // caller about the error.
    storage_->replaceCharactersInRange(range, *text);
    return !error;
}

void TextView::setDelegate(Object* delegate)
{
    if (delegate && !dynamic_cast<TextViewDelegate*>(delegate)) {
        // An object of the wrong kind leaves the current delegate in place; null clears it.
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
    // In plain text the font panel changes the whole text whatever is selected.
    Range selection = richText_ ? selectedRange() : Range {0, storage_->length()};
    textWillChange();
    if (selection.length == 0) {
        // With nothing selected the converted font is kept for the next typed text.
        // setTypingAttributes also stops the attributes from following the selection, which would
        // bring the old font back.
        setTypingAttributes([&] {
            auto attributes = as<MutableDictionary>(typingAttributes_->mutableCopy());
            attributes->setObjectForKey(manager.convertFont(font()).get(), FontAttributeName);
            return attributes;
        }().get());
        if (!richText_)
            setFont(as<Font>(typingAttributes_->objectForKey(*fontKey())));
        return;
    }
    // Groups the changes of all runs into one edit, so the editor is not updated once for each
    // run.
    storage_->beginEditing();
    for (size_t index = selection.location; index < selection.end();) {
        Range run;
        auto* runFont = as<Font>(storage_->attributeAtIndex(*fontKey(), index, &run));
        // Each run's font is converted by itself, which lets a bold word stay bold in a new
        // family. A run may reach past the selection: with characters 3 to 10 selected and runs 0
        // to 6 and 6 to 12, the pieces are 3 to 6 and 6 to 10.
        size_t end = std::min(run.end(), selection.end());
        storage_->addAttribute(*fontKey(), manager.convertFont(runFont).get(), Range {index, end - index});
        index = end;
    }
    storage_->endEditing();
    // font() is now the converted font of the first character; setting it makes the text uniform
    // and gives the typing attributes the same font.
    if (!richText_)
        setFont(font());
    didChangeText();
}

void TextView::changeColor(Object* sender)
{
    auto* panel = as<ColorPanel>(sender);
    Color* color = panel ? panel->color() : nullptr;
    if (!color)
        return;
    Range selection = selectedRange();
    // Plain text is coloured as a whole and without change notifications. Rich text with nothing
    // selected stays as it is.
    if (!richText_ || selection.length == 0) {
        if (!richText_)
            setTextColor(color);
        return;
    }
    textWillChange();
    storage_->addAttribute(*colorKey(), color, selection);
    didChangeText();
}

bool TextView::resignFirstResponder()
{
    if (!editing_)
        return true;
    if (TextViewDelegate* delegate = typedDelegate()) {
        bool mayEnd = true;
        Ref<Object> keep(delegate_.get());
        runCatchingExceptions(*keep, "textShouldEndEditing:", [&] { mayEnd = delegate->textShouldEndEditing(this); });
        // A refusal keeps the session open and the view first responder.
        if (!mayEnd) {
            Application::beep();
            return false;
        }
    }
    // Cleared before the notification, so an edit made by someone who receives it starts a new
    // session.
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
    // Set before the notification is posted: a receiver that edits the text would otherwise
    // announce the beginning again.
    editing_ = true;
    postTextNotification(TextDidBeginEditingNotification, &TextViewDelegate::textDidBeginEditing);
}

void TextView::postTextNotification(const Key& name, void (TextViewDelegate::*method)(Notification*))
{
    auto notification = make<Notification>(Ref<String>(const_cast<Key*>(&name)), Ref<Object>(this));
    // The delegate is called directly, before the observers of the notification centre, and an
    // exception it throws does not keep the notification from them.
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
    // The view is looked up at each signal instead of captured, so a signal without a linked text
    // view does nothing. With the editor as context object the connection ends with the editor.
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
    // The settings come first, so that the text is laid out with its writing direction already in
    // place.
    applySettingsToEditor();
    showStorageInEditor(true);
}

void TextView::applySettingsToEditor()
{
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return;
    // Has to precede the interaction flags: setReadOnly sets flags of its own, which would make a
    // view selectable that should not be.
    editor->setReadOnly(!editable_);
    // Turning undo off also drops the steps Qt has recorded.
    editor->setUndoRedoEnabled(allowsUndo_);
    editor->setTextInteractionFlags(editable_ ? Qt::TextEditorInteraction
            : selectable_                     ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                              : Qt::NoTextInteraction);
    QPalette palette = editor->palette();
    // Without a background colour the base is transparent and what lies behind the editor shows
    // through.
    palette.setColor(QPalette::Base, backgroundColor_ ? qtColorForColor(*backgroundColor_) : QColor(Qt::transparent));
    editor->setPalette(palette);
    // A new option lays the whole text out again.
    QTextOption option = editor->document()->defaultTextOption();
    const Qt::LayoutDirection direction = baseWritingDirection_ == WritingDirection::LeftToRight ? Qt::LeftToRight : Qt::LayoutDirectionAuto;
    if (option.textDirection() != direction) {
        option.setTextDirection(direction);
        editor->document()->setDefaultTextOption(option);
    }
}

int TextView::attachmentObjectIndex(TextAttachment& attachment)
{
    for (size_t index = 0; index < shownAttachments_.size(); ++index) {
        // An attachment occurring several times in the text shares one index. Indexes stay valid
        // until showStorageInEditor clears the list, and the list's references keep the
        // attachments alive for drawing.
        if (shownAttachments_[index].get() == &attachment)
            return static_cast<int>(index);
    }
    shownAttachments_.push_back(Ref<TextAttachment>(&attachment));
    return static_cast<int>(shownAttachments_.size() - 1);
}

// The storage's characters of the range at the cursor, each paragraph starting in it aligned as
// its first character.
void TextView::writeStorageRange(QTextCursor& cursor, Range range)
{
    // The loop reads these characters throughout, so the storage must not be edited while it runs.
    const std::u16string& characters = storage_->string()->characters();
    const Ref<String> attachmentKey = String::withUTF8(AttachmentAttributeName);
    for (size_t index = range.location; index < range.end();) {
        Range run;
        Dictionary* attributes = storage_->attributesAtIndex(index, &run);
        // Pieces end with their run or after a line feed: a paragraph takes the alignment of its
        // first character.
        const size_t lineFeed = characters.find(u'\n', index);
        // A run of characters 0 to 10 with a line feed at 4 is written as 0 to 5 and 5 to 10,
        // which lets the second paragraph get its own format.
        const size_t end = std::min({run.end(), range.end(), lineFeed == std::u16string::npos ? characters.size() : lineFeed + 1});
        // The line feed written last has already started a new block, so the format set here
        // belongs to the paragraph about to be written.
        if (index == 0 || characters[index - 1] == u'\n') {
            cursor.setBlockFormat(paragraphFormat(cursor.blockFormat(), *attributes, displayScale_));
        }
        QTextCharFormat format = charFormat(*attributes, displayScale_);
        auto* attachment = as<TextAttachment>(attributes->objectForKey(*attachmentKey));
        TextAttachmentCell* cell = attachment ? attachment->attachmentCell() : nullptr;
        if (!cell) {
            cursor.insertText(QString::fromStdU16String(characters.substr(index, end - index)), format);
            index = end;
            continue;
        }
        // Each attachment character is an object laid out and drawn by its cell.
        const QTextCharFormat objectFormat = attachmentObjectFormat(format, *cell, attachmentObjectIndex(*attachment));
        // One attribute run can cover several characters. Each attachment character becomes an
        // object of its own and others in the run stay text, so positions still match the storage.
        for (; index < end; ++index) {
            const bool isObject = characters[index] == AttachmentCharacter;
            cursor.insertText(isObject ? QString(QChar::ObjectReplacementCharacter) : QString(QChar(characters[index])), isObject ? objectFormat : format);
        }
    }
    // A paragraph that now starts after the range is aligned as its own first character.
    if (range.length > 0 && range.end() < characters.size() && characters[range.end() - 1] == u'\n') {
        cursor.setBlockFormat(paragraphFormat(cursor.blockFormat(), *storage_->attributesAtIndex(range.end(), nullptr), displayScale_));
    }
}

void TextView::restoreSelectionInEditor(QTextEdit& editor, Range selection)
{
    const size_t length = storage_->length();
    QTextCursor cursor = editor.textCursor();
    // The text may have become shorter than the saved selection: with 6 characters left, a
    // selection of {8, 2} becomes a caret at 6.
    cursor.setPosition(static_cast<int>(std::min(selection.location, length)));
    cursor.setPosition(static_cast<int>(std::min(selection.end(), length)), QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    // Over a selection the editor would give the selected text that format: typing replaces a
    // selection with the storage's attributes anyway.
    if (!cursor.hasSelection())
        editor.setCurrentCharFormat(charFormat(*typingAttributes_, displayScale_));
}

void TextView::showStorageInEditor(bool newEditor)
{
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return;
    TemporaryChange guard(syncingEditor_, true);
    // The guard keeps clear() and the writing below from replacing lastSelection_ through the
    // editor's signals.
    Range selection = lastSelection_;
    if (!newEditor)
        editor->clear();
    // The objects holding the old indexes are gone with the old text; writing the storage numbers
    // the attachments again from 0.
    shownAttachments_.clear();
    QTextCursor cursor(editor->document());
    // One edit block: the editor lays the text out once, not after every run.
    cursor.beginEditBlock();
    writeStorageRange(cursor, Range {0, storage_->length()});
    cursor.endEditBlock();
    restoreSelectionInEditor(*editor, selection);
}

bool TextView::showEditInEditor(Range newRange, long long changeInLength)
{
    QTextEdit* editor = editorOf(*this);
    // Without an editor there is nothing left to show; false is kept for edits that need the whole
    // text written again.
    if (!editor)
        return true;
    // Replacing 2 characters at 3 with 5 reports {3, 5} and a change of 3, so 5 - 3 = 2 old
    // characters are removed from the editor.
    const long long oldLength = static_cast<long long>(newRange.length) - changeInLength;
    // Qt counts the separator that ends the document, the storage does not.
    const long long editorLength = editor->document()->characterCount() - 1;
    // The edit can be repeated in the editor just if the editor still holds the text from before
    // it. With 13 characters in the storage after a change of 3, it must hold 10. Otherwise
    // positions would point at the wrong text.
    if (oldLength < 0 || editorLength != static_cast<long long>(storage_->length()) - changeInLength
        || static_cast<long long>(newRange.location) + oldLength > editorLength)
        return false;
    TemporaryChange guard(syncingEditor_, true);
    Range selection = lastSelection_;
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.setPosition(static_cast<int>(newRange.location));
    cursor.setPosition(static_cast<int>(newRange.location + static_cast<size_t>(oldLength)), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    writeStorageRange(cursor, newRange);
    cursor.endEditBlock();
    restoreSelectionInEditor(*editor, selection);
    return true;
}

void TextView::showAttributesInEditor(Range range)
{
    QTextEdit* editor = editorOf(*this);
    // With different lengths the storage's positions would format the wrong characters in the
    // editor.
    if (!editor || range.end() > storage_->length() || static_cast<size_t>(editor->document()->characterCount() - 1) != storage_->length())
        return;
    TemporaryChange guard(syncingEditor_, true);
    const Ref<String> attachmentKey = String::withUTF8(AttachmentAttributeName);
    // Objects are written anew: the editor's caret keeps its place.
    const int anchor = editor->textCursor().anchor();
    const int position = editor->textCursor().position();
    QTextCursor cursor(editor->document());
    // One edit block: the editor lays its document out once for all the runs.
    cursor.beginEditBlock();
    for (size_t index = range.location; index < range.end();) {
        Range run;
        Dictionary* attributes = storage_->attributesAtIndex(index, &run);
        const size_t end = std::min(run.end(), range.end());
        auto* attachment = as<TextAttachment>(attributes->objectForKey(*attachmentKey));
        if (attachment && attachment->attachmentCell()) {
            // An object shown as it is only needs its size asked again; another is written anew.
            const QTextCharFormat objectFormat
                = attachmentObjectFormat(charFormat(*attributes, displayScale_), *attachment->attachmentCell(), attachmentObjectIndex(*attachment));
            if (editorHoldsFormat(*editor->document(), index, end, objectFormat)) {
                editor->document()->markContentsDirty(static_cast<int>(index), static_cast<int>(end - index));
                index = end;
                continue;
            }
            // As many characters are written as are removed, so the positions of the runs that
            // follow stay right.
            cursor.setPosition(static_cast<int>(index));
            cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            writeStorageRange(cursor, Range {index, end - index});
        } else if (QTextCharFormat format = charFormat(*attributes, displayScale_); !editorHoldsFormat(*editor->document(), index, end, format)) {
            cursor.setPosition(static_cast<int>(index));
            cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
            // Sets the format instead of merging it, so attributes taken away in the storage
            // disappear from the editor too.
            cursor.setCharFormat(format);
        }
        index = end;
    }
    QTextBlock block = editor->document()->findBlock(static_cast<int>(range.location));
    // Includes a paragraph starting right at the end of the range. Paragraph formats depend on the
    // paragraph's first character, so the first block is checked even if the range starts in its
    // middle.
    for (; block.isValid() && static_cast<size_t>(block.position()) <= range.end(); block = block.next()) {
        // An empty last paragraph has no character to take a format from: in a text of 3
        // characters ending with a line feed it starts at 3.
        if (static_cast<size_t>(block.position()) >= storage_->length())
            break;
        const QTextBlockFormat format = paragraphFormat(block.blockFormat(), *storage_->attributesAtIndex(static_cast<size_t>(block.position()), nullptr), displayScale_);
        if (format == block.blockFormat())
            continue;
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
    QTextCursor caret = editor->textCursor();
    // Rewriting objects can move the caret; it is set again just then, as setting it has effects
    // of its own in the editor.
    if (caret.anchor() != anchor || caret.position() != position) {
        caret.setPosition(anchor);
        caret.setPosition(position, QTextCursor::KeepAnchor);
        editor->setTextCursor(caret);
    }
}

void TextView::textStorageEdited(TextStorage& storage, unsigned editedMask, Range newCharRange, long long changeInLength, Range invalidatedCharRange)
{
    // Typed characters are in the editor already: what the storage made of them (attributes, and
    // what its delegate changed) is shown over the range.
    if (editingFromEditor_) {
        // One typed change can lead to several edits here, for instance when attributes are
        // adjusted after it. Their ranges are joined and shown once the storage is done.
        typedEditRange_ = unitedTextRanges(typedEditRange_, newCharRange);
        return;
    }
    // Edits of characters are repeated in the editor, or the whole text is written when that
    // fails. Edits of attributes alone leave the characters and change the formats.
    if ((editedMask & MutableAttributedString::EditedCharacters) || changeInLength != 0) {
        if (!showEditInEditor(newCharRange, changeInLength))
            showStorageInEditor();
    } else {
        showAttributesInEditor(newCharRange);
    }
    setNeedsDisplay(true);
}

void TextView::nativeContentsChanged(long position, long removed, long added)
{
    // The view's own writing is in the storage already.
    if (syncingEditor_)
        return;
    QTextEdit* editor = editorOf(*this);
    if (!editor)
        return;
    // The delegate and observers called below may release the last other reference to the view.
    Ref<TextView> keep(this);
    // The document ends with a paragraph separator that the text does not hold.
    size_t length = storage_->length();
    size_t location = std::min(static_cast<size_t>(position), length);
    // Qt may count the closing separator: 4 characters removed from and added to a text of 3 are
    // limited to 3.
    size_t replaced = std::min(static_cast<size_t>(removed), length - location);
    size_t documentLength = static_cast<size_t>(editor->document()->characterCount() - 1);
    size_t inserted = std::min(static_cast<size_t>(added), documentLength - std::min(documentLength, location));
    Ref<String> text = stringFromQt(plainCharacters(*editor->document(), static_cast<int>(location), static_cast<int>(inserted)));
    // A change of formats alone leaves the characters as they are.
    if (replaced == inserted && storage_->string()->substringWithRange(Range {location, replaced})->isEqual(text.get()))
        return;
    // The editor has made the change before the view hears of it, so a refusal has to bring the
    // old text back from the storage.
    if (!shouldChangeTextInRange(Range {location, replaced}, text.get())) {
        Application::beep();
        showStorageInEditor();
        return;
    }
    {
        TemporaryChange guard(editingFromEditor_, true);
        // Set before the replacement, which reads it through selectedRange. For a character typed
        // at 5 it is {5, 0}, and the new text takes the attributes of character 4.
        typedRange_ = Range {location, replaced};
        typedEditRange_ = notFoundRange();
        replaceCharactersInRange(typedRange_, *text);
    }
    // The storage's delegate may have changed more than the editor did.
    if (static_cast<size_t>(editor->document()->characterCount() - 1) != storage_->length())
        showStorageInEditor();
    else if (typedEditRange_.found())
        showAttributesInEditor(typedEditRange_);
    // Comes last, so receivers find the storage and the editor in agreement.
    didChangeText();
}

TextAttachment* TextView::shownAttachment(int index) const
{
    // An index outside the list gives null, which the drawing code takes as nothing to draw.
    return index >= 0 && static_cast<size_t>(index) < shownAttachments_.size() ? shownAttachments_[static_cast<size_t>(index)].get() : nullptr;
}

void TextView::nativeSelectionChanged()
{
    if (syncingEditor_)
        return;
    // Kept for the next time the storage is written to the editor, when the editor's own cursor no
    // longer tells where the user was.
    lastSelection_ = selectedRange();
    // A move by the user ends explicitly set typing attributes, as setSelectedRange does for a
    // move from code.
    typingAttributesFollowSelection_ = true;
    noteInsertionPoint();
}
