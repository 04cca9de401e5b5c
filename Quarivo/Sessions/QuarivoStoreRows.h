#pragma once

// The steps the form store's writes share: rows of forms or boxes under a "_Model_" row, matched
// by identifier, made when missing and detached when nothing matches them.

#include "Platform/Core/Runtime/Class.h"

class Array;
class MutableArray;
class OVObject;
class String;
class UIForm;

// The rows of the model row's relationship, to be matched.
Ref<MutableArray> unmatchedRows(OVObject& modelRow, const char* relationship);
// Takes the first unmatched row of the identifier out of the list; nil when there is none.
Ref<OVObject> takeRowWithIdentifier(MutableArray& unmatched, const String* identifier);
// A new row of the entity, added to both sides of the model row's relationship (which inserts it).
Ref<OVObject> newRowOfModelRow(OVObject& modelRow, const char* relationship, const char* entityName);
// Detaches the rows from both sides of the relationship; they stay in the store.
void detachRows(OVObject& modelRow, const char* relationship, const Array& rows);
// The archive of a description; raises InternalInconsistency ("Invalid propertyList") when it
// cannot be made.
Ref<Object> archivedDescription(const Object* description);
// The number 1 for YES, nil for NO: how the store keeps a flag.
Ref<Object> storedFlag(bool flag);
// The row value of the key; nil for none or the null value.
Ref<Object> rowValue(OVObject& row, const char* key);
// The text of a description entry; nil when it is none.
Ref<String> descriptionText(const Object* description, const char* key);
// The form of a description; nil when it is none or cannot be read (logged).
Ref<UIForm> formOfDescription(const Object* description);
