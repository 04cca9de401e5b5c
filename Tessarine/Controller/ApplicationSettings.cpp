/*
 * Keeps each setting in two places, the standard user defaults and the file's own store, and
 * delays writing the file. The first change of a run-loop pass queues one main-thread write; later
 * ones find writeScheduled_ set and join it. The destructor writes what is still pending, and a
 * block left in the queue then finds its weak pointer expired and does nothing.
 */
#include "Tessarine/Controller/ApplicationSettings.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/RunLoop/RunLoop.h"

ApplicationSettings::ApplicationSettings()
    : file_(SRUserDefaults::withFile(*SRUserDefaults::processFilePath()))
    , self_(std::make_shared<ApplicationSettings*>(this))
{
    file_->populateToUserDefaults();
}

ApplicationSettings::~ApplicationSettings()
{
    if (writeScheduled_)
        write();
}

void ApplicationSettings::set(const char* key, Object* value)
{
    auto name = String::withUTF8(key);
    UserDefaults::standardUserDefaults().setObjectForKey(value, *name);
    // The standard defaults are set before this test, so a value that differs only there is put
    // back without a file write.
    if (::isEqual(file_->objectForKey(*name).get(), value))
        return;
    file_->setObjectForKey(value, *name);
    scheduleWrite();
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
    if (keys->count())
        scheduleWrite();
}

void ApplicationSettings::scheduleWrite()
{
    if (writeScheduled_)
        return;
    writeScheduled_ = true;
    RunLoop::performOnMainThread(
        [weakSelf = std::weak_ptr<ApplicationSettings*>(self_)] {
            if (auto settings = weakSelf.lock())
                (*settings)->write();
        },
        false);
}

void ApplicationSettings::write()
{
    if (!writeScheduled_)
        return;
    writeScheduled_ = false;
    file_->synchronize();
}
