// The connection associations that bind lists and choices of the owner's views to display groups:
// tables, outlines, container views, pop-ups, combo boxes, switches, radios, text views, images and
// search fields.

#include "Quarivo/CarrierForms/UIAssociation.h"

#include "Appterra/Desktop/Associations/FBComboAssociation.h"
#include "Appterra/Desktop/Associations/FBImageAssociation.h"
#include "Appterra/Desktop/Associations/FBMatrixAssociations.h"
#include "Appterra/Desktop/Associations/FBPickTextAssociation.h"
#include "Appterra/Desktop/Associations/FBPopUpAssociation.h"
#include "Appterra/Desktop/Associations/FBTextViewAssociation.h"
#include "Appterra/Desktop/Interface/NSCellExtension.h"
#include "Appterra/Desktop/Outlines/FBOutlineViewAssociation.h"
#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Desivo/Elements/UIContainerViewElement.h"
#include "Desivo/Elements/UIOutlineViewElement.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Lists/OutlineView.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/DisplayGroupCarrier.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "Quarivo/FormViews/FormControls.h"
#include "Quarivo/FormViews/MyContainerViewAssociation.h"

// Each class reads the owner's connections in initWithConnections, finds the owner's view and the
// display group behind the target, and passes a desktop association to establish. When the view or
// the group is missing, nothing is established, though an owner already set stays recorded.
DEFINE_CLASS(UITableViewAssociation, UIBindingAssociation, );
DEFINE_CLASS(UIOutlineViewAssociation, UIBindingAssociation, );
DEFINE_CLASS(UIContainerViewAssociation, UIBindingAssociation, );
DEFINE_CLASS(UIPopUpAssociation, UIBindingAssociation, );
DEFINE_CLASS(UIComboAssociation, UIBindingAssociation, );
DEFINE_CLASS(UISwitchAssociation, UIBindingAssociation, );
DEFINE_CLASS(UIRadioAssociation, UIBindingAssociation, );
DEFINE_CLASS(UITextViewAssociation, UIBindingAssociation, );
DEFINE_CLASS(UIImageAssociation, UIBindingAssociation, );
DEFINE_CLASS(UIPickTextAssociation, UIBindingAssociation, );

namespace {

// The numbers have to match what the table element's cellForColumnAtIndex returns, since that int
// is compared with them directly; a value other than 1 or 2 ends up as a text column.
enum TableCellKind { textCell = 0, comboCell = 1, switchCell = 2 };

// A column's association for its cell kind, the data cell made for it (nil for a text column).
Ref<FBColumnAssociation> columnAssociationForKind(int kind, TableColumn& column, Ref<Cell>& cell)
{
    // The new cell is installed in the column before the association is made over it, and is
    // handed back through cell so that the caller can keep it. A text column keeps the data cell
    // it has, and cell stays nil.
    if (kind == switchCell) {
        auto button = make<ButtonCell>(*""_s);
        button->setButtonType(SwitchButton);
        button->setImagePosition(ImageOnly);
        column.setDataCell(button.get());
        button->setAlignment(CenterTextAlignment);
        cell = button;
        return make<FBSwitchColumnAssociation>(column);
    }
    if (kind == comboCell) {
        auto combo = make<FormComboCell>(*""_s);
        combo->setBordered(false);
        combo->setBezeled(false);
        combo->setEditable(false);
        combo->setDrawsBackground(false);
        column.setDataCell(combo.get());
        cell = combo;
        return make<FBComboColumnAssociation>(column);
    }
    return make<FBColumnAssociation>(column);
}

OVDisplayGroup* targetDisplayGroup(const UIConnection* connection, const FBFormContent* content)
{
    return UIAssociation::displayGroupOfCarrier(UIAssociation::targetCarrier(connection, content));
}

using ChoiceAspects = std::initializer_list<const char*>;

// The binding of a pop-up or combo box: each aspect whose last connection aims at a display group
// carrier is bound to its group and outlet; nil when none does.
template <class Binding, class View>
Ref<FBAssociation> choiceBinding(const UIConnection::Connections& connections, const FBFormContent* content, View* view, ChoiceAspects aspects)
{
    // Stays nil until an aspect qualifies, so a view without a usable connection gets no
    // association at all. With titles aimed at a display group carrier and selectedTitle aimed at
    // something else, the binding carries titles alone.
    Ref<FBAssociation> binding;
    for (const char* aspect : aspects) {
        UIConnection* connection = UIConnection::lastWithAspect(connections, aspect);
        OVDisplayGroup* group = targetDisplayGroup(connection, content);
        // The code counts on a nil connection yielding no group, so this one test also covers the
        // outlet() call below.
        if (!group || !view)
            continue;
        if (!binding)
            binding = make<Binding>(*view);
        binding->bindAspect(String::withUTF8(aspect).get(), group, connection->outlet());
    }
    return binding;
}

// The owner of the first of the aspects that has a connection.
ComponentCarrier* ownerOfFirstAspect(const UIConnection::Connections& connections, const FBFormContent* content, ChoiceAspects aspects)
{
    // The order of the aspects decides, not that of the connections: if both titles and
    // selectedIndex are connected, the owner comes from the titles connection. The search stops
    // there even if that connection has no owner carrier.
    for (const char* aspect : aspects)
        if (UIConnection* connection = UIConnection::lastWithAspect(connections, aspect))
            return UIAssociation::ownerCarrier(connection, content);
    return nullptr;
}

// The owner's view bound to the last connection of the aspect, when its target is a display group
// carrier; the binding's aspect is the one given.
template <class Binding, class View>
Ref<FBAssociation> singleBinding(const UIConnection::Connections& connections, const FBFormContent* content, const char* aspect, View* view,
    const char* boundAspect)
{
    // The connection is looked up under one name and may be bound under another: the radio's value
    // becomes selectedTag, and the text view's text becomes value.
    UIConnection* connection = UIConnection::lastWithAspect(connections, aspect);
    OVDisplayGroup* group = targetDisplayGroup(connection, content);
    if (!group || !view)
        return nullptr;
    auto binding = make<Binding>(*view);
    binding->bindAspect(String::withUTF8(boundAspect).get(), group, connection->outlet());
    return binding;
}

template <class Protocol>
Protocol* ownerOfLast(const UIConnection::Connections& connections, const FBFormContent* content, const char* aspect)
{
    return dynamic_cast<Protocol*>(UIAssociation::ownerCarrier(UIConnection::lastWithAspect(connections, aspect), content));
}

} // namespace

bool UITableViewAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    connection_ = UIConnection::lastWithAspect(connections, "displayGroup");
    if (!connection_)
        return true;
    setOwner(ownerCarrier(connection_.get(), content));
    target_ = targetCarrier(connection_.get(), content);
    auto* owner = dynamic_cast<UITableViewConnectionOwnerProtocol*>(this->owner());
    Ref<TableView> table = owner ? owner->tableView() : nullptr;
    UITableViewElement* element = owner ? owner->tableViewElement() : nullptr;
    OVDisplayGroup* group = displayGroupOfCarrier(target_.get());
    if (!table || !element || !group)
        return true;
    // Columns are matched with the element's settings by index, so both must keep the same column
    // order. For kinds 0, 2, 1 the first column keeps its cell, the second gets a switch cell and
    // the third a combo cell, and displayObjects_ grows by two.
    const std::vector<Ref<TableColumn>> columns = table->tableColumns();
    for (size_t index = 0; index < columns.size(); ++index) {
        TableColumn& column = *columns[index];
        const int kind = element->cellForColumnAtIndex(index);
        Ref<Cell> cell;
        Ref<FBColumnAssociation> association = columnAssociationForKind(kind, column, cell);
        if (cell)
            displayObjects_.push_back(cell);
        // The column's identifier takes the place of a connection's outlet, so it has to be a key
        // of the objects the group shows.
        association->bindAspect(&"value"_key, group, as<String>(column.identifier()));
        // A combo column takes its choices from a second group, through a connection whose aspect
        // name the element supplies for that column. If the name, the connection or the group is
        // missing, the column is still established with its value alone.
        if (kind == comboCell) {
            Ref<String> itemsAspect = element->comboAspectForColumnAtIndex(index);
            UIConnection* items = itemsAspect ? UIConnection::lastWithAspect(connections, itemsAspect->utf8()) : nullptr;
            if (OVDisplayGroup* itemsGroup = targetDisplayGroup(items, content))
                association->bindAspect(&"items"_key, itemsGroup, nullptr);
        }
        association->establishConnection();
    }
    // Runs after the first pass, which may replace data cells: alignment and formatter set before
    // that would have gone to the discarded cell.
    for (size_t index = 0; index < columns.size(); ++index) {
        TableColumn& column = *columns[index];
        column.setEditable(element->editableForColumnAtIndex(index));
        if (Cell* cell = column.dataCell()) {
            cell->setAlignment(static_cast<int>(element->alignmentForColumnAtIndex(index)));
            setFormatterForKind(*cell, element->typeForColumnAtIndex(index), element->formatForColumnAtIndex(index));
        }
    }
    // No table-wide association is made here; it is picked up as the table's delegate once the
    // columns have been established. With any other delegate the sort setting is skipped and
    // nothing is passed to establish.
    if (Ref<FBTableViewAssociation> binding = as<FBTableViewAssociation>(table->delegate())) {
        binding->setSortOrderingsModifiable(element->sortOrderingsModifiable());
        establish(binding, false);
    }
    return true;
}

// While bound, the delegate is the table association found in initWithConnections. This gives the
// place back to the owner, provided the owner is a TableViewDelegate; otherwise the delegate is
// left as it is.
void UITableViewAssociation::didBreakBinding()
{
    auto* owner = dynamic_cast<UITableViewConnectionOwnerProtocol*>(this->owner());
    TableView* table = owner ? owner->tableView() : nullptr;
    if (table && dynamic_cast<TableViewDelegate*>(this->owner()))
        table->setDelegate(this->owner());
}

bool UIOutlineViewAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    // The last connection is taken whatever its aspect. An empty list gives a nil connection
    // instead of an early return, and the test on outline and group below is what ends the method
    // then.
    connection_ = connections.empty() ? nullptr : connections.back().get();
    setOwner(ownerCarrier(connection_.get(), content));
    target_ = targetCarrier(connection_.get(), content);
    auto* owner = dynamic_cast<UIOutlineViewConnectionOwnerProtocol*>(this->owner());
    OutlineView* outline = owner ? owner->outlineView() : nullptr;
    OVDisplayGroup* group = displayGroupOfCarrier(target_.get());
    if (!outline || !group)
        return true;
    auto binding = make<FBOutlineViewAssociation>(*outline);
    // An outline can only have come from a non-nil owner, so owner needs no test here. The
    // association is given the address of the element's own binding before its source is bound and
    // it is established.
    if (UIOutlineViewElement* element = owner->outlineViewElement())
        binding->setBinding(&element->binding());
    binding->bindAspect(&"source"_key, group, nullptr);
    establish(binding, false);
    return true;
}

void UIOutlineViewAssociation::didBreakBinding()
{
    auto* owner = dynamic_cast<UIOutlineViewConnectionOwnerProtocol*>(this->owner());
    OutlineView* outline = owner ? owner->outlineView() : nullptr;
    if (outline && dynamic_cast<OutlineViewDelegate*>(this->owner()))
        outline->setDelegate(this->owner());
}

bool UIContainerViewAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    // An empty list is refused with false here, whereas the other bindings in this file return
    // true without establishing anything.
    if (connections.empty())
        return false;
    UIConnection* connection = connections.back().get();
    setOwner(ownerCarrier(connection, content));
    auto* owner = dynamic_cast<UIContainerViewConnectionOwnerProtocol*>(this->owner());
    Ref<FormContainerView> view = owner ? owner->containerView() : nullptr;
    OVDisplayGroup* group = displayGroupOfCarrier(targetCarrier(connection, content));
    if (!view || !group)
        return true;
    auto binding = make<MyContainerViewAssociation>(*view);
    binding->bindAspect(&"source"_key, group, nullptr);
    establish(binding, false);
    UIContainerViewElement* element = owner->containerViewElement();
    // Double click and dragging are wired only if the element names both keys; with just one of
    // them the view is bound to its group but gets neither keys nor handlers. The view acts as its
    // own target and drag handler.
    if (element && element->blobKey() && element->nameKey()) {
        view->setBlobKey(element->blobKey());
        view->setNameKey(element->nameKey());
        view->setDoubleAction(Selector("itemDoubleClicked:event:"));
        view->setTarget(view.get());
        view->setDragHandler(view.get());
    }
    return true;
}

void UIContainerViewAssociation::didBreakBinding()
{
    auto* owner = dynamic_cast<UIContainerViewConnectionOwnerProtocol*>(this->owner());
    if (FormContainerView* view = owner ? owner->containerView() : nullptr) {
        view->setDropHandler(nullptr);
        view->setDragHandler(nullptr);
        view->setTarget(nullptr);
    }
}

bool UIPopUpAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    // The named list keeps its backing array alive until the method returns; both helpers receive
    // copies that merely point into it.
    const ChoiceAspects aspects = {"titles", "selectedObject", "selectedTitle", "selectedIndex"};
    setOwner(ownerOfFirstAspect(connections, content, aspects));
    auto* owner = dynamic_cast<UIPopUpConnectionOwnerProtocol*>(this->owner());
    if (Ref<FBAssociation> binding = choiceBinding<FBPopUpAssociation>(connections, content, owner ? owner->popUpButton() : nullptr, aspects))
        establish(binding);
    return true;
}

bool UIComboAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    const ChoiceAspects aspects = {"titles", "selectedObject", "selectedTitle"};
    setOwner(ownerOfFirstAspect(connections, content, aspects));
    auto* owner = dynamic_cast<UIComboConnectionOwnerProtocol*>(this->owner());
    if (Ref<FBAssociation> binding = choiceBinding<FBComboAssociation>(connections, content, owner ? owner->comboBox() : nullptr, aspects))
        establish(binding);
    return true;
}

bool UISwitchAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    auto* owner = ownerOfLast<UISwitchConnectionOwnerProtocol>(connections, content, "value");
    // The cast goes from the protocol back to the carrier, so a carrier that is no switch owner
    // leaves the owner nil, whereas the pop-up records whatever carrier it finds.
    setOwner(dynamic_cast<ComponentCarrier*>(owner));
    if (Ref<FBAssociation> binding = singleBinding<FBSwitchMatrixAssociation>(connections, content, "value", owner ? owner->switchMatrix() : nullptr, "value"))
        establish(binding);
    return true;
}

bool UIRadioAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    auto* owner = ownerOfLast<UIRadioConnectionOwnerProtocol>(connections, content, "value");
    setOwner(dynamic_cast<ComponentCarrier*>(owner));
    // The matrix is bound by selectedTag, so the outlet's value picks a radio by its tag and not
    // by its title.
    if (Ref<FBAssociation> binding = singleBinding<FBRadioMatrixAssociation>(connections, content, "value", owner ? owner->radioMatrix() : nullptr, "selectedTag"))
        establish(binding);
    return true;
}

bool UITextViewAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    UIConnection* connection = UIConnection::lastWithAspect(connections, "text");
    auto* owner = ownerOfLast<UITextViewConnectionOwnerProtocol>(connections, content, "text");
    setOwner(dynamic_cast<ComponentCarrier*>(owner));
    Ref<FBAssociation> binding = singleBinding<FBTextViewAssociation>(connections, content, "text", owner ? owner->textView() : nullptr, "value");
    if (!binding)
        return true;
    // A binding exists only if the connection was found, so connection needs no test. An owner
    // that is no text view element makes the text read-only. The downcast is valid because
    // singleBinding made exactly this type.
    auto* element = as<UITextViewElement>(connection->owner());
    static_cast<FBTextViewAssociation&>(*binding).setDisplayObjectIsEditable(element && element->editable());
    establish(binding);
    return true;
}

bool UIImageAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    auto* owner = ownerOfLast<UIImageConnectionOwnerProtocol>(connections, content, "value");
    setOwner(dynamic_cast<ComponentCarrier*>(owner));
    if (Ref<FBAssociation> binding = singleBinding<FBImageAssociation>(connections, content, "value", owner ? owner->imageView() : nullptr, "value"))
        establish(binding);
    return true;
}

bool UIPickTextAssociation::initWithConnections(const UIConnection::Connections& connections, FBFormContent* content)
{
    if (connections.empty())
        return true;
    // The owner comes from the first connection and the group from the last, so the connections
    // are expected to share both. With three connections, each aspect is bound to the third one's
    // group under its own outlet, and a connection without an aspect is passed over.
    setOwner(ownerCarrier(connections.front().get(), content));
    auto* owner = dynamic_cast<UIPickTextConnectionOwnerProtocol*>(this->owner());
    TextField* field = owner ? owner->valueField() : nullptr;
    OVDisplayGroup* group = targetDisplayGroup(connections.back().get(), content);
    if (!field || !group)
        return true;
    auto binding = make<FBPickTextAssociation>(*field);
    for (const Ref<UIConnection>& connection : connections)
        if (connection->aspect())
            binding->bindAspect(connection->aspect(), group, connection->outlet());
    establish(binding);
    return true;
}
