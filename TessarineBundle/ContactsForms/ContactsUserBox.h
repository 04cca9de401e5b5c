#pragma once

class ComboBox;
class OVDisplayGroup;
class OVObject;

// A combo box choosing one of the users a display group lists, by name; empty means anybody.

// Fills the box with an empty item and the listed users' names.
void fillContactsUserBox(ComboBox* box, OVDisplayGroup* users);
// The listed user whose name the box shows, letter case ignored; nil for none.
OVObject* contactsUserChosenInBox(ComboBox* box, OVDisplayGroup* users);
