/*
 * Creates, starts, stops and inspects databases on a host by passing requests to its exec handler,
 * deciding each time from the status the handler reports. The instance methods use the handler
 * kept by initWithHostName and add start options read from a file per database. The static
 * overloads work on a handler the caller supplies and read no file. The database channel's class
 * operations at the end look up a handler for the local host on each call. Starting and creating
 * are separated by status: a stopped database is started, an undetermined one can only be created.
 */
#include "OVFrontBaseBundle/Host/OVFrontBaseHostChannel.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "OVFrontBaseBundle/Channel/OVFrontBaseDatabaseChannel.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/FBAccess/FBExecHandler.h"

DEFINE_CLASS(OVFrontBaseHostChannel, OVHostChannel,
    c.method("optionsForDatabaseName:", +[](OVFrontBaseHostChannel&, const String& name) {
        return OVFrontBaseHostChannel::optionsForDatabaseName(name);
    }););

namespace {

// Status values as the exec handler reports them. NotDetermined is also this channel's answer when
// it has no handler. A value outside the three, such as 1, makes create, start and stop refuse.
constexpr int32_t NotDetermined = -1;
constexpr int32_t Stopped = 0;
constexpr int32_t Running = 2;

bool containsCreate(const String& options) { return options.rangeOfString(*"-create"_s).location != NotFound; }

// The exec handler of the local host; nil, with the reason output, when there is none.
Ref<FBExecHandler> localExecHandler()
{
    auto exec = FBExecHandler::handlerForHost(*"127.0.0.1"_s);
    if (!exec)
        SRErrorManager::outputMessage(*String::format("FBExecHandler for  127.0.0.1 could not be created (%@)!", FBExecHandler::errorMessage()));
    return exec;
}

} // namespace

OVFrontBaseHostChannel::OVFrontBaseHostChannel() = default;
OVFrontBaseHostChannel::~OVFrontBaseHostChannel() = default;

bool OVFrontBaseHostChannel::initWithHostName(const String& hostName)
{
    // A missing handler is only logged and the channel still opens, so the instance methods must
    // cope with a nil handler.
    exec_ = FBExecHandler::handlerForHost(hostName);
    SRLog("OVFrontBaseHostChannel exec handler for %@: %@", Ref<String>(const_cast<String*>(&hostName)),
        exec_ ? "found"_s : FBExecHandler::errorMessage());
    return true;
}

Ref<String> OVFrontBaseHostChannel::adaptorName() { return "FrontBase"_s; }

Ref<String> OVFrontBaseHostChannel::compactDatabaseName(const String& name) { return FBExecHandler::compactDatabaseName(name); }

Ref<Array> OVFrontBaseHostChannel::availableDatabaseNames()
{
    auto databases = exec_ ? exec_->availableDatabases() : nullptr;
    return databases ? databases->allKeys() : nullptr;
}

int32_t OVFrontBaseHostChannel::statusForDatabaseNamed(const String& name)
{
    return exec_ ? exec_->statusForDatabaseNamed(name) : NotDetermined;
}

Ref<String> OVFrontBaseHostChannel::optionsForDatabaseName(const String& name)
{
    // The name becomes part of a file path, so an empty name, one with a slash and ".." are
    // refused. For "sales" the file is sales.options in the databases directory. Callers treat nil
    // as having no options.
    if (name.length() == 0 || name.rangeOfString(*"/"_s).location != NotFound || name.isEqualToASCII(".."))
        return nullptr;
    auto path = ProcessInfo::pathUnderRoot(*String::format("/usr/local/FrontBase/Databases/%@.options", Ref<String>(const_cast<String*>(&name))));
    return String::withContentsOfFile(*path, StringEncoding::UTF8);
}

bool OVFrontBaseHostChannel::createDatabaseNamed(const String& name)
{
    int32_t status = statusForDatabaseNamed(name);
    SRLog("createDatabaseNamed %@ status %d", Ref<String>(const_cast<String*>(&name)), status);
    // A stopped database already exists, so creating it amounts to starting it. A running one
    // falls through to the next test and gives NO.
    if (status == Stopped)
        return startDatabaseNamed(name);
    // The handler is tested as well because without one the status is NotDetermined too, and the
    // start below would go through a nil handler.
    if (status != NotDetermined || !exec_)
        return false;
    auto options = optionsForDatabaseName(name);
    // The create flag is added only when absent: "-a" becomes "-a -create", while options that
    // already hold it stay unchanged.
    if (!options)
        options = "-create"_s;
    else if (!containsCreate(*options))
        options = options->stringByAppendingString(*" -create"_s);
    SRLog("createDatabaseNamed %@ options %@", Ref<String>(const_cast<String*>(&name)), options);
    return exec_->startDatabaseNamed(name, options.get());
}

bool OVFrontBaseHostChannel::startDatabaseNamed(const String& name)
{
    int32_t status = statusForDatabaseNamed(name);
    SRLog("startDatabaseNamed %@ status %d", Ref<String>(const_cast<String*>(&name)), status);
    if (status == Running)
        return true;
    if (status != Stopped || !exec_)
        return false;
    auto options = optionsForDatabaseName(name);
    SRLog("startDatabaseNamed %@ options %@", Ref<String>(const_cast<String*>(&name)), options);
    return options ? exec_->startDatabaseNamed(name, options.get()) : exec_->startDatabaseNamed(name);
}

bool OVFrontBaseHostChannel::stopDatabaseNamed(const String& name)
{
    // Without a handler the database counts as stopped, so the caller gets YES although nothing
    // was asked of the host.
    if (!exec_)
        return true;
    int32_t status = statusForDatabaseNamed(name);
    if (status == Stopped)
        return true;
    if (status == Running)
        return exec_->killDatabaseNamed(name);
    return false;
}

Ref<Object> OVFrontBaseHostChannel::statusForDatabaseNamed(const String& name, FBExecHandler& exec)
{
    return Number::numberWithInt(exec.statusForDatabaseNamed(name));
}

void OVFrontBaseHostChannel::createDatabaseNamed(const String& name, FBExecHandler& exec)
{
    // A database with any other status is left alone, and the caller is not told which case
    // applied.
    if (exec.statusForDatabaseNamed(name) == NotDetermined)
        exec.startDatabaseNamed(name, "-create"_s.get());
}

bool OVFrontBaseHostChannel::startDatabaseNamed(const String& name, FBExecHandler& exec)
{
    switch (exec.statusForDatabaseNamed(name)) {
    case Running:
        return true;
    case Stopped:
        return exec.startDatabaseNamed(name);
    default:
        return false;
    }
}

// The database channel's class operations on the local host.

Ref<Object> OVFrontBaseDatabaseChannel::statusForDatabaseNamed(const String& name)
{
    auto exec = localExecHandler();
    // Nil means that there is no handler, as opposed to the number -1 from a handler that does not
    // know the state.
    return exec ? OVFrontBaseHostChannel::statusForDatabaseNamed(name, *exec) : nullptr;
}

void OVFrontBaseDatabaseChannel::startDatabaseNamed(const String& name, const String* options)
{
    auto exec = localExecHandler();
    if (!exec || exec->statusForDatabaseNamed(name) != NotDetermined)
        return;
    bool withOptions = options && options->length() > 0;
    auto createOptions = withOptions ? options->stringByAppendingString(*" -create"_s) : "-create"_s;
    bool accepted = exec->startDatabaseNamed(name, createOptions.get());
    auto nameRef = Ref<String>(const_cast<String*>(&name));
    SRLog("first startDatabaseNamed %@ withOptions %@ delivered result %d", nameRef, createOptions, accepted);
    // The second start makes sense only once the creating start was accepted.
    if (!accepted)
        return;
    if (!options) {
        // The start itself happens in the argument of this log call, so removing the line would
        // also remove the second start. The same holds for the call with options below.
        SRLog("second startDatabaseNamed %@ delivered result %d", nameRef, exec->startDatabaseNamed(name));
        return;
    }
    // Works on the caller's options, not on the extended ones: "-a" is created with "-a -create"
    // and started again with "-a". A create flag the caller passed is taken out too.
    auto startOptions = options->stringByReplacingOccurrencesOfString(*"-create"_s, *String::string());
    SRLog("second startDatabaseNamed %@ withOptions %@ delivered result %d", nameRef, startOptions,
        exec->startDatabaseNamed(name, startOptions.get()));
}
