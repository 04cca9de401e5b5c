/*
 * Looks texts up in a replaceable dictionary and falls back to the text itself, so a missing
 * translation never yields nil.
 */
#include "Desivo/Access/UITranslator.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(UITranslator, Object, );

UITranslator::UITranslator() = default;

UITranslator::~UITranslator() = default;

UITranslator& UITranslator::sharedTranslator()
{
    static const Ref<UITranslator> shared = make<UITranslator>();
    return *shared;
}

// Replaces the whole dictionary; nil turns translation off.
void UITranslator::setDictionary(Dictionary* translations) { dic_ = translations; }

Ref<String> UITranslator::translationForString(const String* text) const
{
    if (!text)
        return nullptr;
    Ref<String> unchanged(const_cast<String*>(text));
    if (!dic_)
        return unchanged;
    // "Name:" is looked up only as "Name". If that has no translation, the original text comes
    // back with its colon, and a key stored as "Name:" is not tried.
    if (text->hasSuffix(*":"_s)) {
        auto* translation = as<String>(dic_->objectForKey(*text->substringToIndex(text->length() - 1)));
        return translation ? String::format("%@:", translation) : unchanged;
    }
    auto* translation = as<String>(dic_->objectForKey(*text));
    return translation ? Ref<String>(translation) : unchanged;
}
