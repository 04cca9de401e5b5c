#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <initializer_list>

class String;

// The "Contacts_n" messages of the business bundle's message tables. A message text is a format
// whose "%@" the caller's texts fill in order; a translation with another number of "%@" is never
// used as a format: its identifier is shown instead.
Ref<String> contactsMessage(const char* ident, std::initializer_list<const String*> arguments = {});
// The message reported to the user (SRErrorManager::inputMessage).
void reportContactsMessage(const char* ident, std::initializer_list<const String*> arguments = {});
