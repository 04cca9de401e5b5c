#include "Entavo/MetaObjects/TXBase.h"

#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

DEFINE_CLASS(TXBase, OVObject);

void TXBase::awakeFromInsertionInEditingContext(OVEditingContext& context)
{
    OVObject::awakeFromInsertionInEditingContext(context);
    takeValueForKey(newIdentification().get(), &"identification"_key);
}

Ref<String> TXBase::newIdentification()
{
    return ProcessInfo::processInfo().globallyUniqueString()->stringByReplacingOccurrencesOfString(*"_"_s, *"Y"_s);
}
