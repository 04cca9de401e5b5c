/*
 * Reads log-on credentials from a file that must pass checks of type, owner and mode before its
 * content is read. The checks run on the open descriptor; the text then goes to a parser that
 * looks at the first line alone. Callers see nullopt for a refused file and empty credentials for
 * an unreadable or malformed one.
 */
#include "Quarivo/Application/SRAutologinFile.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace {

void ignoreAutologinFile(const String& path, const char* reason)
{
    SRLog("The autologin file %@ is ignored: %s", &path, reason);
    auto message = SRErrorManager::messageForErrorIdent(*"AutologinFileIgnored"_s, Quarivo::projectKey());
    SRErrorManager::outputMessage(*message->stringByReplacingOccurrencesOfString(*"%@"_s, path));
}

} // namespace

AutologinCredentials autologinCredentialsFromText(const std::string& text)
{
    // Without a newline, find gives npos and substr takes the whole text.
    auto line = String::withUTF8(std::string_view(text).substr(0, text.find('\n')));
    auto fields = line->componentsSeparatedByString(*", "_s);
    // The bare comma is tried only when ", " does not split the line: "anna,x, y" gives the two
    // fields "anna,x" and "y".
    if (fields->count() < 2)
        fields = line->componentsSeparatedByString(*","_s);
    AutologinCredentials credentials;
    if (fields->count() < 2)
        return credentials;
    credentials.userName = as<String>(fields->objectAtIndex(0));
    credentials.password = as<String>(fields->objectAtIndex(1));
    // With four or more fields the database password stays nil, while user and password are still
    // taken.
    if (fields->count() == 3)
        credentials.databasePassword = as<String>(fields->objectAtIndex(2));
    return credentials;
}

std::optional<AutologinCredentials> readAutologinFile(const String& path)
{
    // O_NOFOLLOW makes a link as the last path component fail with ELOOP; O_NONBLOCK keeps open
    // from waiting for a writer when the path is a FIFO.
    int descriptor = ::open(path.utf8().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        if (errno == ELOOP) {
            ignoreAutologinFile(path, "it is a symbolic link");
            return std::nullopt;
        }
        return AutologinCredentials {};
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        ::close(descriptor);
        return AutologinCredentials {};
    }
    // The first failing test gives the reason. Mode 0640 is refused because 0640 & 0077 leaves
    // 0040.
    const char* refusal = nullptr;
    if (!S_ISREG(status.st_mode))
        refusal = "it is not a regular file";
    else if (status.st_uid != ::geteuid())
        refusal = "it belongs to another user";
    else if (status.st_mode & (S_IRWXG | S_IRWXO))
        refusal = "others than its owner may access it (it must have mode 0600)";
    if (refusal) {
        ::close(descriptor);
        ignoreAutologinFile(path, refusal);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) != 0;) {
        // An interrupted read is repeated; another error discards the text read so far, so that a
        // partial line is not taken for credentials.
        if (count < 0) {
            if (errno == EINTR)
                continue;
            text.clear();
            break;
        }
        text.append(buffer, size_t(count));
    }
    ::close(descriptor);
    return autologinCredentialsFromText(text);
}
