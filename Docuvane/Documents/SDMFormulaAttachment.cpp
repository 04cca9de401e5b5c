/*
 * Defines the runtime class; its default behaviour stands in the header.
 */
#include "Docuvane/Documents/SDMFormulaAttachment.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SDMFormulaAttachment, SDMTextAttachment);
