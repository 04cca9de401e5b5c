#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/Button.h"

#include <initializer_list>

class Button;
class Date;
class Matrix;
class NativeSuperController;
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
// selected category, linked from the selected company, those of the selected employee's user when
// there is one, else only the user's own with the switch on (ContactsFileSearch).
void fetchStoredFiles(OVDisplayGroup& files, OVDisplayGroup* categories, TextField* nameField, Button* myOnlySwitch, bool onlyInFolders,
    OVDisplayGroup* employees = nullptr, OVDisplayGroup* companies = nullptr);
// The viewer of the list's selected object (with a key: of the object at its key), opened by the
// controller's form; a beep without one.
void openSelectedObjectsViewer(NativeSuperController& controller, OVDisplayGroup* list, const char* key = nullptr);

// The day typed in the field as day.month.year, at midnight; nil when it holds none.
Ref<Date> dayTypedInField(TextField* field);

// YES when the form's switch is there and on.
inline bool contactsSwitchIsOn(const WeakRef<Button>& button) { return button && button->state() == OnState; }
