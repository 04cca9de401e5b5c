/*
 * Tells whether a sort ordering refers to meta-object data; without a key, NO.
 */
#include "Entavo/Qualifiers/SRSortOrderingEntavoExtension.h"

#include "Entavo/Qualifiers/OVQualifierSupport.h"

bool doesReferenceTXObject(const SRSortOrdering& self)
{
    return self.key() && qualifier_detail::isTXObjectKey(*self.key());
}
