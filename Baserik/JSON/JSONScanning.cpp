/*
 * Counts braces and brackets together in one pass and stops at the first opener beyond the limit.
 */
#include "Baserik/JSON/JSONScanning.h"

#include "Baserik/Logging/SRLog.h"

bool exceedsJSONNestingDepth(std::u16string_view text)
{
    int depth = 0;
    for (char16_t character : text) {
        if (character == u'{' || character == u'[') {
            if (++depth > MaximumJSONNestingDepth) {
                SRLog("JSON text nests deeper than %d levels; not read", MaximumJSONNestingDepth);
                return true;
            }
        } else if ((character == u'}' || character == u']') && depth > 0) {
            // Closers without an opener are ignored, since a negative depth would hide later
            // nesting.
            --depth;
        }
    }
    return false;
}
