/*
 * Keeps titled items in a Menu together with one selected index, and mirrors both into a QComboBox
 * once a native view exists. The menu and selectedIndex_ hold the state: a change alters them
 * first and then calls itemsChanged, which fills the combo box anew. A user's choice travels the
 * other way, from the combo box's activated signal through nativeChose, which stores the index and
 * sends one action. The selection is a position and not a reference to an item, so code that adds
 * or removes items must correct selectedIndex_ before itemsChanged runs.
 */
#include "Platform/Gui/Controls/PopUpButton.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Bridge/QtFontBridge.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QComboBox>

#include <fmt/format.h>

#include <string_view>
#include <unordered_set>

DEFINE_CLASS(PopUpButton, Button,
    c.keyAccessor("indexOfSelectedItem", &PopUpButton::indexOfSelectedItem);
    c.keyAccessor("titleOfSelectedItem", &PopUpButton::titleOfSelectedItem);
    c.method("selectItemAtIndex:", &PopUpButton::selectItemAtIndex););

namespace {

class PopUpWidget : public ViewWidget<QComboBox> {
public:
    explicit PopUpWidget(const QFont& font)
    {
        setFocusPolicy(Qt::NoFocus);
        // QComboBox answers a font change by making its list's window long before a list opens;
        // a font set before anything was measured needs none of that: Qt makes the window with
        // the button's font when the list first opens.
        takingFirstFont_ = true;
        setFont(font);
        takingFirstFont_ = false;
    }

protected:
    // The constructor's setFont already lands in this override, because the object is a
    // PopUpWidget by the time the constructor's body runs. Later font changes, such as those from
    // itemsChanged, go to QComboBox, which must measure itself again.
    void changeEvent(QEvent* event) override
    {
        if (takingFirstFont_ && event->type() == QEvent::FontChange)
            QWidget::changeEvent(event);
        else
            QComboBox::changeEvent(event);
    }

private:
    bool takingFirstFont_ = false;
};

// Null while no native view exists and also when its widget is no combo box, so one check is
// enough for the caller.
QComboBox* comboOf(const View& view)
{
    NativeView* native = view.existingNativeView();
    return native ? dynamic_cast<QComboBox*>(native->widget.data()) : nullptr;
}

} // namespace

PopUpButton::PopUpButton()
    : PopUpButton(Rect {}, false)
{
}

PopUpButton::PopUpButton(Rect frame, bool pullsDown)
    : Button(frame)
    , menu_(make<Menu>())
    , pullsDown_(pullsDown)
{
    menu_->setAutoenablesItems(false);
}

PopUpButton::~PopUpButton() = default;

Menu& PopUpButton::menu() const { return *menu_; }

void PopUpButton::setPullsDown(bool pullsDown)
{
    pullsDown_ = pullsDown;
    itemsChanged();
}

void PopUpButton::addItemWithTitle(const String& title)
{
    insertItemWithTitle(title, numberOfItems());
}

void PopUpButton::addItemsWithTitles(const std::vector<Ref<String>>& titles)
{
    // An empty button filled with distinct titles (a bound list's items) takes them in one pass:
    // no title can move, so the search for an existing title per item is left out.
    std::unordered_set<std::u16string_view> distinct;
    for (const Ref<String>& title : titles)
        distinct.insert(title->characters());
    // One repeated title is enough for the slow path. For A, B, A the set holds 2 entries against
    // 3 titles, and the inserts one by one leave B, A.
    if (numberOfItems() > 0 || distinct.size() != titles.size()) {
        for (const Ref<String>& title : titles)
            insertItemWithTitle(*title, numberOfItems());
        return;
    }
    for (const Ref<String>& title : titles)
        menu_->addItem(*make<MenuItem>(*title, std::nullopt, *String::string()));
    // The button was empty, so a pop-up now selects the first new title. A pull-down starts with
    // no selection, as its first item is only the title.
    if (!titles.empty() && !pullsDown_)
        selectedIndex_ = 0;
    itemsChanged();
}

void PopUpButton::insertItemWithTitle(const String& title, size_t index)
{
    // A title that is there already moves to the new place.
    if (size_t existing = indexOfItemWithTitle(title); existing != NotFound) {
        removeItemAtIndex(existing);
        // The index was meant for the list before the removal. Moving A to 3 in A, B, C leaves two
        // items, so 3 becomes 2 and the result is B, C, A.
        index = std::min(index, numberOfItems());
    }
    // An index equal to the count is allowed and appends.
    if (index > numberOfItems())
        throw RangeException(fmt::format("insertItemWithTitle: index {} beyond {} items", index, numberOfItems()));
    auto item = make<MenuItem>(title, std::nullopt, *String::string());
    menu_->insertItem(*item, index);
    // A pop-up without a selection takes item 0. Otherwise an insert at or before the selected
    // item pushes it down by one: with 2 selected, an insert at 2 makes it 3, and an insert at 3
    // leaves it at 2.
    if (selectedIndex_ == NotFound && !pullsDown_)
        selectedIndex_ = 0;
    else if (selectedIndex_ != NotFound && index <= selectedIndex_ && numberOfItems() > 1)
        ++selectedIndex_;
    itemsChanged();
}

void PopUpButton::removeItemAtIndex(size_t index)
{
    MenuItem* item = itemAtIndex(index);
    if (!item)
        throw RangeException(fmt::format("removeItemAtIndex: index {} beyond {} items", index, numberOfItems()));
    menu_->removeItem(*item);
    // Removing the selected item falls back to item 0 in a pop-up, or to no selection in a
    // pull-down or an empty list. Removing an earlier item moves the selection up: with 2
    // selected, removing 0 makes it 1.
    if (selectedIndex_ == index)
        selectedIndex_ = numberOfItems() > 0 && !pullsDown_ ? 0 : NotFound;
    else if (selectedIndex_ != NotFound && selectedIndex_ > index)
        --selectedIndex_;
    itemsChanged();
}

void PopUpButton::removeAllItems()
{
    // Goes to the menu directly, so the combo box is rebuilt once at the end and not for each
    // item.
    while (numberOfItems() > 0)
        menu_->removeItem(*menu_->itemAtIndex(0));
    selectedIndex_ = NotFound;
    itemsChanged();
}

size_t PopUpButton::numberOfItems() const { return menu_->numberOfItems(); }
MenuItem* PopUpButton::itemAtIndex(size_t index) const { return index < numberOfItems() ? menu_->itemAtIndex(index) : nullptr; }
MenuItem* PopUpButton::itemWithTitle(const String& title) const { return menu_->itemWithTitle(title); }

std::vector<Ref<String>> PopUpButton::itemTitles() const
{
    std::vector<Ref<String>> titles;
    for (const Ref<MenuItem>& item : menu_->itemArray())
        titles.push_back(item->title());
    return titles;
}

size_t PopUpButton::indexOfItemWithTitle(const String& title) const
{
    const auto& items = menu_->itemArray();
    for (size_t index = 0; index < items.size(); ++index) {
        if (items[index]->title()->isEqualToString(&title))
            return index;
    }
    return NotFound;
}

size_t PopUpButton::indexOfItemWithTag(int tag) const
{
    const auto& items = menu_->itemArray();
    for (size_t index = 0; index < items.size(); ++index) {
        if (items[index]->tag() == tag)
            return index;
    }
    return NotFound;
}

// With nothing selected the index is NotFound, which itemAtIndex treats as out of range and
// answers with null.
MenuItem* PopUpButton::selectedItem() const { return itemAtIndex(selectedIndex_); }

Ref<String> PopUpButton::titleOfSelectedItem() const
{
    MenuItem* item = selectedItem();
    return item ? item->title() : String::string();
}

// An index out of range clears the selection and does not throw; the two methods below pass
// NotFound on purpose. No action is sent, since that belongs to a choice by the user.
void PopUpButton::selectItemAtIndex(size_t index)
{
    selectedIndex_ = index < numberOfItems() ? index : NotFound;
    itemsChanged();
}

bool PopUpButton::selectItemWithTitle(const String& title)
{
    size_t index = indexOfItemWithTitle(title);
    selectItemAtIndex(index);
    return index != NotFound;
}

bool PopUpButton::selectItemWithTag(int tag)
{
    size_t index = indexOfItemWithTag(tag);
    selectItemAtIndex(index);
    return index != NotFound;
}

void PopUpButton::mouseDown(Event* event)
{
    // Naming Responder passes over Button's own handling of the click. A null event takes the
    // normal path to Button.
    if (event && (event->modifierFlags() & ControlKeyMask)) {
        Responder::mouseDown(event);
        return;
    }
    Button::mouseDown(event);
}

void PopUpButton::nativeChose(size_t index)
{
    // An action may drop the last other reference to this button, so this one keeps it alive until
    // the method returns.
    Ref<PopUpButton> keep(this);
    // Row 0 of a pull-down is its title and choosing it does nothing. A negative index from Qt
    // would become a huge size_t in the cast and is turned away here too.
    if (index >= numberOfItems() || (pullsDown_ && index == 0))
        return;
    selectedIndex_ = index;
    itemsChanged();
    MenuItem* item = itemAtIndex(index);
    if (item && item->action()) {
        sendAction(item->action(), item->target());
        return;
    }
    sendAction(action(), target());
}

std::unique_ptr<NativeView> PopUpButton::makeNativeView()
{
    ensureQtApplication();
    auto* combo = new PopUpWidget(qtFontForFont(*font()));
    // Qt emits activated for the user's choice, even of the row already shown, but not for
    // setCurrentIndex. The rebuild in itemsChanged therefore never comes back as a choice.
    QObject::connect(combo, &QComboBox::activated, combo, [combo](int index) {
        if (auto* popUp = dynamic_cast<PopUpButton*>(combo->linkedView))
            popUp->nativeChose(static_cast<size_t>(index));
    });
    return std::make_unique<NativeView>(combo, combo, true);
}

void PopUpButton::cellChanged()
{
    itemsChanged();
}

void PopUpButton::itemsChanged()
{
    setNeedsDisplay(true);
    QComboBox* combo = comboOf(*this);
    if (!combo)
        return;
    combo->clear();
    for (const Ref<MenuItem>& item : menu_->itemArray())
        combo->addItem(qtString(*item->title()));
    combo->setEnabled(isEnabled());
    combo->setFont(qtFontForFont(*font()));
    // Comes after the items are added, because Qt makes the first item added to an empty combo box
    // current by itself. Without this line, a pop-up with no selection would show its first title;
    // -1 shows none. A pull-down shows row 0 whatever was chosen last.
    combo->setCurrentIndex(pullsDown_ ? 0 : selectedIndex_ == NotFound ? -1 : static_cast<int>(selectedIndex_));
}
