#include "Baserik/Collections/SRNull.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

namespace {

// The null value answers nil for every key and never raises for one it does not know.
Ref<Object> nullValueForKey(Null&, const String&) { return nullptr; }

} // namespace

DEFINE_CATEGORY(Null, SRNullKeyValue, c.method("valueForKey:", &nullValueForKey););

Null* SRNull::null() { return Null::null(); }

Ref<String> SRNull::stringRep()
{
    static const Ref<String> text = "<SRNull>"_s;
    return text;
}
