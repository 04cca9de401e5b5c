/*
 * Turns the arguments and results of remote calls into elements that fit an invoke message, and
 * back. The client encodes arguments and decodes the answer, while the port decodes those
 * arguments and encodes the result, so the two halves must agree on the element forms. The
 * signature's type codes steer the choice: scalars go through withScalarType to the matching C
 * type, objects cross by value as archives or by reference as identifiers. On the port's side
 * identifiers are resolved and issued through the SRPort passed in.
 */
#include "Baserik/RemoteMessaging/SRInvocationEncoding.h"

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRBoundedDescription.h"
#include "Baserik/RemoteMessaging/SRMessage.h"
#include "Baserik/RemoteMessaging/SRPort.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/Collections/Array.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <type_traits>

namespace {

const Ref<String>& nilElement()
{
    static const Ref<String> text = "<nil>"_s;
    return text;
}

// Compares by content, since the text comes from another process. An identifier is digits with an
// optional minus sign, so it cannot be mistaken for nil.
bool isNilElement(const String& text) { return text.isEqualToString(nilElement().get()); }

// Identifiers cross as decimal text of their signed 64-bit value.
Ref<String> identifierText(uint64_t identifier)
{
    // An identifier with the top bit set turns negative: 0xFFFFFFFFFFFFFFFF is written as "-1",
    // which identifierFromText casts back to the same 64 bits.
    return String::withUTF8(std::to_string(static_cast<int64_t>(identifier)));
}

std::optional<uint64_t> identifierFromText(const String& text)
{
    std::string digits = text.utf8();
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be one number within the signed 64-bit range: "12x" stops at the x, ""
    // holds no digits and "9223372036854775808" overflows, so these three give nullopt.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return static_cast<uint64_t>(value);
}

// Calls function with a std::type_identity of the C type of a scalar type code that crosses
// between processes.
template <class Function>
decltype(auto) withScalarType(TypeCode type, Function&& function)
{
    // The cases share one deduced return type, so function must return the same type for each tag.
    // Codes without a case, such as Object and Void, end in the exception.
    switch (type) {
    case TypeCode::Bool:
        return function(std::type_identity<bool> {});
    case TypeCode::Char:
        return function(std::type_identity<char> {});
    case TypeCode::UnsignedChar:
        return function(std::type_identity<unsigned char> {});
    case TypeCode::Short:
        return function(std::type_identity<short> {});
    case TypeCode::UnsignedShort:
        return function(std::type_identity<unsigned short> {});
    case TypeCode::Int:
        return function(std::type_identity<int> {});
    case TypeCode::UnsignedInt:
        return function(std::type_identity<unsigned> {});
    case TypeCode::Float:
        return function(std::type_identity<float> {});
    default:
        throw InvalidArgumentException(fmt::format("a scalar of type code '{}' cannot cross between processes", static_cast<char>(type)));
    }
}

Ref<Data> archivedScalar(TypeCode type, Object* number)
{
    return withScalarType(type, [&](auto tag) {
        using Scalar = typename decltype(tag)::type;
        // The local has exactly the C type that the code names, so the serializer reads a value of
        // the size it expects.
        Scalar value = Boxing<Scalar>::unbox(number);
        return SRSerializer::serializedValueOfObjCType(type, &value);
    });
}

Ref<Object> unarchivedScalar(TypeCode type, const Data& archive)
{
    return withScalarType(type, [&](auto tag) {
        using Scalar = typename decltype(tag)::type;
        Scalar value {};
        SRDeserializer::deserializedValueOfObjCType(type, &value, archive);
        return Boxing<Scalar>::box(value);
    });
}

Ref<Object> encodedObjectArgument(Object* argument, const SRRemoteLink& link)
{
    if (!argument)
        return nilElement();
    // Tested before isArchivable, so that a proxy crosses as the identifier of the peer's own
    // object and not as a copy.
    if (auto* proxy = as<SRProxy>(argument)) {
        auto identifier = proxy->remoteObjectAsData() ? decodeProxy(*proxy->remoteObjectAsData()) : std::nullopt;
        // An identifier has meaning only in the table of the port that issued it: 7 may name
        // another object on a second connection. A proxy without a link, or whose data is not 8
        // bytes, is refused as well.
        if (!proxy->link() || !proxy->link()->isSameConnection(link) || !identifier)
            throw SRGeneralException("Only remote proxies of the same connection can be passed as parameters");
        return identifierText(*identifier);
    }
    if (isArchivable(argument))
        return archivedObject(argument);
    SRLog("object %@ class %s", argument, argument->className());
    throw SRGeneralException(String::format("Non codable local objects %@ as parameters are not supported!", argument));
}

Ref<Object> decodedArgument(TypeCode type, Object* element, SRPort& port)
{
    // A scalar has no nil form, so even the nil text is refused here.
    if (type != TypeCode::Object) {
        if (auto* archive = as<Data>(element))
            return unarchivedScalar(type, *archive);
        throw SRGeneralException(fmt::format("A scalar argument arrived as {}", element ? element->className() : "nil"));
    }
    if (auto* archive = as<Data>(element))
        return unarchivedObject(*archive);
    auto* text = as<String>(element);
    if (!text)
        throw SRGeneralException(fmt::format("An object argument arrived as {}", element ? element->className() : "nil"));
    if (isNilElement(*text))
        return nullptr;
    // "7" looks up entry 7 of the port's table. Text that is no number and a number that is not
    // registered end in the same exception.
    auto identifier = identifierFromText(*text);
    Ref<Object> object = identifier ? port.objectWithIdentifier(*identifier) : nullptr;
    if (!object)
        throw SRGeneralException(String::format("No object is registered under the identifier %@", boundedDescriptionOf(text)));
    return object;
}

} // namespace

Ref<Array> encodedArguments(const SRMethodSignature& signature, const std::vector<Ref<Object>>& arguments, const SRRemoteLink& link)
{
    auto encoded = MutableArray::array();
    for (size_t index = 0; index < arguments.size(); ++index) {
        // The checked at() raises when there are more arguments than types. A shorter list passes
        // here and is refused by the port, which compares the counts in decodedArguments.
        TypeCode type = signature.argumentTypes.at(index);
        Object* argument = arguments[index].get();
        encoded->addObject(type == TypeCode::Object ? encodedObjectArgument(argument, link).get() : archivedScalar(type, argument).get());
    }
    return encoded;
}

Ref<Object> decodedReturnValue(const SRMethodSignature& signature, Object* element, const SRRemoteLink& link)
{
    // The port answers a void call with the nil text, which is dropped here without being looked
    // at.
    if (signature.resultType == TypeCode::Void || !element)
        return nullptr;
    if (auto* archive = as<Data>(element)) {
        if (signature.resultType == TypeCode::Object)
            return unarchivedObject(*archive);
        return unarchivedScalar(signature.resultType, *archive);
    }
    auto* text = as<String>(element);
    if (!text || isNilElement(*text))
        return nullptr;
    auto identifier = identifierFromText(*text);
    // Only an object result may arrive as an identifier; text in place of a scalar is an error.
    if (signature.resultType != TypeCode::Object || !identifier)
        throw SRGeneralException(String::format("The answer names no object: %@", boundedDescriptionOf(text)));
    // The text "7" becomes the bytes 07 00 00 00 00 00 00 00, the form in which
    // encodedObjectArgument reads the identifier again when this proxy is later passed as an
    // argument.
    return SRProxy::initWithTargetAsData(encodeProxy(*identifier), link, SRProtocol::named(signature.resultProtocol));
}

std::vector<Ref<Object>> decodedArguments(const SRMethodSignature& signature, const Array& encoded, SRPort& port)
{
    // Must come before the loop, which indexes the argument types without a bounds check.
    if (encoded.count() != signature.argumentTypes.size())
        throw SRGeneralException(fmt::format("The invoke carries {} arguments, the operation takes {}", encoded.count(), signature.argumentTypes.size()));
    std::vector<Ref<Object>> arguments;
    arguments.reserve(encoded.count());
    for (size_t index = 0; index < encoded.count(); ++index)
        arguments.push_back(decodedArgument(signature.argumentTypes[index], encoded[index], port));
    return arguments;
}

Ref<Object> encodedReturnValue(const SRMethodSignature& signature, Object* result, SRPort& port)
{
    if (signature.resultType == TypeCode::Void)
        return nilElement();
    if (signature.resultType != TypeCode::Object)
        return archivedScalar(signature.resultType, result);
    if (!result)
        return nilElement();
    // By value where possible; only an object that cannot be archived takes an entry in the port's
    // table.
    if (isArchivable(result))
        return archivedObject(result);
    // Adds one to the object's hand-out count, which a release command from the client takes back.
    return identifierText(port.handOut(result, SRProtocol::named(signature.resultProtocol)));
}
