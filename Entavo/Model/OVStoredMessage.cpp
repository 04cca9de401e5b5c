/*
 * Keeps a selector name with arguments fixed by position and prepares them for a call. methodOf
 * finds the receiver's method and argumentsWith merges the stored arguments with those given at
 * call time; neither sends anything, so a caller combines both results and performs the call. The
 * archiving pair writes and reads the same objects in the same order, which makes that order part
 * of the stored format.
 */
#include "Entavo/Model/OVStoredMessage.h"

#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <fmt/format.h>

DEFINE_CLASS(OVStoredMessage, Object,
    c.keyAccessor("name", &OVStoredMessage::name);
    c.keyAccessor("selector", &OVStoredMessage::selector););

void OVStoredMessage::setName(const String* name) { name_ = copiedString(name); }

OVEntity* OVStoredMessage::entity() const noexcept { return entity_.get(); }

void OVStoredMessage::setEntity(OVEntity* entity) { entity_ = entity; }

void OVStoredMessage::setSelector(const String* selector)
{
    selector_ = copiedString(selector);
}

void OVStoredMessage::setArgument(Object* argument, int index) { arguments_[index] = argument; }

// Nil does not tell a position without an argument from one where nil was stored; argumentsWith
// does tell them apart, as it looks for the position itself.
Ref<Object> OVStoredMessage::argumentAtIndex(int index) const
{
    auto found = arguments_.find(index);
    return found == arguments_.end() ? nullptr : found->second;
}

std::vector<Ref<Object>> OVStoredMessage::argumentsWith(const Array* given) const
{
    size_t givenCount = given ? given->count() : 0;
    size_t count = arguments_.size() + givenCount;
    std::vector<Ref<Object>> arguments;
    arguments.reserve(count);
    size_t nextGiven = 0;
    // Stored arguments keep their positions and the given ones fill the gaps. With b stored at 1
    // and (a, c) given, count is 3 and the result is a, b, c.
    for (size_t position = 0; position < count; ++position) {
        auto stored = arguments_.find(static_cast<int>(position));
        if (stored != arguments_.end())
            arguments.push_back(stored->second);
        else if (nextGiven < givenCount)
            arguments.emplace_back(given->objectAtIndex(nextGiven++));
        else
            arguments.emplace_back(nullptr);
    }
    return arguments;
}

const Method* OVStoredMessage::methodOf(const Object& receiver) const
{
    if (!selector_)
        return nullptr;
    // A name that no class has registered ends here with nullptr, before the receiver's class is
    // asked.
    auto selector = Selector::existing(selector_->utf8());
    return selector ? receiver.objectClass().method(*selector) : nullptr;
}

void OVStoredMessage::encodeWithArchiver(SRArchiver& archiver) const
{
    archiver.encodeObject(name_);
    archiver.encodeObject(selector_);
    // Holds the entity's place, so that the arguments stay the fourth object.
    archiver.encodeObject(nullptr);
    auto arguments = MutableDictionary::dictionary();
    // The positions become number objects, because dictionary keys are objects; reading turns them
    // back with intValue.
    for (const auto& [position, argument] : arguments_)
        arguments->setObjectForKey(argument.get(), *Number::numberWithInt(position));
    archiver.encodeObject(arguments);
}

void OVStoredMessage::initWithArchiver(SRUnarchiver& unarchiver)
{
    setName(unarchiver.decodeString().get());
    setSelector(unarchiver.decodeString().get());
    // The entity's place is read and dropped; without this call the next one would take it for the
    // arguments.
    unarchiver.decodeObject();
    // Cleared before the early return below, so an archive without arguments leaves none from
    // earlier use.
    arguments_.clear();
    auto arguments = as<Dictionary>(unarchiver.decodeObject());
    if (!arguments)
        return;
    for (const auto& [key, argument] : *arguments) {
        auto* position = as<Number>(key.get());
        // The name was decoded first and can therefore appear in the text. The exception leaves
        // the name, the selector and the arguments read so far in place.
        if (!position)
            throw SRArchiveException(fmt::format("stored message {}: argument position {} is no number",
                name_ ? name_->utf8() : "", descriptionOf(key.get())->utf8()));
        arguments_[position->intValue()] = argument;
    }
}
