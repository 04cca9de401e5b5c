#pragma once

// What the tests of database channels share, here and in the adaptors' tests: a private folder
// and a recorder of the transaction notifications of one channel.

#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The kind's name in the messages of failing expectations.
inline void PrintTo(OVDatabaseFailureKind kind, std::ostream* out)
{
    switch (kind) {
    case OVDatabaseFailureKind::Statement:
        *out << "statement";
        return;
    case OVDatabaseFailureKind::Busy:
        *out << "busy";
        return;
    case OVDatabaseFailureKind::Conflict:
        *out << "conflict";
        return;
    case OVDatabaseFailureKind::Constraint:
        *out << "constraint";
        return;
    case OVDatabaseFailureKind::Connection:
        *out << "connection";
        return;
    }
}

// The value's description; "(nil)" for nil.
inline std::string textOfValue(const Object* value) { return value ? descriptionOf(value)->utf8() : "(nil)"; }

// A private folder in the temporary directory, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() : path(FileManager::defaultManager().createPrivateTemporaryDirectory()) {}
    ~ScratchFolder() { FileManager::defaultManager().removeItemAtPath(*path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    Ref<String> operator/(const char* name) const { return path->stringByAppendingPathComponent(*String::withUTF8(name)); }

    Ref<String> path;
};

// An environment variable set to the value for the life of the object.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const String& value) : name_(name)
    {
        if (const char* previous = std::getenv(name))
            previous_ = previous;
        setenv(name, value.utf8().c_str(), 1);
    }
    ~ScopedEnvironmentVariable()
    {
        if (previous_)
            setenv(name_.c_str(), previous_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// The home folder (HOME) moved to the path for the life of the object.
class ScopedHome : public ScopedEnvironmentVariable {
public:
    explicit ScopedHome(const String& path) : ScopedEnvironmentVariable("HOME", path) {}
};

// The names of the transaction notifications of one channel, in order, and the last user info.
class TransactionNotifications {
public:
    explicit TransactionNotifications(OVDatabaseChannel& channel)
    {
        for (const Key* name : {&OVTransactionDidCommit, &OVTransactionDidRollback})
            tokens_.push_back(NotificationCenter::defaultCenter().addObserverForName(name, &channel,
                [this, name](Notification& notification) {
                    names.emplace_back(name->utf8());
                    userInfo = notification.userInfo();
                }));
    }
    ~TransactionNotifications()
    {
        for (const auto& token : tokens_)
            NotificationCenter::defaultCenter().removeObserver(token.get());
    }
    TransactionNotifications(const TransactionNotifications&) = delete;
    TransactionNotifications& operator=(const TransactionNotifications&) = delete;

    std::vector<std::string> names;
    Ref<Dictionary> userInfo;

private:
    std::vector<Ref<Object>> tokens_;
};
