/*
 * Answers facts about the running process from the C library and /proc, and places absolute paths
 * under a configurable root prefix. The arguments and the prefix can be set by the program;
 * otherwise they come from /proc/self/cmdline and the environment. These settings are static and
 * shared by all threads, so setters and readers take one mutex. The other facts are asked of the
 * system at each call.
 */
#include "Platform/Core/Processes/ProcessInfo.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

extern char** environ;

DEFINE_CLASS(ProcessInfo, Object,
    c.keyAccessor("processName", &ProcessInfo::processName);
    c.keyAccessor("processIdentifier", &ProcessInfo::processIdentifier);
    c.keyAccessor("arguments", &ProcessInfo::arguments);
    c.keyAccessor("hostName", &ProcessInfo::hostName););

namespace {

// Guards the four variables below.
std::mutex stateMutex;
std::vector<std::string> givenArguments;
// Kept apart from the list, so that an empty list that was given is not confused with none given.
bool argumentsGiven = false;
std::string rootPrefixText;
bool rootPrefixRead = false;

std::vector<std::string> argumentsFromProc()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < content.size()) {
        // A null character ends each argument, and an empty argument between two others is kept as
        // an empty string. A last argument without that character runs to the end of the content.
        // A file that cannot be opened gives no arguments.
        size_t end = content.find('\0', start);
        if (end == std::string::npos)
            end = content.size();
        arguments.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// "/srv/root//" becomes "/srv/root", and "/" becomes empty, which means the real root.
std::string normalizedPrefix(std::string prefix)
{
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    return prefix;
}

// Caller holds stateMutex.
const std::string& currentRootPrefix()
{
    // The environment is read at the first use only; later changes to the variable have no effect.
    if (!rootPrefixRead) {
        const char* fromEnvironment = getenv("TESSARINE_ROOT");
        rootPrefixText = normalizedPrefix(fromEnvironment ? fromEnvironment : "");
        rootPrefixRead = true;
    }
    return rootPrefixText;
}

} // namespace

ProcessInfo& ProcessInfo::processInfo()
{
    static ProcessInfo* info = new ProcessInfo();
    return *info;
}

void ProcessInfo::setArguments(int argc, const char* const* argv)
{
    std::lock_guard guard(stateMutex);
    givenArguments.assign(argv, argv + argc);
    argumentsGiven = true;
}

Ref<Array> ProcessInfo::arguments() const
{
    std::vector<std::string> texts;
    {
        // Held only while the texts are copied; the strings and the array are built after it is
        // released.
        std::lock_guard guard(stateMutex);
        texts = argumentsGiven ? givenArguments : argumentsFromProc();
    }
    Array::Elements elements;
    for (const auto& text : texts)
        elements.push_back(String::withUTF8(text));
    return Array::withElements(std::move(elements));
}

Ref<String> ProcessInfo::processName() const
{
    auto all = arguments();
    if (all->isEmpty())
        return String::string();
    // The cast relies on arguments() putting nothing but strings into its array.
    return static_cast<String*>(all->firstObject())->lastPathComponent();
}

int ProcessInfo::processIdentifier() const
{
    return getpid();
}

Ref<Dictionary> ProcessInfo::environment() const
{
    std::vector<Dictionary::Entry> entries;
    // environ itself can be null, for example after clearenv.
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // Splits at the first equals sign, so "A=b=c" gives A the value "b=c". An entry without
        // one is skipped.
        size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        entries.emplace_back(String::withUTF8(text.substr(0, equals)), String::withUTF8(text.substr(equals + 1)));
    }
    return Dictionary::withEntries(entries);
}

Ref<String> ProcessInfo::hostName() const
{
    // Zeroed, and gethostname is given one byte less, so the name ends in a null character even
    // when it is cut off.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost"_s;
    return String::withUTF8(name);
}

Ref<String> ProcessInfo::globallyUniqueString() const
{
    unsigned char bytes[16];
    size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from filled until all 16 are there.
    while (filled < sizeof bytes) {
        ssize_t count = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw InternalInconsistencyException("no random bytes available for a unique string");
        filled += static_cast<size_t>(count);
    }
    // Version 4 (random) and the standard variant, as in RFC 4122.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    // Keeps the low six bits and sets the top two to 10: 0xFF becomes 0xBF. In the same way a byte
    // 6 of 0xAB becomes 0x4B.
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    // 32 hexadecimal digits, 4 hyphens and the closing null character.
    char text[37];
    snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
        bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return String::withUTF8(text);
}

Ref<String> ProcessInfo::rootPrefix()
{
    std::lock_guard guard(stateMutex);
    return String::withUTF8(currentRootPrefix());
}

void ProcessInfo::setRootPrefix(const String& prefix)
{
    std::lock_guard guard(stateMutex);
    rootPrefixText = normalizedPrefix(prefix.utf8());
    // Marks the prefix as read, so that currentRootPrefix does not replace it with the one from
    // the environment.
    rootPrefixRead = true;
}

Ref<String> ProcessInfo::pathUnderRoot(const String& absolutePath)
{
    std::string path = absolutePath.utf8();
    std::lock_guard guard(stateMutex);
    const std::string& prefix = currentRootPrefix();
    // The prefix has no trailing slash and the path starts with one, so they join directly:
    // "/srv/root" and "/etc/hosts" give "/srv/root/etc/hosts". An empty path is answered
    // unchanged.
    if (prefix.empty() || path.empty() || path.front() != '/')
        return String::withUTF8(path);
    return String::withUTF8(prefix + path);
}
