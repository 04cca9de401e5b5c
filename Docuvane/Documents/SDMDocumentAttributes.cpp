/*
 * Supplies the keys under which document text stores and looks up its attributes, one accessor
 * function per key. Each string is created on the first call and shared by all later ones.
 */
#include "Docuvane/Documents/SDMDocumentAttributes.h"

// The local static holds a Ref, so the returned reference stays valid between calls. Creation on
// first use also lets static initialisers elsewhere call these functions without depending on
// initialisation order.
#define DOCUMENT_ATTRIBUTE(function, text)                                                                                                 \
    const String& function()                                                                                                              \
    {                                                                                                                                     \
        static const Ref<String> name = String::withUTF8(text);                                                                           \
        return *name;                                                                                                                     \
    }

// Each text equals its function's name except the last: "NSAttachment" is the key Apple's text
// system itself uses for attachments, so it must stay exactly as written.
DOCUMENT_ATTRIBUTE(SDMSectionAttributeName, "SDMSectionAttributeName")
DOCUMENT_ATTRIBUTE(SDMSectionTitleAttributeName, "SDMSectionTitleAttributeName")
DOCUMENT_ATTRIBUTE(SDMPropertyAttributeName, "SDMPropertyAttributeName")
DOCUMENT_ATTRIBUTE(SDMLinkAttributeName, "SDMLinkAttributeName")
DOCUMENT_ATTRIBUTE(SDMFormulaAttributeName, "SDMFormulaAttributeName")
DOCUMENT_ATTRIBUTE(SDMImageAttributeName, "SDMImageAttributeName")
DOCUMENT_ATTRIBUTE(SDMTableAttributeName, "SDMTableAttributeName")
DOCUMENT_ATTRIBUTE(SDMPlugInAttributeName, "SDMPlugInAttributeName")
DOCUMENT_ATTRIBUTE(SDMFunctionGraph2DAttributeName, "SDMFunctionGraph2DAttributeName")
DOCUMENT_ATTRIBUTE(SDMDifferentialSimulationAttributeName, "SDMDifferentialSimulationAttributeName")
DOCUMENT_ATTRIBUTE(SDMEnterpriseObjectAttributeName, "SDMEnterpriseObjectAttributeName")
DOCUMENT_ATTRIBUTE(SDMEquationArrayAttributeName, "SDMEquationArrayAttributeName")
DOCUMENT_ATTRIBUTE(SDMMarkAttributeName, "SDMMarkAttributeName")
DOCUMENT_ATTRIBUTE(SDMFontAttributeForegroundColor, "SDMFontAttributeForegroundColor")
DOCUMENT_ATTRIBUTE(SDMPlatformAttachmentAttributeName, "NSAttachment")
