#pragma once

#include "Services/Support/ServiceDatabase.h"

#include <optional>
#include <string>

// What the mail service keeps per user: forwarding, keeping a copy, the automatic response.
struct MailSettings {
    std::string forwardAddress;
    bool preserveCopy = false;
    bool autorespond = false;
    std::string autoresponseMessage;
};

// The users' settings in the service's SQLite file, by user name in lower case. The file is
// readable by its owner only (mode 0600): it holds where a user's mail goes.
class MailSettingsStore {
public:
    explicit MailSettingsStore(const std::string& path);

    // A user without settings has the empty ones.
    MailSettings settingsOfUser(const std::string& user);
    void setForward(const std::string& user, const std::string& forwardAddress, bool preserveCopy, bool autorespond);
    void setAutoresponseMessage(const std::string& user, const std::string& message);

private:
    ServiceDatabase database_;
};
