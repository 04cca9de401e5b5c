/*
 * Probes 1, 2, 3 and onwards until a lookup finds nothing: keys 1, 2 and 4 give 3.
 */
#include "Quarivo/CarrierForms/NSDictionaryLocalExtension.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

Ref<Number> freeNumberKeyFromOne(const Dictionary& dictionary)
{
    for (long long candidate = 1;; ++candidate) {
        Ref<Number> key = Number::numberWithLongLong(candidate);
        if (!dictionary.objectForKey(*key))
            return key;
    }
}
