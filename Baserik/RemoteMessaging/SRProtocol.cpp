/*
 * Keeps the process-wide table of protocols by name and refuses operations that could not cross
 * between processes. A definition is checked and filled in first, outside the lock, and only a
 * complete protocol enters the table. Both defining and finding by name take the table's mutex.
 * Nothing here changes or removes a protocol once it is entered, so the references and pointers
 * handed out are read without the lock.
 */
#include "Baserik/RemoteMessaging/SRProtocol.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    // Each protocol sits behind its own pointer, so its address stays the same as the map grows.
    // The transparent comparison lets named search with a string_view without building a string.
    std::map<std::string, std::unique_ptr<SRProtocol>, std::less<>> protocols;
};

Registry& protocolRegistry()
{
    // Allocated once and not deleted, so protocol pointers stay valid even while static objects
    // are destroyed at exit.
    static Registry* shared = new Registry;
    return *shared;
}

// The scalars that the archive's scalar coder carries intact: the char coders and the 4-byte int
// coder, through which shorts are widened and floats keep their bits.
bool crossesIntact(TypeCode type)
{
    switch (type) {
    case TypeCode::Void:
    case TypeCode::Object:
    case TypeCode::Bool:
    case TypeCode::Char:
    case TypeCode::UnsignedChar:
    case TypeCode::Short:
    case TypeCode::UnsignedShort:
    case TypeCode::Int:
    case TypeCode::UnsignedInt:
    case TypeCode::Float:
        return true;
    case TypeCode::LongLong:
    case TypeCode::UnsignedLongLong:
    case TypeCode::Double:
    case TypeCode::Selector:
        return false;
    }
    return false;
}

void checkDescription(const std::string& protocol, const SRProtocol::MethodDescription& description)
{
    const auto& signature = description.signature;
    Selector selector(description.selector);
    // For "registerPort:forApplicationIdentifier:" typed void(Ref<Number>, Ref<String>) both sides
    // are two; a third type in the signature would raise here.
    if (selector.argumentCount() != signature.argumentTypes.size()) {
        throw InvalidArgumentException(fmt::format("{}: {} has {} arguments, its signature {}", protocol,
            description.selector, selector.argumentCount(), signature.argumentTypes.size()));
    }
    if (!crossesIntact(signature.resultType))
        throw InvalidArgumentException(fmt::format("{}: the result of {} cannot cross between processes; pass it as a number object", protocol, description.selector));
    for (TypeCode type : signature.argumentTypes) {
        if (!crossesIntact(type))
            throw InvalidArgumentException(fmt::format("{}: an argument of {} cannot cross between processes; pass it as a number object", protocol, description.selector));
    }
    // The caller of a one-way operation reads no answer, so a result would have no way back.
    if (signature.oneway && signature.resultType != TypeCode::Void)
        throw InvalidArgumentException(fmt::format("{}: the one-way operation {} cannot have a result", protocol, description.selector));
}

} // namespace

const SRProtocol& SRProtocol::define(std::string name, const std::vector<MethodDescription>& methods)
{
    std::unique_ptr<SRProtocol> protocol(new SRProtocol(name));
    for (const auto& description : methods) {
        checkDescription(name, description);
        // A selector listed twice in one definition keeps the last signature.
        protocol->methods_.insert_or_assign(Selector(description.selector), description.signature);
    }
    auto& shared = protocolRegistry();
    std::lock_guard guard(shared.mutex);
    // When the name is taken, the earlier protocol stays untouched and the new one is destroyed as
    // the exception leaves.
    auto [entry, inserted] = shared.protocols.try_emplace(name, std::move(protocol));
    if (!inserted)
        throw InvalidArgumentException(fmt::format("the protocol {} is defined already", name));
    return *entry->second;
}

const SRProtocol* SRProtocol::named(std::string_view name)
{
    auto& shared = protocolRegistry();
    std::lock_guard guard(shared.mutex);
    auto entry = shared.protocols.find(name);
    return entry == shared.protocols.end() ? nullptr : entry->second.get();
}

const SRMethodSignature* SRProtocol::signatureForSelector(const Selector& selector) const
{
    auto entry = methods_.find(selector);
    // The pointer leads into the protocol's own table, so it is valid as long as the protocol is.
    return entry == methods_.end() ? nullptr : &entry->second;
}
