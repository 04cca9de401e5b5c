#pragma once

#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

// The set of entities that one editing context works with, keyed by entity name, with the
// connection dictionary of the database the model lives in and the tables that steer the JSON
// exchange of objects. A model owns its entities.
//
// Models are read from and written to model directories ("<Name>.eomodeld": "index.eomodeld" plus
// one "<Entity>.plist" per entity, see OVModelDirectory.cpp).
class OVModel : public Object {
    OBJECT_CLASS(OVModel)
public:
    OVModel();

    // initWithPath: — the model of the directory, without "sessionName" in its connection
    // dictionary; nil (logged) when it cannot be read.
    static Ref<OVModel> modelWithPath(const String& path);
    // initWithModelName: — the model of the directory "<name>.eomodeld" among the resources; nil
    // (logged) when it cannot be read. "sessionName" stays.
    static Ref<OVModel> modelWithModelName(const String& name);
    // initWithPropertyList: — from {"entities": entity dictionaries, "connectionDictionary"}.
    static Ref<OVModel> modelWithPropertyList(const Dictionary& propertyList);
    // The meta objects' model: the resource "ObjectStore.eomodeld", every entity a meta entity.
    static Ref<OVModel> createObjectStoreModel();

    // The reading steps. The collector gathers, across a model and its super models,
    // "entityDic" (name → entity dictionary), "path", "adaptorName" and "connectionDictionary".
    static bool readModelNamed(const String& name, MutableDictionary& collector);
    static bool readModelWithPath(const String& path, MutableDictionary& collector);
    bool initializeFromPropertyList(const Dictionary& propertyList);

    // Writes the model directory; NO (with the reason in the error manager's buffer) when a file
    // cannot be written. Raises when the directory cannot be created.
    bool writeToFile(const String& path);
    Ref<Dictionary> propertyList();
    Ref<Dictionary> indexFileProperties();
    Ref<Array> entitiesForIndexFile();

    // Entities. Adding raises (Entavo code 1) when the name is taken.
    void addEntity(OVEntity* entity);
    void removeEntity(OVEntity* entity);
    // The entity of that name ("TXObject_..."), made as a copy of "TXObject" when the model lacks
    // it: every object is of its kind (OVEntity::isKindOfEntity), its rows are those of the common
    // meta-object table and no schema is kept for it. Nil for another name or without "TXObject".
    Ref<OVEntity> entityOfEveryObjectNamed(const String& name);
    // Virtual so that tests can stand in a model of their own.
    virtual Ref<OVEntity> entityNamed(const String& name) const { return entityNamed(name, false); }
    // With the flag, a name the model lacks finds the only entity named "<anything>_<name>".
    Ref<OVEntity> entityNamed(const String& name, bool extensiveSearch) const;
    Ref<Array> entityNames() const;
    OVEntityList entities() const;
    // The non-meta entities plus "_User_", "TXGroup" and "TXRelationCategory", by name.
    OVEntityList sortedEntities() const;
    // The children of the model's "TXObject" entity, by name.
    OVEntityList sortedTableEntities() const;
    void removeUserEntities();

    // Connection dictionary. Setters store a given value and remove the key for nil.
    const Ref<MutableDictionary>& connectionDictionary() const noexcept { return connectionDic_; }
    void setConnectionDictionary(const Dictionary& dictionary);
    // Removes "databaseName", then copies every entry.
    void setValuesFromConnectionDic(const Dictionary& dictionary);
    void setHost(const String* host, const String* database, const Object* port, const String* username,
        const String* password, const String* databasePassword = nullptr);
    void setConnectionDicObject(const Object* object, std::string_view key);
    void setUsername(const String* username) { setConnectionDicObject(username, "userName"); }
    void setPassword(const String* password) { setConnectionDicObject(password, "password"); }
    void setSessionName(const String* sessionName) { setConnectionDicObject(sessionName, "sessionName"); }
    void setAdaptorName(const String* adaptorName, const String* path);
    Ref<String> username() const { return connectionString("userName"); }
    Ref<String> host() const { return connectionString("hostName"); }
    Ref<String> database() const { return connectionString("databaseName"); }
    Ref<Object> port() const { return Ref<Object>(connectionDic_->objectForKey("port")); }
    Ref<String> adaptorName() const { return connectionString("adaptorName"); }
    Ref<String> sessionName() const { return connectionString("sessionName"); }

    // JSON exchange tables.
    void setJsonEntityMap(Ref<Dictionary> map);
    const Ref<Dictionary>& jsonEntityMap() const noexcept { return jsonEntityMap_; }
    // Value → key of the map, built on first use.
    Ref<Dictionary> inverseJsonEntityMap();
    void setJsonDuplicationList(Ref<Array> list) { jsonDuplicationList_ = std::move(list); }
    const Ref<Array>& jsonDuplicationList() const noexcept { return jsonDuplicationList_; }
    void setJsonTranslationDic(Dictionary* table, const String* entityName);
    Ref<Dictionary> jsonTranslationDicForEntityNamed(const String& name) const;
    // The entity's table, else its parent's, and so on up.
    Ref<Dictionary> jsonTranslationDicForEntity(const OVEntity& entity) const;

    // Names by delete rule and join semantic number.
    static const Array& deleteRuleStrings();
    static const Array& joinSemanticStrings();
    // Object-store entities kept out of import and export.
    static const Array& importExportExclusionList();

private:
    Ref<String> connectionString(std::string_view key) const;

    Ref<MutableDictionary> connectionDic_;
    Ref<MutableDictionary> entityDic_;
    Ref<MutableDictionary> entityToJsonDic_;
    Ref<Dictionary> jsonEntityMap_;
    Ref<Dictionary> inverseJsonEntityMap_;
    Ref<Array> jsonDuplicationList_;
};
