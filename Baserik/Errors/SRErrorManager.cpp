/*
 * Turns error codes and identifiers into readable text and either outputs it at once or gathers it
 * for later. Reports from errorCode, errorIdent and reportException all meet in inputMessage,
 * which reads the mode and passes the text to outputMessage or addMessage. Mode, gathered texts
 * and output step live in one ErrorBuffer whose mutex is not recursive, so methods release it
 * before calling another method that locks. raise shows the buffer but keeps it, message takes and
 * empties it, and messagesReportedDuring swaps in an empty buffer for the length of one step.
 */
#include "Baserik/Errors/SRErrorManager.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct ErrorBuffer {
    std::mutex mutex;
    bool raiseImmediately = true;
    Ref<String> mainMessage;
    std::vector<Ref<Object>> entries;
    SRErrorManager::OutputStep outputStep;

    static ErrorBuffer& shared()
    {
        static ErrorBuffer buffer;
        return buffer;
    }

    // Takes no lock itself, and neither does clear: callers must already hold the mutex, which
    // cannot be locked twice by one thread.
    Ref<String> joinedEntries() const { return Array::withElements(entries)->componentsJoinedByString(*"\n"_s); }
    void clear()
    {
        mainMessage = nullptr;
        entries.clear();
    }
};

void logMessage(const String& message) { SRLog("%@", &message); }

Ref<String> messageFromBundle(Bundle* bundle, const String& ident, int language)
{
    // A null bundle counts as no text, so the search can pass a project without a bundle and go on
    // to the next source.
    return bundle ? localizedStringForKey(*bundle, ident, nullptr, language) : nullptr;
}

} // namespace

Ref<String> SRErrorManager::messageForErrorCode(int code, const String& project)
{
    return messageForErrorIdent(*String::format("%d", code), project);
}

Ref<String> SRErrorManager::messageForErrorIdent(const String& ident, const String& project)
{
    return messageForErrorIdent(ident, project, userLanguage());
}

Ref<String> SRErrorManager::messageForErrorIdent(const String& ident, const String& project, int language)
{
    // A bundle without code of its own holds only resources; its failing load is no error.
    auto projectBundle = resourcesBundleForKey(project);
    if (projectBundle && projectBundle->executablePath())
        projectBundle->load();
    if (auto text = messageFromBundle(projectBundle.get(), ident, language))
        return text;
    if (auto text = messageFromBundle(&Bundle::mainBundle(), ident, language))
        return text;
    auto registered = registeredResources();
    for (const auto& entry : *registered) {
        if (auto text = messageFromBundle(as<Bundle>(entry.second.get()), ident, language))
            return text;
    }
    // Reached when no source knows the identifier: code 42 of project Entavo becomes "Entavo
    // Error: 42".
    return String::format("%@ Error: %@", &project, &ident);
}

void SRErrorManager::errorCode(int code, const String& project) { inputMessage(*messageForErrorCode(code, project)); }

void SRErrorManager::errorIdent(const String& ident, const String& project) { inputMessage(*messageForErrorIdent(ident, project)); }

void SRErrorManager::inputMessage(const String& message)
{
    // The mode is copied out and the lock dropped at the end of the block, because outputMessage
    // and addMessage both lock the same mutex.
    bool immediately;
    {
        auto& buffer = ErrorBuffer::shared();
        std::lock_guard guard(buffer.mutex);
        immediately = buffer.raiseImmediately;
    }
    if (immediately)
        outputMessage(message);
    else
        addMessage(message);
}

void SRErrorManager::reportException(const Exception& exception) { inputMessage(exception.reason()); }

void SRErrorManager::outputMessage(const String& message)
{
    OutputStep step;
    {
        auto& buffer = ErrorBuffer::shared();
        std::lock_guard guard(buffer.mutex);
        step = buffer.outputStep;
    }
    // Called without the lock: a step may report again.
    if (step)
        step(message);
    else
        logMessage(message);
}

void SRErrorManager::addMessage(const String& message)
{
    auto& buffer = ErrorBuffer::shared();
    std::lock_guard guard(buffer.mutex);
    // A copy is kept, so a later change to the caller's text cannot alter the buffered report.
    buffer.entries.push_back(message.copy());
}

void SRErrorManager::setMessage(const String* message)
{
    auto& buffer = ErrorBuffer::shared();
    std::lock_guard guard(buffer.mutex);
    buffer.mainMessage = message ? as<String>(message->copy()) : nullptr;
}

Ref<String> SRErrorManager::message()
{
    auto& buffer = ErrorBuffer::shared();
    std::lock_guard guard(buffer.mutex);
    auto text = buffer.mainMessage ? buffer.mainMessage : buffer.joinedEntries();
    buffer.clear();
    return text;
}

Ref<String> SRErrorManager::errorMessage()
{
    auto& buffer = ErrorBuffer::shared();
    std::lock_guard guard(buffer.mutex);
    auto joined = buffer.joinedEntries();
    if (!buffer.mainMessage)
        return joined;
    return String::format("%@\n%@", buffer.mainMessage, joined);
}

bool SRErrorManager::hasMessage()
{
    auto& buffer = ErrorBuffer::shared();
    std::lock_guard guard(buffer.mutex);
    return buffer.mainMessage || !buffer.entries.empty();
}

bool SRErrorManager::raise()
{
    {
        auto& buffer = ErrorBuffer::shared();
        std::lock_guard guard(buffer.mutex);
        // An empty main message alone counts as nothing to show here, although hasMessage answers
        // true for it.
        bool hasMainText = buffer.mainMessage && buffer.mainMessage->length() > 0;
        if (buffer.entries.empty() && !hasMainText)
            return false;
    }
    // The lock has been released by now because errorMessage takes it again.
    outputMessage(*errorMessage());
    return true;
}

void SRErrorManager::clear()
{
    auto& buffer = ErrorBuffer::shared();
    std::lock_guard guard(buffer.mutex);
    buffer.clear();
}

void SRErrorManager::setRaiseImmediately(bool raiseImmediately)
{
    auto& buffer = ErrorBuffer::shared();
    std::lock_guard guard(buffer.mutex);
    buffer.raiseImmediately = raiseImmediately;
    // Texts gathered so far are discarded, not output, so a caller that wants them must call raise
    // or message before switching.
    buffer.clear();
}

Ref<String> SRErrorManager::messagesReportedDuring(const std::function<void()>& step)
{
    auto& buffer = ErrorBuffer::shared();
    bool raisedImmediately;
    Ref<String> mainMessage;
    std::vector<Ref<Object>> entries;
    {
        // Mode and content are taken out under one lock, so the step starts with an empty buffer
        // in buffered mode; a nested call saves and restores this state in the same way.
        std::lock_guard guard(buffer.mutex);
        raisedImmediately = std::exchange(buffer.raiseImmediately, false);
        mainMessage = std::exchange(buffer.mainMessage, nullptr);
        entries = std::exchange(buffer.entries, {});
    }
    Ref<String> reported;
    {
        // Put back also when the step throws; what it reported then goes with the exception.
        auto restore = ScopeGuard([&] {
            std::lock_guard guard(buffer.mutex);
            // Collects before restoring, since the assignments below overwrite what the step left
            // behind. The main message wins over the entries, as in message, and reported stays
            // nil when neither exists.
            if (buffer.mainMessage || !buffer.entries.empty())
                reported = buffer.mainMessage ? buffer.mainMessage : buffer.joinedEntries();
            buffer.raiseImmediately = raisedImmediately;
            buffer.mainMessage = std::move(mainMessage);
            buffer.entries = std::move(entries);
        });
        step();
    }
    // The guard's scope has closed by now, so reported is already filled; returning from inside
    // that scope would read it too early.
    return reported;
}

Ref<String> SRErrorManager::applicationName()
{
    static Ref<String> name = Bundle::mainBundle().name();
    return name;
}

void SRErrorManager::setOutputStep(OutputStep step)
{
    auto& buffer = ErrorBuffer::shared();
    std::lock_guard guard(buffer.mutex);
    buffer.outputStep = std::move(step);
}
