#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Object;
class OVObject;
class String;

// remoteObjectForDatabaseId:entityName:primaryKey: of every enterprise object (the category
// AppterraObjectExtension of OVObject, registered by name: the object framework asks for it when
// it resolves a reference into another database). The "TXDatabase" row of that primary key in
// the receiver's editing context names the database; its shared editing context answers the
// object of the entity with that primary key. A missing argument answers nil before any database
// is touched. A receiver answering
// secureExistenceOfImbeddedDatabaseFileSystemRepresentationForPathToDatabase: is first sent the
// row's database path, so that an embedded database is on disk before it is opened.
Ref<OVObject> remoteObjectForDatabaseId(OVObject& self, Object* databaseId, Object* entityName, Object* primaryKey);
