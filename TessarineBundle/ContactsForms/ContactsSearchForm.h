#pragma once

#include <initializer_list>

class Button;
class Matrix;
class OVDisplayGroup;
class Object;
class TextField;

// What every search form of the module does as it wakes: its radio buttons start at "any" (the
// cell tagged 0), and Return in each of its fields sends "fetch:" to the form's controller.
void prepareContactsSearchForm(Object& controller, Matrix* radioMatrix, std::initializer_list<TextField*> fields);
// Return in each of the fields sends the action to the controller.
void sendActionOnReturn(Object& controller, const char* action, std::initializer_list<TextField*> fields);

// New in a list of contacts: the list is emptied and shows the new contact alone, selected, with
// an empty location, whose address fields the form edits.
void insertContactWithEmptyLocation(OVDisplayGroup& contacts);

// The stored files of the list (files or e-mails) whose name holds the field's text, of the
// selected category, only the user's own with the switch on (ContactsFileSearch).
void fetchStoredFiles(OVDisplayGroup& files, OVDisplayGroup* categories, TextField* nameField, Button* myOnlySwitch, bool onlyInFolders);
