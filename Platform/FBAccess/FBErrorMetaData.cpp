/*
 * Builds error records from a single message and joins collected messages into one text.
 */
#include "Platform/FBAccess/FBErrorMetaData.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(FBErrorMetaData, Object);

Ref<FBErrorMetaData> FBErrorMetaData::withMessage(const String& message, FBErrorCause cause)
{
    auto record = make<FBErrorMetaData>();
    record->addErrorMessage(message);
    record->setCause(cause);
    return record;
}

Ref<String> FBErrorMetaData::allErrorMessages() const
{
    std::u16string joined;
    for (const auto& message : messages_) {
        // Breaks go between texts, not after the last: "a" and "b" give "a", a new line, "b".
        if (!joined.empty())
            joined += u'\n';
        joined += message->characters();
    }
    return String::withCharacters(std::move(joined));
}
