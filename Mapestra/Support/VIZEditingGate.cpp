/*
 * Checks one stored flag before an operation and logs the name of each operation it refuses.
 */
#include "Mapestra/Support/VIZEditingGate.h"

#include "Baserik/Logging/SRLog.h"

bool VIZEditingGate::admits(const char* operation) const
{
    if (allowed_)
        return true;
    SRLog("%s refused: this server was not started with --allow-editing", operation);
    return false;
}
