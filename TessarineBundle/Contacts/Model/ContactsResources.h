#pragma once

#include "Platform/Core/Runtime/Ref.h"

class OVDatabaseEditingContext;
class String;

// The business bundle's three resources of the contacts module, as a ROOT log-on imports them
// after the main bundle's: the module "Contacts" of the application "Tessarine" as object XML
// ("Model.xml"), its form and box descriptions by identifier ("GUI.plist") and its translations
// ("Translation.xml").
struct ContactsResourceTexts {
    Ref<String> model;
    Ref<String> forms;
    Ref<String> translations;
};

// Builds the module's meta rows in the context (a ROOT context on a database with the meta
// tables), saves them and writes the resource texts.
ContactsResourceTexts makeContactsResources(OVDatabaseEditingContext& context);
