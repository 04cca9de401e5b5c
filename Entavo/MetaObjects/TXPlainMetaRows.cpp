/*
 * Registers six kinds of meta row on top of TXBase. Localized strings alone add behaviour: a save
 * rule array, built on the first call and returned again afterwards.
 */
#include "Entavo/MetaObjects/TXPlainMetaRows.h"

#include "Entavo/Objects/OVSaveObjectRule.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(TXController, TXBase);
DEFINE_CLASS(TXDepartment, TXBase);
DEFINE_CLASS(TXFileShot, TXBase);
DEFINE_CLASS(TXJoin, TXBase);
DEFINE_CLASS(TXLanguage, TXBase);
DEFINE_CLASS(TXLocalizedString, TXBase);

Ref<Array> TXLocalizedString::saveObjectRules() const
{
    static const Ref<Array> rules = Array::withObjects(
        {OVSaveObjectRule::ruleWithIsNotSet(Array::withObjects({"languageId"_s}).get(), nullptr, false)});
    return rules;
}
