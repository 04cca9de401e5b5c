/*
 * Keeps settings in a dictionary in memory and shares them with other processes through a
 * property-list file. Setters change memory only; synchronize reads the file again, lays this
 * store's changes over it, writes the result and adopts it. The changes are found by comparing
 * defaults_ with fileSettings_, the state last read or written, so the two must stay separate
 * dictionaries. A store made from a dictionary or an archive has no file and cannot synchronize.
 */
#include "Baserik/Defaults/SRUserDefaults.h"

#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

DEFINE_CLASS(SRUserDefaults, Object);

namespace {

Ref<String> pathInHome(const String& fileName)
{
    return FileManager::defaultManager().homeDirectory()->stringByAppendingPathComponent(fileName);
}

// The dictionary of the property-list file; nil when the file is missing or holds none.
Ref<Dictionary> dictionaryOfFile(const String& path)
{
    auto contents = Data::withContentsOfFile(path);
    if (!contents)
        return nullptr;
    try {
        // A property list of another kind, such as an array, becomes nil here, just like a missing
        // file.
        return as<Dictionary>(PropertyList::propertyListFromData(*contents));
    } catch (const Exception& exception) {
        SRLog("SRUserDefaults: %@ is no property list (%@)", &path, &exception.reason());
        return nullptr;
    }
}

// The settings of a store's own file. A file that holds something other than a dictionary is
// renamed aside before the store can write over it, so that nobody's settings are lost to a
// damaged file.
Ref<Dictionary> settingsKeepingDamagedFileAside(const String& path)
{
    if (auto settings = dictionaryOfFile(path))
        return settings;
    // Nil settings do not tell a missing file from a damaged one, so the bytes are read again. An
    // empty file has nothing to save and stays where it is.
    auto contents = Data::withContentsOfFile(path);
    if (!contents || contents->length() == 0)
        return nullptr;
    // The unique part keeps a second damaged file from replacing the first one set aside.
    auto aside = String::format("%@.damaged-%@", &path, ProcessInfo::processInfo().globallyUniqueString());
    std::error_code error;
    std::filesystem::rename(path.utf8(), aside->utf8(), error);
    if (error)
        SRLog("SRUserDefaults: %@ holds no settings dictionary and cannot be kept aside (%s); it will be replaced", &path, error.message());
    else
        SRLog("SRUserDefaults: %@ holds no settings dictionary; kept aside as %@", &path, aside);
    return nullptr;
}

// An exclusive lock on "<file>.lock" beside a settings file, held while the store reads and
// writes the file, so that processes sharing the file take turns. The lock file itself stays.
class SettingsFileLock {
public:
    // The lock sits on a file of its own because flock belongs to the opened file, not to its
    // name, and the settings file can be renamed away while the lock is held. O_CLOEXEC keeps
    // programs started meanwhile from inheriting the descriptor and with it the lock.
    explicit SettingsFileLock(const String& settingsPath)
        : descriptor_(::open((settingsPath.utf8() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (descriptor_ < 0)
            return;
        while (::flock(descriptor_, LOCK_EX) != 0) {
            // A signal can interrupt the wait, which is then taken up again; another error leaves
            // the lock not held.
            if (errno != EINTR) {
                ::close(descriptor_);
                descriptor_ = -1;
                return;
            }
        }
    }
    ~SettingsFileLock()
    {
        // Closing the descriptor releases the lock.
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    // A copy would close the same descriptor a second time.
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

    bool held() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// The file's current settings with this store's changes since it last read the file (`base`) laid
// over them: keys it set or changed take its value, keys it removed go; keys that other processes
// wrote meanwhile stay.
Ref<MutableDictionary> mergedSettings(const Dictionary* current, const Dictionary& base, const Dictionary& mine)
{
    // With base {a=1, b=2}, mine {a=1, b=3} and current {a=5, b=7, c=9} the result is {a=5, b=3,
    // c=9}: a was not changed here and keeps the other process's value, b was changed here and
    // wins, c is new in the file.
    auto merged = current ? MutableDictionary::withDictionary(*current) : MutableDictionary::dictionary();
    for (const auto& [key, value] : mine) {
        Object* before = base.objectForKey(*key);
        if (!before || !before->isEqual(value.get()))
            merged->setObjectForKey(value.get(), *key);
    }
    for (const auto& [key, value] : base) {
        // A key removed here goes even if another process has changed its value since.
        if (!mine.objectForKey(*key))
            merged->removeObjectForKey(*key);
    }
    return merged;
}

bool mayCopyApplicationKey()
{
    return isTool() || ProcessInfo::processInfo().processName()->rangeOfString(*"DORazuzeDadever"_s).found();
}

// The value as the standard user defaults keep it: "YES" and "NO" as booleans, "<int>n" as n.
Ref<Object> populatedValue(Object* value)
{
    // "<int>42" becomes the number 42. The match is exact, so "yes" in small letters stays a text,
    // as do other texts; values that are no text pass through.
    auto* text = as<String>(value);
    if (!text)
        return Ref<Object>(value);
    if (text->isEqualToString("YES"_s.get()) || text->isEqualToString("NO"_s.get()))
        return Number::numberWithBool(text->isEqualToString("YES"_s.get()));
    auto integerPrefix = "<int>"_s;
    if (text->hasPrefix(*integerPrefix))
        return Number::numberWithLongLong(text->substringFromIndex(integerPrefix->length())->longLongValue());
    return Ref<Object>(value);
}

} // namespace

SRUserDefaults::SRUserDefaults() : defaults_(MutableDictionary::dictionary()) {}

SRUserDefaults& SRUserDefaults::userDefaults()
{
    // Created at the first call and kept for the life of the process; the file is read again only
    // by synchronize.
    static Ref<SRUserDefaults> shared = withFile(*processFilePath());
    return *shared;
}

Ref<String> SRUserDefaults::processFilePath() { return pathInHome(*String::format("SRUserDefaults_%@", ProcessInfo::processInfo().processName())); }

bool SRUserDefaults::keepStandardDefaultsInProcessFile(const Array& keys)
{
    // Works on a store of its own, so the shared one sees these values only after its next
    // synchronize. A key the standard defaults lack is removed, since setting nil removes.
    auto settings = withFile(*processFilePath());
    const UserDefaults& standard = UserDefaults::standardUserDefaults();
    for (const auto& key : keys.elements())
        if (auto* name = as<String>(key.get()))
            settings->setObjectForKey(standard.objectForKey(*name).get(), *name);
    return settings->synchronize();
}

Ref<SRUserDefaults> SRUserDefaults::withFile(const String& path)
{
    Ref<Dictionary> own;
    {
        // Reading needs the lock too, because it may rename a damaged file. The scope ends before
        // the fallback file is read.
        SettingsFileLock lock(path);
        own = settingsKeepingDamagedFileAside(path);
    }
    // Without settings of its own the store starts from the common file SRUserDefaults in the home
    // directory.
    auto store = withDictionary(own ? own.get() : dictionaryOfFile(*pathInHome(*"SRUserDefaults"_s)).get());
    store->file_ = as<String>(path.copy());
    // Left empty when the values came from the common file, so they all count as changes and the
    // first synchronize writes them to the store's own file.
    store->fileSettings_ = own ? own : Dictionary::dictionary();
    return store;
}

Ref<SRUserDefaults> SRUserDefaults::withDictionary(const Dictionary* dictionary)
{
    auto store = make<SRUserDefaults>();
    if (dictionary)
        store->defaults_ = MutableDictionary::withDictionary(*dictionary);
    return store;
}

Ref<SRUserDefaults> SRUserDefaults::withData(const Data& data)
{
    Ref<Dictionary> dictionary;
    try {
        // An archive that holds something other than a dictionary gives nil, as an unreadable one
        // does. Exceptions of other types pass on to the caller.
        dictionary = as<Dictionary>(SRDeserializer::deserializedObjectFromData(data));
    } catch (const SRArchiveException& exception) {
        SRLog("SRUserDefaults: the settings archive cannot be read (%@)", &exception.reason());
    }
    return dictionary ? withDictionary(dictionary.get()) : nullptr;
}

Ref<Data> SRUserDefaults::serializedData() const { return SRSerializer::serializedObject(defaults_.get()); }

Ref<Object> SRUserDefaults::objectForKey(const String& key) const { return Ref<Object>(defaults_->objectForKey(key)); }

void SRUserDefaults::setObjectForKey(Object* value, const String& key)
{
    if (value)
        defaults_->setObjectForKey(value, key);
    else
        defaults_->removeObjectForKey(key);
}

void SRUserDefaults::removeObjectForKey(const String& key) { defaults_->removeObjectForKey(key); }

// Does not convert: a value stored as a number answers nil.
Ref<String> SRUserDefaults::stringForKey(const String& key) const { return Ref<String>(as<String>(defaults_->objectForKey(key))); }

bool SRUserDefaults::boolForKey(const String& key) const
{
    Object* value = defaults_->objectForKey(key);
    // Numbers and texts are both accepted because the OpenStep text format has no number type, so
    // a number can come back from the file as a text.
    if (auto* number = as<Number>(value))
        return number->boolValue();
    if (auto* text = as<String>(value))
        return text->boolValue();
    return false;
}

int SRUserDefaults::integerForKey(const String& key) const { return intValueOf(defaults_->objectForKey(key)).value_or(0); }

float SRUserDefaults::floatForKey(const String& key) const { return floatValueOf(defaults_->objectForKey(key)).value_or(0.0f); }

void SRUserDefaults::setBoolForKey(bool value, const String& key) { defaults_->setObjectForKey(Number::numberWithBool(value).get(), key); }

void SRUserDefaults::setIntegerForKey(int value, const String& key) { defaults_->setObjectForKey(Number::numberWithInt(value).get(), key); }

void SRUserDefaults::setFloatForKey(float value, const String& key) { defaults_->setObjectForKey(Number::numberWithFloat(value).get(), key); }

void SRUserDefaults::registerDefaults(const Dictionary& defaults)
{
    // Fills only keys that have no value yet. The values join the ordinary settings, so the next
    // synchronize writes them to the file as well.
    for (const auto& [key, value] : defaults) {
        if (!defaults_->objectForKey(*key))
            defaults_->setObjectForKey(value.get(), *key);
    }
}

bool SRUserDefaults::synchronize()
{
    if (!file_)
        return false;
    // Held until the method returns, so no other process that takes the lock can write between the
    // reading and the writing.
    SettingsFileLock lock(*file_);
    if (!lock.held()) {
        SRLog("SRUserDefaults: cannot write %@: its lock file cannot be opened (%s)", file_, std::strerror(errno));
        return false;
    }
    auto merged = mergedSettings(settingsKeepingDamagedFileAside(*file_).get(), *fileSettings_, *defaults_);
    bool written = false;
    try {
        written = PropertyList::openStepText(merged.get())->writeToFile(*file_, true, StringEncoding::UTF8);
        if (!written)
            SRLog("SRUserDefaults: cannot write %@ (%s)", file_, std::strerror(errno));
    } catch (const Exception& exception) {
        SRLog("SRUserDefaults: cannot write %@: %@", file_, &exception.reason());
    }
    // Memory and fileSettings_ are untouched up to here, so after a failed write the changes are
    // still pending for the next call.
    if (!written)
        return false;
    defaults_->removeAllObjects();
    // Copies the entries instead of sharing merged, which becomes the new base; a shared
    // dictionary would change with each setter and hide the changes from the next merge.
    defaults_->addEntriesFromDictionary(*merged);
    fileSettings_ = merged;
    return true;
}

void SRUserDefaults::populateToUserDefaults() const
{
    SRLog("%@ populateToUserDefaults %@ ...", this, defaults_->allKeys());
    auto& standard = UserDefaults::standardUserDefaults();
    bool copiesApplication = mayCopyApplicationKey();
    for (const auto& [key, value] : *defaults_) {
        auto* keyText = as<String>(key.get());
        if (!keyText)
            continue;
        // Only a text under this key is held back; a value of another type is copied by every
        // process.
        bool isApplicationText = as<String>(value.get()) && keyText->isEqualToString("application"_s.get());
        if (isApplicationText && !copiesApplication)
            continue;
        standard.setObjectForKey(populatedValue(value.get()).get(), *keyText);
    }
}
