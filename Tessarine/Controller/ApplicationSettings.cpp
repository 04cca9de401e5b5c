#include "Tessarine/Controller/ApplicationSettings.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"

ApplicationSettings::ApplicationSettings()
    : file_(SRUserDefaults::withFile(*SRUserDefaults::processFilePath()))
{
    file_->populateToUserDefaults();
}

ApplicationSettings::~ApplicationSettings() = default;

void ApplicationSettings::set(const char* key, Object* value)
{
    auto name = String::withUTF8(key);
    UserDefaults::standardUserDefaults().setObjectForKey(value, *name);
    file_->setObjectForKey(value, *name);
    file_->synchronize();
}

void ApplicationSettings::remove(const char* key) { set(key, nullptr); }

void ApplicationSettings::removeAll()
{
    auto keys = file_->defaults()->allKeys();
    for (const auto& key : keys->elements()) {
        const String& name = *as<String>(key.get());
        UserDefaults::standardUserDefaults().removeObjectForKey(name);
        file_->removeObjectForKey(name);
    }
    file_->synchronize();
}
