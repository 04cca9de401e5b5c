/*
 * Answers the variant question without asking anyone: the last candidate, or nil without a list.
 */
#include "Appterra/Printing/PrintManagerInteraction.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

Ref<String> PrintManagerInteraction::chooseDocumentClass(Array* candidates)
{
    return candidates ? Ref<String>(as<String>(candidates->lastObject())) : nullptr;
}
