#include "Quarivo/Application/SRAutologinFile.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Values/String.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace {

std::vector<std::string> autologinFields(std::string_view line, std::string_view separator)
{
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        size_t end = line.find(separator, start);
        fields.emplace_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + separator.size();
    }
}

void ignoreAutologinFile(const String& path, const char* reason)
{
    SRLog("The autologin file %@ is ignored: %s", &path, reason);
    auto message = SRErrorManager::messageForErrorIdent(*"AutologinFileIgnored"_s, Quarivo::projectKey());
    SRErrorManager::outputMessage(*message->stringByReplacingOccurrencesOfString(*"%@"_s, path));
}

} // namespace

AutologinCredentials autologinCredentialsFromText(const std::string& text)
{
    std::string_view line(text);
    line = line.substr(0, line.find('\n'));
    auto fields = autologinFields(line, ", ");
    if (fields.size() < 2)
        fields = autologinFields(line, ",");
    AutologinCredentials credentials;
    if (fields.size() < 2)
        return credentials;
    credentials.userName = String::withUTF8(fields[0]);
    credentials.password = String::withUTF8(fields[1]);
    if (fields.size() == 3)
        credentials.databasePassword = String::withUTF8(fields[2]);
    return credentials;
}

std::optional<AutologinCredentials> readAutologinFile(const String& path)
{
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
