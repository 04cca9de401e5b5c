/*
 * Joins a text field to an editable Qt combo box whose rows are read on demand from the field's
 * own items or from its data source. The Qt model stores no items: it asks the linked ComboBox, so
 * changes to the items end in reloadData, which makes Qt read them again. The line editor is made
 * late, on first show, paint or use, and then takes the field's settings through cellChanged. A
 * choice in the list travels from Qt's activated signal through nativeChose to the selection and
 * the action, while typing travels through nativeTextEditedAtEnd to the completion.
 */
#include "Platform/Gui/Controls/ComboBox.h"

#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/ControlNative.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QListView>
#include <QTimer>

DEFINE_CLASS(ComboBox, TextField,
    c.keyAccessor("indexOfSelectedItem", &ComboBox::indexOfSelectedItem);
    c.method("reloadData", &ComboBox::reloadData););

namespace {

QString itemText(Object* value)
{
    // A null value gives an empty text, a String its own characters, and another object its
    // description.
    if (!value)
        return QString();
    if (auto* text = as<String>(value))
        return qtString(*text);
    return qtString(*value->description());
}

// The combo box's items as Qt asks for them: one row at a time, only those it shows.
class ComboBoxItemModel : public QAbstractListModel {
public:
    explicit ComboBoxItemModel(ViewWidgetLink& link) : link_(link) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // The link is looked up on each call, so a widget without a linked combo box reports no
        // rows. A valid parent also has none, as the list is flat.
        auto* comboBox = dynamic_cast<ComboBox*>(link_.linkedView);
        return parent.isValid() || !comboBox ? 0 : static_cast<int>(comboBox->numberOfItems());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* comboBox = dynamic_cast<ComboBox*>(link_.linkedView);
        // An editable QComboBox reads the chosen item through the edit role and the list shows the
        // display role, so both give the same text.
        if (!comboBox || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        return itemText(comboBox->itemObjectValueAtIndex(index.row()));
    }

    void reset()
    {
        // Nothing happens between the two calls because the rows live in the ComboBox and have
        // already changed; the pair only makes Qt drop what it knows and ask again.
        beginResetModel();
        endResetModel();
    }

private:
    ViewWidgetLink& link_;
};

class ComboBoxWidget : public ViewWidget<QComboBox>, public DeferredLineEditor {
public:
    ComboBoxWidget()
        : model(*this)
    {
        setFocusPolicy(Qt::ClickFocus);
        // Otherwise Return would have Qt insert the typed text into the model, whose rows belong
        // to the ComboBox.
        setInsertPolicy(QComboBox::NoInsert);
    }

    // Makes the editor on the first call and returns the same one afterwards. The field is told
    // last, when lineEdit() exists and its signals are connected.
    QLineEdit& lineEditor() override
    {
        if (QLineEdit* edit = lineEdit())
            return *edit;
        // The model first: Qt's list, made with the line edit, is bound once.
        setModel(&model);
        setEditable(true);
        // Qt's completer and content sizing would read every item.
        setCompleter(nullptr);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        if (auto* list = qobject_cast<QListView*>(view()))
            list->setUniformItemSizes(true);
        QLineEdit* edit = lineEdit();
        edit->setFocusPolicy(Qt::ClickFocus);
        connectLineEditToField(*edit, *this);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this, edit](const QString& text) {
            // With a last length of 2, "abc" with the cursor at 3 has grew true; deleting back to
            // "ab" has it false, so a deletion does not bring the completion back.
            bool grew = text.size() > lastLength && edit->cursorPosition() == text.size();
            // Holds the typed length, not the completed one. After "ap" is completed to "apple" it
            // stays 2, so typing "p" over the selection gives "app", and 3 still counts as growth.
            lastLength = static_cast<int>(text.size());
            if (auto* comboBox = dynamic_cast<ComboBox*>(linkedView))
                comboBox->nativeTextEditedAtEnd(*stringFromQt(text), grew);
        });
        if (auto* comboBox = dynamic_cast<ComboBox*>(linkedView))
            comboBox->nativeEditorMade();
        return *edit;
    }

    // Qt reports an item as activated also when the edit ends (Return, or the keyboard moving on)
    // with a text that names it; only a choice in the list is one. Qt closes the list right before
    // it reports that choice.
    void hidePopup() override
    {
        QComboBox::hidePopup();
        listJustClosed = true;
        // The zero timer fires once control is back in the event loop: an activation reported
        // right after closing still sees the flag, a later Return does not. With this as context,
        // the timer dies with the widget.
        QTimer::singleShot(0, this, [this] { listJustClosed = false; });
    }

    ComboBoxItemModel model;
    int lastLength = 0;
    bool listJustClosed = false;

protected:
    void showEvent(QShowEvent* event) override
    {
        lineEditor();
        ViewWidget<QComboBox>::showEvent(event);
    }

    // A picture of a combo box never shown shows its text too.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !lineEdit())
            lineEditor().setVisible(true);
        return ViewWidget<QComboBox>::event(event);
    }
};

ComboBoxWidget* comboWidgetOf(const View& view)
{
    // Does not create the native view. Null means there is no widget to update yet, and callers
    // then just keep their stored values.
    NativeView* native = view.existingNativeView();
    return native ? dynamic_cast<ComboBoxWidget*>(native->widget.data()) : nullptr;
}

} // namespace

ComboBox::ComboBox()
    : ComboBox(Rect {})
{
}

ComboBox::ComboBox(Rect frame)
    : TextField(frame)
{
}

ComboBox::~ComboBox() = default;

void ComboBox::setUsesDataSource(bool uses)
{
    usesDataSource_ = uses;
    reloadData();
}

void ComboBox::setDataSource(Object* dataSource)
{
    // Null skips the check and clears the source; a refused object leaves the earlier source in
    // place.
    if (dataSource && !dynamic_cast<ComboBoxDataSource*>(dataSource)) {
        writeLogLine("ComboBox: " + dataSource->className() + " does not adopt ComboBoxDataSource and is not set as data source");
        return;
    }
    dataSource_ = dataSource;
    reloadData();
}

ComboBoxDataSource* ComboBox::typedDataSource() const
{
    // A source that is set while usesDataSource_ is off counts as none.
    return usesDataSource_ ? dynamic_cast<ComboBoxDataSource*>(dataSource_.get()) : nullptr;
}

void ComboBox::setNumberOfVisibleItems(long count)
{
    // A count of 0 or -3 becomes 1. The value is stored even without a widget, and makeNativeView
    // applies it later.
    visibleItems_ = std::max(1L, count);
    if (ComboBoxWidget* combo = comboWidgetOf(*this))
        combo->setMaxVisibleItems(static_cast<int>(visibleItems_));
}

void ComboBox::addItemWithObjectValue(Object* value)
{
    if (value)
        items_.push_back(Ref<Object>(value));
    reloadData();
}

void ComboBox::addItemsWithObjectValues(const std::vector<Ref<Object>>& values)
{
    for (const Ref<Object>& value : values) {
        if (value)
            items_.push_back(value);
    }
    reloadData();
}

void ComboBox::removeAllItems()
{
    items_.clear();
    selectedIndex_ = -1;
    reloadData();
}

long ComboBox::numberOfItems() const
{
    // With the flag on and no source the list is empty; the own items are no fallback. A negative
    // count from the source becomes 0.
    if (usesDataSource_) {
        ComboBoxDataSource* source = typedDataSource();
        return source ? std::max(0L, source->numberOfItemsInComboBox(const_cast<ComboBox*>(this))) : 0;
    }
    return static_cast<long>(items_.size());
}

Object* ComboBox::itemObjectValueAtIndex(long index) const
{
    // Tested before the cast to size_t below, where -1 would turn into a huge index. The upper
    // bound is checked for own items only; a data source answers for its own range.
    if (index < 0)
        return nullptr;
    if (usesDataSource_) {
        ComboBoxDataSource* source = typedDataSource();
        return source ? source->comboBoxObjectValueForItemAtIndex(const_cast<ComboBox*>(this), index) : nullptr;
    }
    return static_cast<size_t>(index) < items_.size() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

void ComboBox::selectItemAtIndex(long index)
{
    Object* value = itemObjectValueAtIndex(index);
    // An index without a value clears the selection but leaves the field's text and value as they
    // are.
    selectedIndex_ = value ? index : -1;
    if (value)
        setObjectValue(value);
}

void ComboBox::reloadData()
{
    if (ComboBoxWidget* combo = comboWidgetOf(*this)) {
        QLineEdit* edit = combo->lineEdit();
        // Resetting the model and clearing the current index also change the editor's text, so it
        // is read first and put back last. What the user was typing survives a reload.
        QString text = edit ? edit->text() : QString();
        combo->model.reset();
        combo->setCurrentIndex(-1);
        if (edit)
            combo->setEditText(text);
    }
}

Ref<String> ComboBox::completedString(const String& text) const
{
    if (ComboBoxDataSource* source = typedDataSource())
        return source->comboBoxCompletedString(const_cast<ComboBox*>(this), const_cast<String*>(&text));
    // Every text starts with the empty one, so without this check an empty field would complete to
    // the first item. With the data source flag on, own items are not searched.
    if (usesDataSource_ || text.length() == 0)
        return nullptr;
    QString typed = qtString(text);
    for (const Ref<Object>& item : items_) {
        QString candidate = itemText(item.get());
        if (candidate.startsWith(typed, Qt::CaseInsensitive))
            return stringFromQt(candidate);
    }
    return nullptr;
}

void ComboBox::nativeChose(long index)
{
    // The action may release the last other reference to this combo box. The value is selected
    // before it is sent, so the target already reads the new one.
    Ref<ComboBox> keep(this);
    selectItemAtIndex(index);
    sendAction(action(), target());
}

void ComboBox::nativeTextEditedAtEnd(const String& text, bool grew)
{
    if (!completes_ || !grew)
        return;
    Ref<String> completion = completedString(text);
    QLineEdit* edit = lineEditOf(*this);
    if (!completion || !edit || completion->length() <= text.length())
        return;
    // The typed part stays as typed; the rest is selected, so typing on replaces it.
    QString completed = qtString(text) + qtString(*completion).mid(static_cast<int>(text.length()));
    edit->setText(completed);
    // For "ap" and the item "Apple" the text becomes "ap" plus "ple", with 3 characters selected
    // from position 2. setText does not emit textEdited, so this does not start another
    // completion.
    edit->setSelection(static_cast<int>(text.length()), static_cast<int>(completed.size() - static_cast<int>(text.length())));
}

std::unique_ptr<NativeView> ComboBox::makeNativeView()
{
    ensureQtApplication();
    auto* combo = new ComboBoxWidget();
    combo->setMaxVisibleItems(static_cast<int>(visibleItems_));
    QObject::connect(combo, &QComboBox::activated, combo, [combo](int index) {
        if (!combo->listJustClosed)
            return;
        // Cleared before nativeChose runs the action, so that one closing of the list counts as
        // one choice at most.
        combo->listJustClosed = false;
        if (auto* comboBox = dynamic_cast<ComboBox*>(combo->linkedView))
            comboBox->nativeChose(index);
    });
    return std::make_unique<NativeView>(combo, combo, true);
}

void ComboBox::nativeEditorMade()
{
    // Settings made while there was no line editor reach the new one here.
    cellChanged();
}

void ComboBox::cellChanged()
{
    TextField::cellChanged();
    // Text set by the program becomes the new measure for growth. After "hello" the length is 5,
    // so deleting one character gives 4 and is not taken for typing.
    if (ComboBoxWidget* combo = comboWidgetOf(*this); combo && combo->lineEdit())
        combo->lastLength = static_cast<int>(combo->lineEdit()->text().size());
}
