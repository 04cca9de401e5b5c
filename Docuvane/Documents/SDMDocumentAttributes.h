#pragma once

#include "Platform/Core/Values/String.h"

// The attribute names of document text, the attributed text of a section tree: every character
// knows its section, titles their level, attachment characters (U+FFFC) their carrier.
const String& SDMSectionAttributeName();
const String& SDMSectionTitleAttributeName();
// A mutable dictionary of property names ("emphasize", "puretex") to the number 1.
const String& SDMPropertyAttributeName();
const String& SDMLinkAttributeName();
const String& SDMFormulaAttributeName();
const String& SDMImageAttributeName();
const String& SDMTableAttributeName();
const String& SDMPlugInAttributeName();
const String& SDMFunctionGraph2DAttributeName();
const String& SDMDifferentialSimulationAttributeName();
const String& SDMEnterpriseObjectAttributeName();
const String& SDMEquationArrayAttributeName();
const String& SDMMarkAttributeName();
const String& SDMFontAttributeForegroundColor();
// The platform's attribute of an attachment character; it holds the carrier too.
const String& SDMPlatformAttachmentAttributeName();

// The character that stands for an attachment.
inline constexpr char16_t SDMAttachmentCharacter = u'\uFFFC';
