#include "Baserik/Defaults/SRUserDefaults.h"

#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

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
        return as<Dictionary>(PropertyList::propertyListFromData(*contents));
    } catch (const Exception& exception) {
        SRLog("SRUserDefaults: %@ is no property list (%@)", &path, exception.reason());
        return nullptr;
    }
}

bool mayCopyApplicationKey()
{
    return isTool() || ProcessInfo::processInfo().processName()->rangeOfString(*"DORazuzeDadever"_s).found();
}

// The value as the standard user defaults keep it: "YES" and "NO" as booleans, "<int>n" as n.
Ref<Object> populatedValue(Object* value)
{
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
    static Ref<SRUserDefaults> shared = withFile(*pathInHome(*String::format("SRUserDefaults_%@", ProcessInfo::processInfo().processName())));
    return *shared;
}

Ref<SRUserDefaults> SRUserDefaults::withFile(const String& path)
{
    auto settings = dictionaryOfFile(path);
    if (!settings)
        settings = dictionaryOfFile(*pathInHome(*"SRUserDefaults"_s));
    auto store = withDictionary(settings.get());
    store->file_ = as<String>(path.copy());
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
        dictionary = as<Dictionary>(SRDeserializer::deserializedObjectFromData(data));
    } catch (const SRArchiveException& exception) {
        SRLog("SRUserDefaults: the settings archive cannot be read (%@)", exception.reason());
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

Ref<String> SRUserDefaults::stringForKey(const String& key) const { return Ref<String>(as<String>(defaults_->objectForKey(key))); }

bool SRUserDefaults::boolForKey(const String& key) const
{
    Object* value = defaults_->objectForKey(key);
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
    for (const auto& [key, value] : defaults) {
        if (!defaults_->objectForKey(*key))
            defaults_->setObjectForKey(value.get(), *key);
    }
}

bool SRUserDefaults::synchronize() const
{
    if (!file_)
        return false;
    try {
        return PropertyList::openStepText(defaults_.get())->writeToFile(*file_, true, StringEncoding::UTF8);
    } catch (const Exception& exception) {
        SRLog("SRUserDefaults: cannot write %@: %@", file_, exception.reason());
        return false;
    }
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
        bool isApplicationText = as<String>(value.get()) && keyText->isEqualToString("application"_s.get());
        if (isApplicationText && !copiesApplication)
            continue;
        standard.setObjectForKey(populatedValue(value.get()).get(), *keyText);
    }
}
