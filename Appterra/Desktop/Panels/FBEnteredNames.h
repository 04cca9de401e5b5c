#pragma once

class String;

// Whether a name typed for a database user, group or database may be sent on: 1 to 128 ASCII
// letters, digits and "_", not beginning with a digit (so no "/", "..", "." or quote).
bool isAcceptableEnteredName(const String& name);

// Answers whether the name is acceptable; when not, tells the user with the kit's "InvalidName"
// message naming it (through the error manager's output).
bool acceptEnteredName(const String& name);
