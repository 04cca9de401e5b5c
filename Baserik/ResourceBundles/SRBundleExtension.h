#pragma once

#include "Platform/Core/Bundles/Bundle.h"

// Resources bundles of the system's libraries and plug-ins, registered under project keys (the
// name a library reports its errors under: "Entavo", "Quarivo", "TessarineBundle"), the fixed
// places where bundles are found, the user's language, and the message tables of the bundles.
//
// The registry, the user language and the table cache are process-wide. They are filled at
// start-up; lookups may come from any thread.

// The user's language: an index 0 to 10 into the language keys "English", "German", "Polish",
// "Russian", "Czech", "Roum", "Ungar", "Portog", "Serb", "French", "Espan"; 0 until set. The key
// with ".lproj" names the language folder of a bundle. Other indexes raise
// InvalidArgumentException.
void setUserLanguage(int language);
int userLanguage();
Ref<String> languageKeyForLanguage(int language);

// "/Library/Bundles" under the root prefix.
Ref<String> bundleDirectory();
// "/Library/Orvanta/Applications/<process name>" under the root prefix.
Ref<String> processPath();

// The bundle "<name>.bundle" in the directory (the bundle directory when nil); nil when there is
// none. Nothing is loaded.
Ref<Bundle> bundleNamed(const String& name, const String* directory = nullptr);
// "<name>.bundle" in the bundle directory, else the first one in the "Bundles" folders of the
// user's, the local and the network library folders, in that order.
Ref<Bundle> bundleWithName(const String& name);
// Finds the bundle like bundleNamed and loads its code; on success registers it as resources
// bundle under the name and answers it, otherwise answers nil.
Ref<Bundle> loadBundleNamed(const String& name, const String* directory = nullptr);
// Loads the business bundle "<name>Bundle.bundle" of an application from the first of the
// business-bundle places that exists and registers it under "<name>Bundle"; answers whether its
// code loaded.
bool loadApplicationNamed(const String& name);

// Enters the bundle under the key, replacing an earlier one; nothing when either is nil.
void registerResourceBundle(Bundle* bundle, const String* key);
// Registers the resources bundle of a project key unless the key is registered already:
// "<key>Resources.bundle" of the bundle directory, else the bundle whose code defines the class
// named like the key. Logs when neither exists.
void registerResourcesBundleForKey(const String& key);
// Registers "<tool>Resources.bundle" of the bundle directory under the tool's name (the process
// name without extension) unless that key is registered already.
void registerResourcesBundleForTool();
// The loaded framework named like the key, else the bundle registered under it, else nil.
Ref<Bundle> resourcesBundleForKey(const String& key);
// The resources bundle of a project ("Baserik", "Entavo"), registered on first use.
Ref<Bundle> projectResourcesBundle(const String& key);
// The bundle registered under the tool's name.
Ref<Bundle> resourcesBundleForTool();
Ref<Array> registeredResourceKeys();
// A copy of the registry: project key to bundle, in the order of first registration.
Ref<Dictionary> registeredResources();

// The path of the resource in the main bundle, else in the first loaded framework, other loaded
// bundle or registered resources bundle that has it; nil when none has it.
Ref<String> pathForResource(const String& name, const String* type);
// The same, else the path in the resources bundle of the project (registered on first use): how a
// library finds a resource of its own that an application may replace.
Ref<String> pathForResource(const String& name, const String* type, const String& projectKey);

// The message text of the key in the bundle's message table of the user's language, else the
// value (nil when none is given).
Ref<String> localizedStringForKey(const Bundle& self, const String& key, const String* value);
// The message text of the key in the bundle's message table of the language: its
// "<Language>.lproj/Localizable.strings", else its global "Localizable.strings". A table read
// once is kept for the life of the process. Each line of the form
//     "key" = "value";
// is an entry, divided at the first `" = "`; in values, \n stands for a line feed and \t for a
// tab. Lines without that separator are skipped, a later entry replaces an earlier one.
Ref<String> localizedStringForKey(const Bundle& self, const String& key, const String* value, int language);
// The same in the bundle's table "<tableName>.strings" ("Localizable" is the message table).
Ref<String> localizedStringForKey(const Bundle& self, const String& key, const String* value, const String& tableName, int language);
