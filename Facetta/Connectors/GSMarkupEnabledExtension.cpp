/*
 * Compares the word with a fixed list and asks the context anew at each call, so the answer is
 * only as fresh as the last call.
 */
#include "Facetta/Connectors/GSMarkupEnabledExtension.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Values/String.h"

bool enabledForKey(const OVEditingContext& editingContext, const String& key)
{
    if (key.isEqualToASCII("hasChanges"))
        return editingContext.hasChanges();
    if (key.isEqualToASCII("hasNoChanges"))
        return !editingContext.hasChanges();
    if (key.isEqualToASCII("calendarDate") || key.isEqualToASCII("true"))
        return true;
    if (key.isEqualToASCII("isUpdateEnabled"))
        return editingContext.isUpdateEnabled();
    if (key.isEqualToASCII("isInsertEnabled"))
        return editingContext.isInsertEnabled();
    if (key.isEqualToASCII("isDeleteEnabled"))
        return editingContext.isDeleteEnabled();
    // "false" needs no case of its own and ends here, as does a misspelt word, without a log line.
    return false;
}
