/*
 * Serves one connected client: reads its messages, runs the commands and sends the answers. Reads
 * are requested one at a time; dataReceived handles what arrived, and receiveNext asks for more
 * once that is done, so the commands of one client do not overlap. They run where the notification
 * is delivered or, if the root object supplied a thread-secure copy, on the command thread.
 * Objects the client may name sit in a table under numeric identifiers, guarded by tableLock_,
 * with a count of hand-outs that release commands bring down.
 */
#include "Baserik/RemoteMessaging/SRPort.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRBoundedDescription.h"
#include "Baserik/RemoteMessaging/SRInvocationEncoding.h"
#include "Baserik/RemoteMessaging/SRMessage.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/RemoteMessaging/SRRemoteLink.h"
#include "Baserik/Sockets/SRCompression.h"
#include "Baserik/Sockets/SRSocketSettings.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

DEFINE_NOTIFICATION_NAME(SRPortDisconnectNotification);

DEFINE_CLASS(SRPort, Object);

// What an invoke named, for the log line and the answer of a failed call: the selector name as
// the peer's texts are described.
struct SRPort::InvokeRequest {
    // Stands until performInvoke has found the invoke well formed, so a malformed one is logged
    // under this text.
    std::string selectorName = "(unknown)";
    // Set once the signature is found; a failure before that is answered.
    bool oneway = false;
};

namespace {

double steadySeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A served object adopting SRConnectionPortAware learns the port for the length of a call.
class ConnectionPortScope {
public:
    // The cast gives null for a target without the interface, and both notices to it are then
    // skipped.
    ConnectionPortScope(Object& target, SRPort& port) : target_(dynamic_cast<SRConnectionPortAware*>(&target))
    {
        if (target_)
            target_->setConnectionPort(&port);
    }
    ~ConnectionPortScope()
    {
        if (!target_)
            return;
        // A destructor is noexcept by default, so an exception leaving it would end the process.
        try {
            target_->setConnectionPort(nullptr);
        } catch (const std::exception& exception) {
            SRLog("setConnectionPort: nil raised %s", exception.what());
        }
    }
    // A copy would withdraw the port from the target when it is destroyed, while the call may
    // still be running.
    ConnectionPortScope(const ConnectionPortScope&) = delete;
    ConnectionPortScope& operator=(const ConnectionPortScope&) = delete;

private:
    SRConnectionPortAware* target_;
};

} // namespace

SRPort::~SRPort()
{
    // Closing wakes the handle's threads, which report it; nobody is to hear that about a
    // port that is going.
    observations_.clear();
    handle_->closeFile();
}

Ref<SRPort> SRPort::initWithRootObject(Ref<Object> root, const SRProtocol* protocol, int socket, int ticketLength)
{
    Ref<SRPort> port = adopt(new SRPort());
    port->handle_ = SRFileHandle::initWithSocket(socket);
    const double request = SRSocketSettings::requestTimeout();
    // Until the first message both limits are capped by the request timeout: with a request
    // timeout of 10 and an idle timeout of 300, a new client gets 10. dataReceived then sets the
    // full limits.
    port->handle_->setReceiveTimeouts(std::min(request, SRSocketSettings::idleTimeout()), std::min(request, SRSocketSettings::frameTimeout()));
    port->lastActivity_ = steadySeconds();
    sendFramesWithoutDelay(*port->handle_);
    // The observers must be in place before the first read is requested below, or its notification
    // would reach nobody.
    port->observeHandle();
    Ref<Object> served = root;
    // The copy is registered in place of the original, and the flag makes dataReceived move
    // commands to the command thread.
    if (auto* copying = dynamic_cast<SRThreadSecureCopying*>(root.get())) {
        served = copying->threadSecureCopy();
        port->rootObjectThreadSecure_ = true;
    }
    if (served)
        port->rootIdentifier_ = port->handOut(served.get(), protocol);
    else
        SRLog("Warning: proxyForLocal: called with nil");
    port->handle_->setTicketLength(ticketLength);
    // Comes last, so that the root object and the ticket length are set before a message can
    // arrive.
    port->handle_->receiveDataInBackgroundAndNotify();
    return port;
}

void SRPort::observeHandle()
{
    // The handle's threads may deliver while the last owner lets the port go.
    auto& center = NotificationCenter::defaultCenter();
    // The tokens are cleared in the port's destructor, which a strong capture would keep from
    // running. Once the port is gone strong() gives null and a late notification is dropped.
    WeakRef<SRPort> weakSelf(this);
    observations_.push_back(center.observe(&SRFileHandleDataReadCompletionNotification, handle_.get(),
        [weakSelf](Notification& notification) {
            if (Ref<SRPort> port = weakSelf.strong())
                port->dataReceived(notification);
        }));
    // A disconnect and a timeout are reported alike. The port does not take itself down; it posts
    // its own notification and leaves the removal to whoever observes it.
    for (const Key* name : {&SRFileHandleDisconnectNotification, &SRFileHandleTimeoutNotification}) {
        observations_.push_back(center.observe(name, handle_.get(), [weakSelf](Notification&) {
            if (Ref<SRPort> port = weakSelf.strong())
                NotificationCenter::defaultCenter().postNotificationName(SRPortDisconnectNotification, port.get());
        }));
    }
}

Ref<SRProxy> SRPort::proxyForLocal(Object* object, const SRProtocol* protocol)
{
    if (!object) {
        SRLog("Warning: proxyForLocal: called with nil");
        return nullptr;
    }
    std::lock_guard guard(tableLock_);
    // Unlike handOut, this leaves the hand-out count as it is.
    return proxies_.at(registerObject(object, protocol)).proxy;
}

uint64_t SRPort::handOut(Object* object, const SRProtocol* protocol)
{
    std::lock_guard guard(tableLock_);
    uint64_t identifier = registerObject(object, protocol);
    // Counts each time the identifier goes to the client: an object returned twice needs two
    // releases before it leaves the table.
    ++proxies_.at(identifier).handedOut;
    return identifier;
}

// Call with tableLock_ held, as both callers do. An object already in the table keeps its
// identifier and the protocol it was first registered under; the protocol passed later is not
// used.
uint64_t SRPort::registerObject(Object* object, const SRProtocol* protocol)
{
    const uint64_t localIdentifier = *SRProxy::localObjectIdentifierForObject(object);
    if (auto known = identifiers_.find(localIdentifier); known != identifiers_.end())
        return known->second;
    // The counter moves on for each new object, so an identifier that was removed finds nothing
    // rather than a newer object.
    uint64_t identifier = nextIdentifier_++;
    proxies_.emplace(identifier, Registration {SRProxy::initWithLocal(object, protocol)});
    identifiers_.emplace(localIdentifier, identifier);
    return identifier;
}

Ref<Object> SRPort::objectWithIdentifier(uint64_t identifier)
{
    std::lock_guard guard(tableLock_);
    auto entry = proxies_.find(identifier);
    // The owning reference is made under the lock, so the object outlives a removal that follows
    // on another thread.
    return entry == proxies_.end() ? nullptr : Ref<Object>(entry->second.proxy->realObject());
}

void SRPort::removeProxy(uint64_t identifier)
{
    // Released after the lock, since the object's destructor may do anything.
    Ref<SRProxy> dropped;
    // Declared after dropped and therefore destroyed before it: the lock opens first, then the
    // proxy is released.
    std::lock_guard guard(tableLock_);
    auto entry = proxies_.find(identifier);
    // The root object stays for as long as the port does, however many releases name it; unknown
    // identifiers are ignored.
    if (identifier == rootIdentifier_ || entry == proxies_.end())
        return;
    // After two hand-outs the first release leaves 1 and returns, the second reaches 0 and removes
    // the entry.
    if (--entry->second.handedOut > 0)
        return;
    dropped = std::move(entry->second.proxy);
    // The reverse entry has to go too, or registerObject would answer an identifier that proxies_
    // no longer holds and at() would raise.
    identifiers_.erase(*dropped->localObjectIdentifier());
    proxies_.erase(entry);
}

void SRPort::dataReceived(Notification& notification)
{
    // Holds the port while a handler may drop its last other owner; the block for the command
    // thread captures it too.
    Ref<SRPort> keepAlive(this);
    auto* userInfo = notification.userInfo().get();
    Ref<Data> received = userInfo ? as<Data>(userInfo->objectForKey(*SRFileHandleNotificationDataItem)) : nullptr;
    if (!received)
        return receiveNext();
    lastActivity_ = steadySeconds();
    if (!hasReceivedMessage_) {
        hasReceivedMessage_ = true;
        handle_->setReceiveTimeouts(SRSocketSettings::idleTimeout(), SRSocketSettings::frameTimeout());
    }
    Ref<Data> message = received;
    // Bytes kept from earlier reads are joined with the new ones and the whole is read again: 300
    // waiting bytes and 200 new ones are tried as 500.
    if (pending_) {
        pending_->appendData(*received);
        message = pending_;
    }

    int command = 0;
    Ref<Object> parameter;
    bool readable = false;
    try {
        readable = extractCommand(*message, command, parameter);
    } catch (const CANNOTUNARCHIVEEXCEPTION&) {
        // A framed message is complete, so one that cannot be read is dropped; unframed bytes may
        // be the start of a message and wait for the rest, up to the largest message.
        bool mayGrow = handle_->ticketLength() != 0 && message->length() < SRSocketSettings::maximumMessageLength();
        // Once pending_ exists, message is that same buffer and already holds the new bytes, so
        // only a first fragment has to be copied.
        if (!mayGrow)
            pending_ = nullptr;
        else if (!pending_)
            pending_ = MutableData::withData(*message);
        return receiveNext();
    } catch (const std::exception& exception) {
        // Also reached by an exception that the client's message itself carries. readable stays
        // false, so the message is dropped and reading goes on.
        SRLog("_dataReceived localException %s", exception.what());
    }
    pending_ = nullptr;
    if (!readable)
        return receiveNext();

    if (!rootObjectThreadSecure_) {
        try {
            handleCommand(command, parameter.get());
        } catch (const std::exception& exception) {
            SRLog("Command %d raised %s", command, exception.what());
        }
        return receiveNext();
    }
    // The next read is requested on the main thread after the command has ended, also when it
    // raised, so no second command of this client is queued meanwhile.
    commandThread_.run([keepAlive, command, parameter] {
        try {
            keepAlive->handleCommand(command, parameter.get());
        } catch (const std::exception& exception) {
            SRLog("Command %d of a thread-secure port raised %s", command, exception.what());
        }
        RunLoop::performOnMainThread([keepAlive] { keepAlive->receiveNext(); }, false);
    });
}

void SRPort::receiveNext()
{
    // A negative socket ends the cycle of reads.
    if (handle_->sock() >= 0)
        handle_->receiveDataInBackgroundAndNotify();
}

void SRPort::handleCommand(int command, Object* parameter)
{
    switch (command) {
    case SRRootProxyCommand:
    case SRInvokeCommand:
        // A call that raised has already become an answer in answerInvoke. What is caught here is
        // a failure to build or send an answer, and the port goes on reading after it.
        try {
            Ref<Data> answer;
            if (command == SRInvokeCommand)
                answer = answerInvoke(parameter);
            else
                answer = messageWithCommand(SRRootProxyAnswer, (rootIdentifier_ ? Array::withObjects({encodeProxy(rootIdentifier_)}) : Array::array()).get());
            // A oneway invoke has no answer.
            if (answer)
                handle_->sendMessage(*answer);
        } catch (const std::exception& exception) {
            SRLog("Got exception in [SRConnection sendMessage] %s", exception.what());
        }
        return;
    case SRSignatureRequestCommand:
        SRLog("SRRequestSignatureForSelector ...");
        return;
    case SRReleaseCommand:
        return handleRelease(parameter);
    case SRCompressionOnCommand:
        return switchCompressionOn();
    case SRCompressionOffCommand:
        handle_->setUseCompression(false);
        return;
    default:
        try {
            handle_->sendMessage(*messageWithCommand(SRUnknownCommandAnswer, nullptr));
        } catch (const std::exception& exception) {
            SRLog("Caught exception B in [%s %s]: %s", className(), "_handleCommand:", exception.what());
        }
    }
}

Ref<Data> SRPort::answerInvoke(Object* parameter)
{
    // Lives outside the try block, so that refuse can use what performInvoke had filled in before
    // it raised.
    InvokeRequest request;
    auto refuse = [&](const Exception& exception) -> Ref<Data> {
        SRLog("While executing a command (%s) an excecption was raised: %s", request.selectorName, exception.what());
        return request.oneway ? nullptr : messageWithCommand(SRInvokeAnswer, exception);
    };
    try {
        return performInvoke(parameter, request);
    } catch (const Exception& exception) {
        return refuse(exception);
    } catch (const std::exception& exception) {
        // An exception message needs an Exception, so other standard exceptions are wrapped and
        // only their text crosses.
        return refuse(GenericException(exception.what()));
    }
}

Ref<Data> SRPort::performInvoke(Object* parameter, InvokeRequest& request)
{
    // A wrong class, a wrong count or a missing element leaves a null pointer here, so the single
    // test below covers them.
    auto* elements = as<Array>(parameter);
    auto* targetData = elements && elements->count() == 3 ? as<Data>((*elements)[0]) : nullptr;
    auto* selectorName = elements && elements->count() == 3 ? as<String>((*elements)[1]) : nullptr;
    auto* encoded = elements && elements->count() == 3 ? as<Array>((*elements)[2]) : nullptr;
    if (!targetData || !selectorName || !encoded)
        throw SRGeneralException(String::format("An invoke needs an array of target, selector name and arguments, not %@", boundedDescriptionOf(parameter)));
    // The bounded form is for logs and error texts; the lookup below uses the full name.
    request.selectorName = boundedDescriptionOf(selectorName)->utf8();

    auto identifier = decodeProxy(*targetData);
    Ref<SRProxy> target;
    if (identifier) {
        // Held for the lookup alone: decoding the arguments and encoding the result take the same
        // lock again through objectWithIdentifier and handOut.
        std::lock_guard guard(tableLock_);
        if (auto entry = proxies_.find(*identifier); entry != proxies_.end())
            target = entry->second.proxy;
    }
    if (!target)
        throw SRGeneralException(fmt::format("No object is registered under the target of {}", request.selectorName));
    auto selector = Selector::existing(selectorName->utf8());
    // The proxy the object was registered with decides what may be called: without a signature
    // from it, perform is not reached.
    const SRMethodSignature* signature = selector ? target->methodSignatureForSelector(*selector) : nullptr;
    if (!signature) {
        throw UnrecognizedSelectorException(fmt::format("{} is not an operation of the protocol {} that the object is served under",
            request.selectorName, target->protocol() ? target->protocol()->name() : "(none)"));
    }
    // Set before the arguments are decoded, so that a oneway call failing there or later is logged
    // but not answered.
    request.oneway = signature->oneway;

    auto arguments = decodedArguments(*signature, *encoded, *this);
    Ref<Object> object(target->realObject());
    Ref<Object> result;
    {
        // The inner block withdraws the port as soon as perform returns or raises, before the
        // result is encoded.
        ConnectionPortScope scope(*object, *this);
        result = object->perform(*selector, arguments);
    }
    // Returns before encoding, so the result of a oneway call is not handed out and leaves no
    // count that nobody would release.
    if (request.oneway)
        return nullptr;
    return messageWithCommand(SRInvokeAnswer, Array::withObjects({encodedReturnValue(*signature, result.get(), *this)}).get());
}

void SRPort::handleRelease(Object* parameter)
{
    auto* elements = as<Array>(parameter);
    // Only the first element is read; further ones are ignored.
    auto* identifierData = elements && elements->count() > 0 ? as<Data>(elements->firstObject()) : nullptr;
    auto identifier = identifierData ? decodeProxy(*identifierData) : std::nullopt;
    if (!identifier) {
        SRLog("A release names no identifier: %@", boundedDescriptionOf(parameter));
        return;
    }
    removeProxy(*identifier);
}

void SRPort::switchCompressionOn()
{
    // Loading a bundle registers selectors, which happens on the main thread.
    bool canCompress = false;
    // Has to wait for the block, which writes a local variable by reference that is read right
    // afterwards.
    RunLoop::performOnMainThread([&canCompress] { canCompress = loadCompressionBundle(); }, true);
    try {
        // The answer leaves before this end switches, so it crosses in the mode the client still
        // expects. If sending fails, the mode stays as it was.
        handle_->sendMessage(*messageWithCommand(canCompress ? SRCompressionOnCommand : SRCompressionOffCommand, nullptr));
    } catch (const std::exception& exception) {
        SRLog("Caught exception A in [%s %s]: %s", className(), "_handleCommand:", exception.what());
        return;
    }
    if (canCompress)
        handle_->setUseCompression(true);
}
