#pragma once

class FBMarkupController;
class Object;
class OVDisplayGroup;

// Asks for a text in the shared input panel (the translations of the panel title and the label,
// the proposed text shown), inserts a record into the display group with that text under the key
// and opens its viewer through the form's window. Cancel, an empty answer or a group without data
// source make nothing; a refused insertion beeps. Answers whether a record was made.
bool createNamedRecordInGroup(OVDisplayGroup* group, FBMarkupController* window, const char* panelTitle, Object* proposed, const char* label,
    const char* key);
