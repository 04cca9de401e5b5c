// The relations editor's column browser: where each column stands, what it lists, and its double
// clicks (open an object, replace a value, refresh, repair a class id, remove from a relationship).

#include "Quarivo/ObjectTools/EnterpriseObjectRelationsController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Browser/GSBrowser.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Panels/GetObjectNameController.h"

#include <algorithm>

namespace {

// An empty list counts as unset, like null; every other value, 0 or an empty string included,
// counts as set.
bool isSetValue(Object* value)
{
    if (!nilForNull(value))
        return false;
    auto* list = as<Array>(value);
    return !list || list->count() > 0;
}

Ref<Array> namesSorted(std::vector<Ref<String>> names)
{
    std::sort(names.begin(), names.end(), [](const Ref<String>& left, const Ref<String>& right) { return left->compare(*right) == ComparisonResult::Ascending; });
    Array::Elements elements(names.begin(), names.end());
    return Array::withElements(std::move(elements));
}

// Property names are set in italic dark gray, the style made once for the process.
void styleAsPropertyName(Cell& cell)
{
    static const Ref<Font> oblique = [] {
        Ref<Font> font = Font::fontWithName(*"Helvetica-Oblique"_s, 12);
        if (!font)
            SRLog("The font Helvetica-Oblique is missing: property names are shown plain");
        return font;
    }();
    if (!oblique)
        return;
    cell.setFont(oblique.get());
    if (auto* browserCell = as<BrowserCell>(&cell))
        browserCell->setTextColor(Color::darkGrayColor().get());
}

// A whole number read as such; nil for anything else.
std::optional<long long> wholeNumber(Object* value)
{
    auto* number = as<Number>(nilForNull(value));
    if (!number || number->isFloatingPoint())
        return std::nullopt;
    return number->longLongValue();
}

// A single value stands for a list of one and is returned whatever the row; in a list, a row below
// 0 or past the end gives nil.
Ref<Object> elementAt(Object* value, long row)
{
    auto* list = as<Array>(value);
    if (!list)
        return Ref<Object>(value);
    return row >= 0 && static_cast<size_t>(row) < list->count() ? Ref<Object>(list->objectAtIndex(static_cast<size_t>(row))) : nullptr;
}

} // namespace

// Columns alternate: even ones list an object's property names, odd ones the values of the name
// chosen before. Each turn of the walk takes one name and one value. With "customer" in column 0,
// its row in 1, "orders" in 2 and row 1 in 3, column 2 gives {customer, "orders"} and column 3
// gives {second order, nil}. A place with a key means a property of the object, one without means
// the object itself. A chosen value that is no object leaves owner and key in place.
EnterpriseObjectRelationsController::Place EnterpriseObjectRelationsController::objectForColumnKey(long column) const
{
    Place place {Ref<Object>(object()), nullptr};
    Ref<Object> current = place.object;
    GSBrowser* columns = browser();
    for (long index = 0; columns && current && index <= column; index += 2) {
        Cell* named = columns->selectedCellInColumn(index);
        place.key = named ? named->stringValue() : nullptr;
        if (index == column || !place.key)
            return place;
        Ref<Object> value = nilForNull(current->valueForKey(*place.key));
        const long row = columns->selectedRowInColumn(index + 1);
        if (row < 0) {
            SRLog("Warning: nothing is selected in column %ld of the relations browser", index + 1);
            return place;
        }
        value = elementAt(value.get(), row);
        if (as<OVObject>(value.get())) {
            current = value;
            place = {value, nullptr};
        }
    }
    return place;
}

Ref<Object> EnterpriseObjectRelationsController::objectForColumnRow(long column, long)
{
    Place place = objectForColumnKey(column);
    return place.key ? nullptr : place.object;
}

// The sorted order is also the row order: the row count and the cell display each call this anew,
// and a row number means the same name in both only while the order is the same.
Ref<Array> EnterpriseObjectRelationsController::propertyNamesForObject(OVObject& object)
{
    std::vector<Ref<String>> names;
    Ref<Array> all = object.entity() ? object.entity()->allPropertyNames() : Array::array();
    for (const Ref<Object>& name : *all)
        if (auto* text = as<String>(name.get()))
            names.emplace_back(text);
    return namesSorted(std::move(names));
}

// Only relationships that have a value are listed, and those to entities whose name starts with
// "_" are left out: a set relationship to _User_ does not appear.
Ref<Array> EnterpriseObjectRelationsController::relationshipsForObject(OVObject& object)
{
    std::vector<Ref<String>> names;
    if (OVEntity* entity = object.entity())
        for (const Ref<OVRelationship>& relationship : entity->allRelationships()) {
            OVEntity* destination = relationship->destinationEntity();
            if (destination && destination->name()->hasPrefix(*"_"_s))
                continue;
            if (isSetValue(object.valueForKey(*relationship->name()).get()))
                names.push_back(relationship->name());
        }
    return namesSorted(std::move(names));
}

Ref<Array> EnterpriseObjectRelationsController::attributesForObject(OVObject& object)
{
    std::vector<Ref<String>> names;
    if (OVEntity* entity = object.entity())
        for (const Ref<OVAttribute>& attribute : entity->allAttributes())
            if (nilForNull(object.valueForKey(*attribute->name())))
                names.push_back(attribute->name());
    return namesSorted(std::move(names));
}

// The column before decides the content: its place without a key is an object whose property names
// fill this column, with a key a property whose values do. A list of 3 gives 3 rows, a single
// value 1, a null value 0.
long EnterpriseObjectRelationsController::browserNumberOfRowsInColumn(Browser*, long column)
{
    Place place = column == 0 ? Place {Ref<Object>(object()), nullptr} : objectForColumnKey(column - 1);
    auto* owner = as<OVObject>(place.object.get());
    if (!owner)
        return 0;
    if (!place.key)
        return static_cast<long>(propertyNamesForObject(*owner)->count());
    Ref<Object> value = nilForNull(owner->valueForKey(*place.key));
    if (auto* list = as<Array>(value.get()))
        return static_cast<long>(list->count());
    return value ? 1 : 0;
}

// Finds its place the same way as browserNumberOfRowsInColumn(), so a counted row has a name or
// value to show. Cells of other classes and names out of range are left untouched.
void EnterpriseObjectRelationsController::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    auto* shown = as<BrowserCell>(cell);
    Place place = column == 0 ? Place {Ref<Object>(object()), nullptr} : objectForColumnKey(column - 1);
    auto* owner = as<OVObject>(place.object.get());
    if (!shown || !owner)
        return;
    if (place.key) {
        showValue(*shown, elementAt(nilForNull(owner->valueForKey(*place.key)).get(), row).get());
        return;
    }
    Ref<Array> names = propertyNamesForObject(*owner);
    auto* name = row >= 0 && static_cast<size_t>(row) < names->count() ? as<String>(names->objectAtIndex(static_cast<size_t>(row))) : nullptr;
    if (!name)
        return;
    shown->setStringValue(*name);
    styleAsPropertyName(*shown);
    // Names in column 0 are never leaves, so an unset one can still be opened onto an empty
    // column; in later name columns an unset or empty property is a leaf.
    shown->setLeaf(column > 0 && !isSetValue(owner->valueForKey(*name).get()));
}

// An object's class name goes before its text when there is one: class "Invoice" and text "17"
// give "[Invoice] 17". Anything that is no object is shown by its description and ends the path.
void EnterpriseObjectRelationsController::showValue(BrowserCell& cell, Object* value)
{
    auto* reached = as<OVObject>(value);
    if (!reached) {
        cell.setStringValue(value ? *descriptionOf(value) : *""_s);
        cell.setLeaf(true);
        return;
    }
    Ref<String> text = reached->stringRepresentation();
    auto* className = as<String>(nilForNull(reached->valueForKeyPath(*"class.name"_s)).get());
    if (className && className->length() > 0)
        text = String::format("[%@] %@", className, text.get());
    cell.setStringValue(text ? *text : *""_s);
    cell.setLeaf(relationshipsForObject(*reached)->count() == 0 && attributesForObject(*reached)->count() == 0);
}

// The right is passed as a member function, so one check serves super and power users. No context
// or no user name means no right.
bool EnterpriseObjectRelationsController::currentUserIs(bool (OVEditingContext::*right)(const String&) const, OVEditingContext* context) const
{
    Ref<String> user = context ? context->currentUserName() : nullptr;
    return user && (context->*right)(*user);
}

// A place without a key is an object and gets its own editor. With a key, an odd column holds a
// plain value to replace, and an even one a property name.
void EnterpriseObjectRelationsController::browserDoubleClicked()
{
    GSBrowser* columns = browser();
    const long column = columns ? columns->selectedColumn() : -1;
    if (column < 0)
        return;
    Place place = objectForColumnKey(column);
    if (!place.key)
        createControllerForObject(place.object.get());
    else if (column % 2 == 1)
        replaceValue(column);
    else
        actOnKeyColumn(column, place);
}

// A foreign key that has a value first goes to repairClassID(), and only when that answers false
// is it treated like other attributes. An attribute's value stands one column to the right of its
// name, hence column + 1; a relationship's name only refreshes.
void EnterpriseObjectRelationsController::actOnKeyColumn(long column, const Place& place)
{
    auto* owner = as<OVObject>(place.object.get());
    OVEntity* entity = owner ? owner->entity() : nullptr;
    if (!entity)
        return;
    Ref<OVAttribute> attribute = entity->findAttributeNamed(*place.key);
    if (attribute && attribute->isForeignKey() && nilForNull(owner->valueForKey(*place.key))) {
        if (repairClassID(*owner, *place.key))
            return;
    }
    if (attribute)
        replaceValue(column + 1);
    else
        refreshColumn(column, owner);
}

// True means the double click is used up, even if nothing was repaired; false lets the caller go
// on. The case for repair is a foreign key with a value whose relationship still yields no object.
bool EnterpriseObjectRelationsController::repairClassID(OVObject& owner, const String& foreignKey)
{
    OVEntity* entity = owner.entity();
    Ref<OVRelationship> relationship = entity->relationshipForForeignKeyAttribute(entity->findAttributeNamed(foreignKey).get());
    if (!relationship || nilForNull(owner.valueForKey(*relationship->name())))
        return false;
    OVEntity* destination = relationship->destinationEntity();
    TXClassDescription* destinationClass = destination ? destination->txclass() : nullptr;
    Ref<Object> classID = destinationClass ? nilForNull(destinationClass->row().valueForKey(*"txclassId"_s)) : nullptr;
    if (!classID)
        return true;
    auto* context = as<OVDatabaseEditingContext>(owner.editingContext());
    if (!context || !currentUserIs(&OVEditingContext::isSuperUser, context)) {
        SRLog("The class id of %@ is repaired only by super users", owner.valueForKey(foreignKey).get());
        return true;
    }
    std::optional<long long> classNumber = wholeNumber(classID.get());
    std::optional<long long> objectNumber = wholeNumber(owner.valueForKey(foreignKey).get());
    if (!classNumber || !objectNumber) {
        SRLog("The class id %@ or the key %@ is no whole number: no repair", classID.get(), owner.valueForKey(foreignKey).get());
        return true;
    }
    // With class id 12 and key 345 the statement sets classId to 12 in the row with txobjectId
    // 345, and only while its classId is null, so a class id already stored is not overwritten.
    Ref<String> statement = String::format(
        "UPDATE TXObject set classId = %lld where txobjectId = %lld AND classId is null;", *classNumber, *objectNumber);
    try {
        context->executeDirectSQL(statement.get());
        // A direct statement waits for the context's automatic rollback: the repair is kept at once.
        if (context->hasTransaction())
            context->executeDirectSQL("COMMIT"_s.get());
    } catch (const Exception& error) {
        SRErrorManager::outputMessage(error.reason());
        return true;
    }
    SRErrorManager::outputMessage(*statement);
    return true;
}

// The object is invalidated before the browser loads again, so its cells are asked for after that.
// Column 0 has no column before it and is loaded outright; for a later name column the value
// column to its left is reloaded.
void EnterpriseObjectRelationsController::refreshColumn(long column, Object* listed)
{
    if (auto* shown = as<OVObject>(listed))
        shown->invalidate();
    if (column == 0)
        browser()->loadColumnZero();
    else
        browser()->reloadColumn(column - 1);
}

// column is the value column; the attribute is looked up by the name chosen in the column before
// it. A relationship yields no attribute and beeps.
void EnterpriseObjectRelationsController::replaceValue(long column)
{
    auto* context = objectDisplayGroup_ ? editingContext() : nullptr;
    if (!currentUserIs(&OVEditingContext::isPowerUser, context)) {
        SRLog("Values are replaced only by power users");
        return;
    }
    Place place = objectForColumnKey(column - 1);
    auto* owner = as<OVObject>(place.object.get());
    Ref<OVAttribute> attribute = owner && place.key && owner->entity() ? owner->entity()->findAttributeNamed(*place.key) : nullptr;
    if (!attribute) {
        Application::beep();
        return;
    }
    const String* valueClass = attribute->valueClassName().get();
    // The kind is told by the end of the class name. Numbers and dates reach the panel through
    // setObjectValue(), so runWithTitle() gets nil for them; anything else is passed to it
    // directly.
    const bool number = valueClass && valueClass->hasSuffix(*"Number"_s);
    const bool date = valueClass && valueClass->hasSuffix(*"Date"_s);
    const Dictionary* userInfo = attribute->userInfo().get();
    auto* format = userInfo ? as<String>(userInfo->objectForKey("format")) : nullptr;
    Ref<Object> current = nilForNull(owner->valueForKey(*place.key));
    GetObjectNameController& panel = GetObjectNameController::controller();
    panel.resetFormatter();
    if (number) {
        if (format)
            panel.setNumberFormat(format);
        panel.setObjectValue(current.get());
    } else if (date) {
        panel.setDateFormat(format ? format : &*"%d.%m.%Y"_s);
        panel.setObjectValue(current.get());
    }
    Ref<Object> answer = panel.runWithTitle(Quarivo::text("Replace value").get(), number || date ? nullptr : current.get());
    // No answer leaves the value as it was, whereas a text that is empty after cleaning goes on as
    // nil and clears it.
    if (!answer)
        return;
    if (auto* text = as<String>(answer.get())) {
        Ref<String> cleaned = alphanumericCharacterString(*text);
        answer = cleaned->length() > 0 ? Ref<Object>(cleaned) : nullptr;
    }
    owner->takeValueForKeyForce(nilForNull(answer).get(), place.key.get(), false);
    browser()->reloadColumn(std::min(column, browser()->lastColumn()));
}

// Works on an object in a value column, with the relationship read from the name column before it:
// for an object chosen in column 3, column 2 gives the owner and the relationship's key.
void EnterpriseObjectRelationsController::browserShiftDoubleClicked()
{
    GSBrowser* columns = browser();
    const long column = columns ? columns->selectedColumn() : -1;
    Place place = objectForColumnKey(column);
    auto* removed = as<OVObject>(place.object.get());
    if (!removed || !currentUserIs(&OVEditingContext::isSuperUser, removed->editingContext())) {
        SRLog("Objects are removed from relationships only by super users");
        return;
    }
    if (column < 1 || place.key)
        return;
    Place before = objectForColumnKey(column - 1);
    auto* owner = as<OVObject>(before.object.get());
    Ref<OVRelationship> relationship = owner && before.key && owner->entity() ? owner->entity()->findRelationshipNamed(*before.key) : nullptr;
    if (!relationship)
        return;
    // The message is composed while the link still stands, and gives way to the reason if the
    // removal fails. keep holds a reference, so the object outlasts its removal from the
    // relationship.
    Ref<String> message = String::format(Quarivo::text("%@ was removed from %@::%@")->utf8(), removed, owner, before.key.get());
    Ref<OVObject> keep(removed);
    try {
        if (relationship->isToMany()) {
            owner->removeObjectFromBothSidesOfRelationshipWithKey(removed, *before.key);
        } else {
            // A to-one relationship is emptied by setting nil; when it owns its destination, the
            // object is deleted too rather than left without an owner.
            owner->takeValueForKey(nullptr, before.key.get());
            if (relationship->ownsDestination() && owner->editingContext())
                owner->editingContext()->deleteObject(*removed);
        }
    } catch (const Exception& error) {
        message = String::withUTF8(error.reason().utf8());
    }
    columns->loadColumnZero();
    SRErrorManager::outputMessage(*message);
}
