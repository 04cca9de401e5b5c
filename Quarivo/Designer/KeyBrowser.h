#pragma once

#include "Facetta/Browser/GSBrowser.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <map>

class Array;
class KeyBrowser;
class OVEntity;
class OVModel;

// Decides per column which kinds of properties a key browser lists, in place of its flags.
class KeyBrowserIncludeProtocol {
public:
    virtual ~KeyBrowserIncludeProtocol() = default;
    virtual bool keyBrowserIncludeAttributesInColumn(KeyBrowser* browser, long column) = 0;
    virtual bool keyBrowserIncludeToManyInColumn(KeyBrowser* browser, long column) = 0;
    virtual bool keyBrowserIncludeToOneInColumn(KeyBrowser* browser, long column) = 0;

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("keyBrowser:includeAttributesInColumn:", &KeyBrowserIncludeProtocol::keyBrowserIncludeAttributesInColumn);
        c.method("keyBrowser:includeToManyInColumn:", &KeyBrowserIncludeProtocol::keyBrowserIncludeToManyInColumn);
        c.method("keyBrowser:includeToOneInColumn:", &KeyBrowserIncludeProtocol::keyBrowserIncludeToOneInColumn);
    }
};

// A column browser over the key paths of an entity: each column lists the properties of one
// entity, sorted by name; a relationship opens its destination's properties in the next column, an
// attribute is a leaf, so the path through the columns spells a key path ("customer.address.city").
// Which kinds are listed is given by flags or asked of an include master (a back link).
// A column's list is rebuilt whenever the browser loads the column. Owns its entity and model.
class KeyBrowser : public GSBrowser, public BrowserDelegate, public GSMarkupMadeObject {
    OBJECT_CLASS(KeyBrowser)
public:
    KeyBrowser();
    explicit KeyBrowser(Rect frame);
    ~KeyBrowser() override;

    // Its own delegate, "." between the names of the path.
    void awakeFromSleep() override;

    void setEntity(OVEntity* entity, bool attributes, bool toMany, bool toOne);
    // Attributes and to-one relationships, no to-many.
    void setEntity(OVEntity* entity) { setEntity(entity, true, false, true); }
    // Every kind as the master (adopting KeyBrowserIncludeProtocol) says, per column.
    void setEntityIncludeMaster(OVEntity* entity, Object* master);
    OVEntity* entity() const { return entity_.get(); }
    // The key path of the selection: the browser's path without its leading separator.
    Ref<String> keyPath() const;

    bool includeAttributesInColumn(long column);
    bool includeToManyInColumn(long column);
    bool includeToOneInColumn(long column);

    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;

private:
    // The entity of the column's properties; nil when the path leads nowhere.
    OVEntity* entityOfColumn(long column) const;
    Ref<Array> propertiesOfColumn(long column);

    Ref<OVModel> model_;
    Ref<OVEntity> entity_;
    bool includeAttributes_ = true;
    bool includeToMany_ = false;
    bool includeToOne_ = true;
    WeakRef<Object> includeMaster_;
    // The properties of each column as last loaded.
    std::map<long, Ref<Array>> propertiesShown_;
};

// The entity's properties for a column of the key browser: its attributes when the column lists
// attributes, then its relationships of the kinds the column lists, all sorted by name.
Ref<Array> propertiesForBrowserColumn(const OVEntity& entity, long column, KeyBrowser& browser);
// The entity reached from this one along the relationship names of the path ("." between them);
// the empty path is the entity itself, nil where a name is no relationship.
OVEntity* entityForRelationshipPath(OVEntity& entity, const String& path);
