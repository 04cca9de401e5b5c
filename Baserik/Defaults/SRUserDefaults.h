#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Data.h"

// Settings in a dictionary of their own, with the interface of the user defaults. Command-line
// tools and servers keep them in a property-list file per process in the home folder; settings
// stored centrally travel as one archived dictionary and are copied into the standard user
// defaults with populateToUserDefaults.
//
// Not guarded: a store is used from one thread at a time. Processes sharing a file are
// coordinated by synchronize.
class SRUserDefaults : public Object {
    OBJECT_CLASS(SRUserDefaults)
public:
    // An empty store without a file.
    SRUserDefaults();

    // The process's store, made on first use from the file "SRUserDefaults_<process name>" in
    // the home folder.
    static SRUserDefaults& userDefaults();
    // The path of that file in the current home folder.
    static Ref<String> processFilePath();
    // Writes what the standard user defaults hold under the keys into that file (a key they do not
    // hold is removed from it), so that the values outlive the process; NO when writing fails.
    static bool keepStandardDefaultsInProcessFile(const Array& keys);
    // The settings of the property-list file at the path, else of "SRUserDefaults" in the home
    // folder, else none; synchronize writes to the path in every case. A file at the path that
    // holds no settings dictionary is renamed "<path>.damaged-<unique>" (and logged) rather than
    // written over.
    static Ref<SRUserDefaults> withFile(const String& path);
    // A mutable copy of the dictionary (empty for nil); no file.
    static Ref<SRUserDefaults> withDictionary(const Dictionary* dictionary);
    // The dictionary decoded from the system archive format; nil when the data holds none.
    static Ref<SRUserDefaults> withData(const Data& data);
    // The dictionary in the system archive format.
    Ref<Data> serializedData() const;

    Ref<Object> objectForKey(const String& key) const;
    // nil removes the key.
    void setObjectForKey(Object* value, const String& key);
    void removeObjectForKey(const String& key);
    // The value when it is a text, else nil.
    Ref<String> stringForKey(const String& key) const;
    // The value's boolValue, intValue or floatValue when it is a number or a text, else NO or 0.
    bool boolForKey(const String& key) const;
    int integerForKey(const String& key) const;
    float floatForKey(const String& key) const;
    void setBoolForKey(bool value, const String& key);
    void setIntegerForKey(int value, const String& key);
    void setFloatForKey(float value, const String& key);
    // Adds the entries whose keys the store does not hold yet.
    void registerDefaults(const Dictionary& defaults);
    const Ref<MutableDictionary>& defaults() const noexcept { return defaults_; }

    // Writes the settings as a property list to the store's file, atomically; NO (logged) without
    // a file or when writing fails. Processes sharing the file take turns: the file is read again
    // under a lock and this store's changes since it last read it are laid over it, so keys that
    // others wrote meanwhile stay, and the store then holds the merged settings. The file keeps
    // its mode.
    bool synchronize();
    // Copies the entries into the standard user defaults: the texts "YES" and "NO" as booleans,
    // "<int>n" as the 64-bit integer n, other values unchanged. The key "application" is copied
    // only by tools and by processes whose name contains "DORazuzeDadever".
    void populateToUserDefaults() const;

private:
    Ref<MutableDictionary> defaults_;
    Ref<String> file_;
    // The settings as last read from or written to the file: what synchronize's changes are
    // measured against.
    Ref<Dictionary> fileSettings_;
};
