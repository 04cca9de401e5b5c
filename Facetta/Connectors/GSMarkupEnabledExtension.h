#pragma once

class OVEditingContext;
class String;

// Whether a control tied to the editing context by a state word is enabled: "hasChanges",
// "hasNoChanges", "isUpdateEnabled", "isInsertEnabled" and "isDeleteEnabled" follow the context,
// "true" and "calendarDate" are always on, "false" and any other word always off.
bool enabledForKey(const OVEditingContext& editingContext, const String& key);
