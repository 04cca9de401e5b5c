/*
 * Fills the columns of a browser with the properties of entities, following the chosen
 * relationships from one entity to the next. Setting an entity reloads column 0; for each column
 * the browser then asks for the number of rows, which builds and keeps the column's list, and for
 * the cells, which are filled from that same list. Which kinds appear is asked anew for each list,
 * from the include master if there is one and otherwise from the flags.
 */
#include "Quarivo/Designer/KeyBrowser.h"

#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

DEFINE_CLASS(KeyBrowser, GSBrowser,
    c.adopts<BrowserDelegate>();
    c.adopts<GSMarkupMadeObject>(););

namespace {

Ref<String> keyBrowserPropertyName(Object* property)
{
    if (auto* attribute = as<OVAttribute>(property))
        return attribute->name();
    if (auto* relationship = as<OVRelationship>(property))
        return relationship->name();
    return String::string();
}

} // namespace

Ref<Array> propertiesForBrowserColumn(const OVEntity& entity, long column, KeyBrowser& browser)
{
    std::vector<Ref<Object>> properties;
    if (browser.includeAttributesInColumn(column))
        for (const auto& attribute : entity.allAttributes())
            properties.push_back(attribute);
    // Asked once per list rather than per relationship, since a master answers through a call.
    // Each relationship is then tested only against the flag of its own kind.
    const bool toMany = browser.includeToManyInColumn(column);
    const bool toOne = browser.includeToOneInColumn(column);
    for (const auto& relationship : entity.allRelationships())
        if (relationship->isToMany() ? toMany : toOne)
            properties.push_back(relationship);
    // Attributes and relationships are mixed by name: the attributes "name" and "zip" with the
    // relationship "address" give address, name, zip. The sort is stable, so of two equal names
    // the attribute stays first.
    std::stable_sort(properties.begin(), properties.end(), [](const Ref<Object>& left, const Ref<Object>& right) {
        return keyBrowserPropertyName(left.get())->compare(*keyBrowserPropertyName(right.get())) == ComparisonResult::Ascending;
    });
    auto list = MutableArray::array();
    for (const Ref<Object>& property : properties)
        list->addObject(property.get());
    return list;
}

OVEntity* entityForRelationshipPath(OVEntity& entity, const String& path)
{
    OVEntity* reached = &entity;
    if (path.length() == 0)
        return reached;
    Ref<Array> names = path.componentsSeparatedByString(*"."_s);
    // From an order, "customer.address" goes to the customer's entity and then to the address's.
    // An attribute's name or a relationship without a destination ends the walk with nil. The path
    // must come without a leading separator, which would yield an empty first name.
    for (const Ref<Object>& name : *names) {
        Ref<OVRelationship> relationship = reached->findRelationshipNamed(*as<String>(name.get()));
        reached = relationship ? relationship->destinationEntity() : nullptr;
        if (!reached)
            return nullptr;
    }
    return reached;
}

KeyBrowser::KeyBrowser()
    : KeyBrowser(Rect {})
{
}

KeyBrowser::KeyBrowser(Rect frame)
    : GSBrowser(frame)
{
}

KeyBrowser::~KeyBrowser() = default;

void KeyBrowser::awakeFromSleep()
{
    // The browser gets its rows and cells through its delegate, so it has to be its own. The
    // separator must be the "." at which entityForRelationshipPath splits.
    setDelegate(this);
    setPathSeparator(*"."_s);
}

void KeyBrowser::setEntity(OVEntity* entity, bool attributes, bool toMany, bool toOne)
{
    entity_ = entity;
    // Kept along with the entity, because the columns move on to other entities through plain
    // pointers.
    model_ = entity ? entity->model() : nullptr;
    includeAttributes_ = attributes;
    includeToMany_ = toMany;
    includeToOne_ = toOne;
    // A master from an earlier call would otherwise still overrule the flags just set.
    includeMaster_ = nullptr;
    setTitleOfColumn(entity && entity->name() ? *entity->name() : *String::string(), 0);
    loadColumnZero();
}

void KeyBrowser::setEntityIncludeMaster(OVEntity* entity, Object* master)
{
    // This clears the master and loads an empty column, so the master can only be set afterwards,
    // and column 0 has to be loaded a second time to list what it allows. With all flags off, a
    // master that is gone or does not adopt the protocol leaves the columns empty.
    setEntity(entity, false, false, false);
    includeMaster_ = master;
    loadColumnZero();
}

Ref<String> KeyBrowser::keyPath() const
{
    Ref<String> path = this->path();
    // ".customer.name" becomes "customer.name"; the empty path has no separator to cut off.
    return path->length() > 0 ? path->substringFromIndex(1) : path;
}

bool KeyBrowser::includeAttributesInColumn(long column)
{
    // The master is a weak reference: once it is released the cast gives nil and the flag decides.
    // The two methods below work the same way.
    if (auto* master = dynamic_cast<KeyBrowserIncludeProtocol*>(includeMaster_.get()))
        return master->keyBrowserIncludeAttributesInColumn(this, column);
    return includeAttributes_;
}

bool KeyBrowser::includeToManyInColumn(long column)
{
    if (auto* master = dynamic_cast<KeyBrowserIncludeProtocol*>(includeMaster_.get()))
        return master->keyBrowserIncludeToManyInColumn(this, column);
    return includeToMany_;
}

bool KeyBrowser::includeToOneInColumn(long column)
{
    if (auto* master = dynamic_cast<KeyBrowserIncludeProtocol*>(includeMaster_.get()))
        return master->keyBrowserIncludeToOneInColumn(this, column);
    return includeToOne_;
}

OVEntity* KeyBrowser::entityOfColumn(long column) const
{
    if (!entity_)
        return nullptr;
    if (column == 0)
        return entity_.get();
    // With customer and address chosen, column 2 has the path ".customer.address"; without its
    // first character it leads to the entity whose properties the column lists.
    Ref<String> path = pathToColumn(column);
    return entityForRelationshipPath(*entity_, path->length() > 0 ? *path->substringFromIndex(1) : *path);
}

Ref<Array> KeyBrowser::propertiesOfColumn(long column)
{
    OVEntity* entity = entityOfColumn(column);
    // A path that leads nowhere gives an empty list, so the column simply has no rows.
    return entity ? propertiesForBrowserColumn(*entity, column, *this) : Array::array();
}

long KeyBrowser::browserNumberOfRowsInColumn(Browser*, long column)
{
    // The browser asks for the rows before it sets up the column's cells: they show this list.
    Ref<Array> properties = propertiesOfColumn(column);
    propertiesShown_[column] = properties;
    return static_cast<long>(properties->count());
}

void KeyBrowser::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    auto shown = propertiesShown_.find(column);
    // A column whose rows were never counted has no kept list, so one is built for this cell
    // alone. A row outside the list leaves the cell untouched.
    Ref<Array> properties = shown != propertiesShown_.end() ? shown->second : propertiesOfColumn(column);
    if (!cell || row < 0 || static_cast<size_t>(row) >= properties->count())
        return;
    Object* property = properties->objectAtIndex(static_cast<size_t>(row));
    cell->setStringValue(*keyBrowserPropertyName(property));
    // Set for both kinds: an attribute ends the path, while a relationship must not be a leaf, or
    // the browser would not open its destination in the next column.
    if (auto* browserCell = as<BrowserCell>(cell))
        browserCell->setLeaf(as<OVAttribute>(property) != nullptr);
}
