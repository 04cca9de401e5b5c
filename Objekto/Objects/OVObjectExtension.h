#pragma once

class Array;
class Date;
class Dictionary;
class Number;
class Object;
class OVObject;
class String;
template <class T>
class Ref;

// Time-valid values and dated roles of enterprise objects. A history key "<key>" is kept in the
// rows of the relationship "<key>History": each row holds a "value", valid from its "validation"
// (included) until its "expiration" (excluded; null for an open end). After every write the rows
// follow one another without gap or overlap and the latest one is open.
//
// These operations are registered on OVObject by name ("valueForKey:atTime:", ...), which is how
// the object framework reaches them for history keys and how stored actions and values call them.

// valueForKey:atTime: — the value valid at the date; without a date the latest one (also one that
// starts in the future). nil when the entity has no history of the key or no row is valid then.
Ref<Object> valueForKeyAtTime(OVObject& object, const String& key, Date* date);
// takeValue:forKey:validFrom: — replaces the value of the row valid from exactly that date, else
// adds a row from that date; does nothing without key or date, without such a history, or when
// several rows share the date.
void takeValueForKeyValidFrom(OVObject& object, Object* value, const String& key, Date* date);
// setHistoryAttributeFromDic: — the same with the dictionary's "value", "key" and "date".
void setHistoryAttributeFromDic(OVObject& object, const Dictionary& dictionary);
// validateHistoryArray: — orders the rows by validation, lets each expire when the next one
// becomes valid and leaves the latest one open.
void validateHistoryArray(OVObject& object, const Array& rows);

// The role operations with a date. A single role acts as its undated form and ignores the date.
// A role held over periods of time (see roleModeForRole) is served from its rows: taking it adds
// a row valid from the date (raising InternalInconsistencyException "Role %@ is already
// asssigned!" while one is open), discarding it lets the open row expire at the date ("Role %@
// not assigned!" without an open row, "Invalid discard date for role %@!" for a date before its
// validation), and the role at a time is the first row valid then. Taking or discarding without a
// date does nothing; the role without a date is the one valid now.
void takeRoleValidFrom(OVObject& object, const String& roleName, Date* date);
void discardRoleExpireAt(OVObject& object, const String& roleName, Date* date);
Ref<OVObject> roleAtTime(OVObject& object, const String& roleName, Date* date);
// role: — the role valid now.
Ref<OVObject> currentRole(OVObject& object, const String& roleName);
bool hasRole(OVObject& object, const String& roleName);
bool hasNotRole(OVObject& object, const String& roleName);
// The number 1 when the test holds, else nil.
Ref<Number> hasRoleAsNumber(OVObject& object, const String& roleName);
Ref<Number> hasNotRoleAsNumber(OVObject& object, const String& roleName);
