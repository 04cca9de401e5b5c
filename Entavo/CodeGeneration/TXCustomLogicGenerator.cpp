/*
 * Builds the C++ source and header text of one meta class by filling a template that asks this
 * object for values by key. Some keys have accessor methods; the others reach
 * valueForUndefinedKey, which maps them to code sections, rule arrays or the class's own values.
 * Stored code runs through codeLines or, for derived values, straight through plainCode, and is
 * then indented with self rewritten to object. sourceFile sets application_ before the template is
 * filled, since the entity name depends on it. The module qualifiers at the end select classes
 * that hold code.
 */
#include "Entavo/CodeGeneration/TXCustomLogicGenerator.h"

#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Entavo/CodeGeneration/TXCodeText.h"
#include "Entavo/Framework/EntavoResources.h"
#include "Entavo/MetaObjects/TXApplication.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Processes/UserAccounts.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"


#include <cstdlib>
#include <set>
#include <string>

namespace {

// The generation key whose value is the code section of a code key, and its indentation.
struct CodeSectionKey {
    const char* key;
    const char* codeKey;
    int leadingSpaces;
};

constexpr CodeSectionKey codeSectionKeys[] = {
    {"validateForSaveContents", "validateForSaveCode", 6},
    {"validateForDeleteContents", "validateForDeleteCode", 6},
    {"objectWillBeDeletedContents", "objectWillBeDeletedCode", 6},
    {"shouldChangePropertyContents", "shouldChangePropertyCode", 6},
    {"shouldChangePropertyToValueContents", "shouldChangePropertyToValueCode", 6},
    {"didChangePropertyContents", "didChangePropertyCode", 6},
    {"awakeFromFetchContents", "awakeFromFetch", 6},
    {"awakeFromInsertionContents", "awakeFromInsertion", 6},
};

constexpr std::pair<const char*, const char*> rulesSectionKeys[] = {
    {"changePropertyRulesContents", "changePropertyRulesCode"},
    {"saveObjectRulesContents", "saveObjectRulesCode"},
    {"deleteObjectRulesContents", "deleteObjectRulesCode"},
};

Ref<String> withoutFinalLineBreaks(const String& text)
{
    // Strips any mix of line feeds and carriage returns: "a\r\n" gives "a", and a text of nothing
    // else gives an empty text. Without such an ending the same object is returned, not a copy.
    size_t length = text.length();
    while (length > 0 && (text.characterAtIndex(length - 1) == u'\n' || text.characterAtIndex(length - 1) == u'\r'))
        --length;
    return length == text.length() ? Ref<String>(const_cast<String*>(&text)) : text.substringToIndex(length);
}

Ref<String> moduleNameOf(const TXClass& txclass)
{
    auto* module = txclass.module();
    auto name = module ? module->text("name"_key) : nullptr;
    return name ? name : String::string();
}

Ref<String> loginName()
{
    UserAccount account;
    if (lookUpUserAccount({}, account))
        return String::withUTF8(account.loginName);
    const char* user = std::getenv("USER");
    return String::withUTF8(user ? user : "");
}

} // namespace

DEFINE_CLASS(TXCustomLogicGenerator, Object,
    c.keyAccessor("DATE", &TXCustomLogicGenerator::date);
    c.keyAccessor("USERNAME", &TXCustomLogicGenerator::userName);
    c.keyAccessor("entityNameForApplication", &TXCustomLogicGenerator::entityNameForApplication);
    c.keyAccessor("derivedValueContents", &TXCustomLogicGenerator::derivedValueContents);
    c.keyAccessor("derivedKeyRegistrations", &TXCustomLogicGenerator::derivedKeyRegistrations);
    c.keyAccessor("customLogicValueContents", &TXCustomLogicGenerator::customLogicValueContents);
    c.keyAccessor("hasCustomLogicValueCode", &TXCustomLogicGenerator::hasCustomLogicValueCode);
    c.keyAccessor("implementationHeaderCollection", &TXCustomLogicGenerator::implementationHeaderCollection);
    c.keyAccessor("interfaceHeaderCollection", &TXCustomLogicGenerator::interfaceHeaderCollection););

TXCustomLogicGenerator::TXCustomLogicGenerator(TXClass& txclass) : txclass_(&txclass) {}

// Code sections.

Ref<String> TXCustomLogicGenerator::plainCode(const String& stored) const
{
    return codeTextWithCodeXMLRepresentation(stored, [&](const String& representation) {
        Ref<String> names;
        // A resolver set in idRepresentationNames_ takes precedence over the editing context, even
        // when it answers nil. A reference left without names appears as its ID representation.
        if (idRepresentationNames_)
            names = idRepresentationNames_(representation);
        else if (auto* context = txclass_ ? txclass_->editingContext() : nullptr)
            names = TXClass::stringForIDRepresentation(representation, *context);
        return names ? names : Ref<String>(const_cast<String*>(&representation));
    });
}

Ref<Array> TXCustomLogicGenerator::codeLines(const String& key, bool visitParents, bool resolveSegments) const
{
    static const Ref<String> lineBreak = "\n"_s;
    auto lines = MutableArray::array();
    auto projectName = TXApplication::projectName();
    // Lines are collected from the class itself upwards, so its own code stands before that of its
    // ancestors. The walk ends after the first class when parents are not wanted.
    for (const TXClass* txclass = txclass_.get(); txclass; txclass = visitParents ? txclass->parentClass() : nullptr) {
        auto stored = txclass->text(key);
        if (!stored)
            continue;
        auto code = plainCode(resolveSegments ? *stringAfterExcludingSegmentsForHigherModules(*stored) : *stored);
        auto moduleName = moduleNameOf(*txclass);
        // The split array is named in the loop head to keep it alive through the loop. The module
        // name used for the macros is that of the class holding the code, which can be an
        // ancestor.
        for (const Ref<Array> split = withoutFinalLineBreaks(*code)->componentsSeparatedByString(*lineBreak); const auto& element : *split) {
            auto line = MutableString::withString(*static_cast<String*>(element.get()));
            // Macros are replaced in one line at a time, so an opening whose ")" is not on the
            // same line stays as written.
            replaceMessageMacrosForModule(*line, *moduleName, projectName ? *projectName : *String::string());
            if (line->length() > 0)
                lines->addObject(line.get());
        }
    }
    return lines;
}

Ref<String> TXCustomLogicGenerator::lineCodeForKey(const String& key, int leadingSpaces, bool visitParents) const
{
    auto lines = codeLines(key, visitParents, true);
    // Without code the section is a single line break. Otherwise the last break is removed: with 3
    // leading spaces the lines "[self a]" and "b" give "   [object a]", a break and "   b".
    if (lines->count() == 0)
        return "\n"_s;
    const auto indentation = String::withUTF8(std::string(static_cast<size_t>(leadingSpaces), ' '));
    auto section = MutableString::string();
    for (const auto& line : *lines)
        section->appendString(*String::format("%@%@\n", indentation.get(), stringAfterReplacingSelfWithObject(*static_cast<String*>(line.get())).get()));
    return withoutFinalLineBreaks(*section);
}

Ref<String> TXCustomLogicGenerator::rulesCodeForKey(const String& key) const
{
    // Parents are included and module segments are left unresolved, so their marker lines pass
    // into the array text as C comments. No comma is added between lines; the stored rules have to
    // bring their own. The generated array is a static local, built at the first call of the
    // generated function.
    auto lines = codeLines(key, true, false);
    if (lines->count() == 0)
        return "   return nullptr;\n"_s;
    auto section = MutableString::withString(*"   static const Ref<Array> rules = Array::withObjects({\n"_s);
    for (const auto& line : *lines)
        section->appendString(*String::format("      %@\n", stringAfterReplacingSelfWithObject(*static_cast<String*>(line.get())).get()));
    section->appendString(*"   });\n   return rules;"_s);
    return section;
}

Ref<String> TXCustomLogicGenerator::customLogicValueContents() const { return lineCodeForKey("customLogicValueCode"_key, 3); }

bool TXCustomLogicGenerator::hasCustomLogicValueCode() const
{
    // Segments are resolved first, so code held only in segments of modules without code
    // generation counts as none.
    return codeLines("customLogicValueCode"_key, true, true)->count() > 0;
}

Ref<String> TXCustomLogicGenerator::implementationHeaderCollection() const { return lineCodeForKey("implementationHeader"_key, 0); }

Ref<String> TXCustomLogicGenerator::interfaceHeaderCollection() const
{
    auto collection = MutableString::string();
    if (auto* parent = txclass_->parentClass())
        collection->appendString(*String::format("#include \"%@_%@.h\"\n", moduleNameOf(*parent).get(), parent->name().get()));
    // Parents are not visited here: the include of the parent's header above takes the place of
    // the ancestors' lines.
    collection->appendString(*lineCodeForKey("interfaceHeader"_key, 0, false));
    return collection;
}

// Derived values.

Ref<Array> TXCustomLogicGenerator::derivedPropertiesWithCode() const
{
    std::set<std::u16string> seen;
    auto withCode = MutableArray::array();
    for (const TXClass* txclass = txclass_.get(); txclass; txclass = txclass->parentClass()) {
        for (const Ref<Array> properties = txclass->rows("properties"_key); const auto& element : *properties) {
            auto* property = as<TXProperty>(element.get());
            auto name = property ? property->name() : nullptr;
            if (!name || (property->kind() != TXCategory::DerivedProperty && property->kind() != TXCategory::DerivedArray))
                continue;
            // The nearest class wins. The name is noted before the code is examined, so a derived
            // property without code still hides one of the same name in an ancestor.
            if (!seen.insert(name->characters()).second)
                continue;
            // Code of line breaks only would make a function without an answer.
            auto code = property->text("code"_key);
            if (code && withoutFinalLineBreaks(*plainCode(*code))->length() > 0)
                withCode->addObject(property);
        }
    }
    return withCode;
}

Ref<String> TXCustomLogicGenerator::derivedValueContents() const
{
    static const Ref<String> lineBreak = "\n"_s;
    auto entityName = entityNameForApplication();
    auto contents = MutableString::string();
    for (const Ref<Array> properties = derivedPropertiesWithCode(); const auto& element : *properties) {
        auto* property = static_cast<TXProperty*>(element.get());
        // A property total of entity Order opens with "Ref<Object> Order_total(Order&, OVObject&
        // object)"; the parameter is called object because the body has self rewritten to that
        // name. Unlike codeLines, the body keeps its blank lines.
        contents->appendString(*String::format("Ref<Object> %@_%@(%@&, OVObject& object)\n{\n", entityName.get(),
            property->name().get(), entityName.get()));
        auto code = withoutFinalLineBreaks(*plainCode(*property->text("code"_key)));
        for (const Ref<Array> lines = code->componentsSeparatedByString(*lineBreak); const auto& line : *lines)
            contents->appendString(*String::format("    %@\n", stringAfterReplacingSelfWithObject(*static_cast<String*>(line.get())).get()));
        contents->appendString(*"}\n\n"_s);
    }
    return contents;
}

Ref<String> TXCustomLogicGenerator::derivedKeyRegistrations() const
{
    auto entityName = entityNameForApplication();
    auto registrations = MutableString::string();
    for (const Ref<Array> properties = derivedPropertiesWithCode(); const auto& element : *properties) {
        auto name = static_cast<TXProperty*>(element.get())->name();
        // The properties come from the same list as in derivedValueContents, so the address
        // registered for a property total of entity Order, &Order_total, names a function written
        // there. The line break stands in front, so an empty list adds nothing.
        registrations->appendString(*String::format("\n    c.derivedKey(\"%@\", &%@_%@);", name.get(), entityName.get(), name.get()));
    }
    return registrations;
}

// The other generation keys.

Ref<Object> TXCustomLogicGenerator::date() const { return Date::date(); }

Ref<String> TXCustomLogicGenerator::userName() const { return loginName(); }

Ref<String> TXCustomLogicGenerator::entityNameForApplication() const
{
    return txclass_->entityNameForApplication(application_.get());
}

Ref<Object> TXCustomLogicGenerator::valueForUndefinedKey(const String& key)
{
    // Section keys are tried first, then rule keys, and what matches neither is asked of the meta
    // class: "validateForSaveContents" gives the code of "validateForSaveCode" indented by 6.
    for (const auto& section : codeSectionKeys) {
        if (key.isEqualToString(String::withUTF8(section.key).get()))
            return lineCodeForKey(Key::named(section.codeKey), section.leadingSpaces);
    }
    for (const auto& [generationKey, codeKey] : rulesSectionKeys) {
        if (key.isEqualToString(String::withUTF8(generationKey).get()))
            return rulesCodeForKey(Key::named(codeKey));
    }
    return txclass_ ? txclass_->valueForKey(key) : nullptr;
}

// Source files.

Ref<String> TXCustomLogicGenerator::sourceFile(const char* templateName, OVObject* application,
    const Dictionary* replacements, bool translationSafe)
{
    // The template asks for keys without arguments, so the application is passed through this
    // member. The guard clears it on every way out, exceptions included; one generator therefore
    // serves one call at a time.
    application_ = application;
    const ScopeGuard forgetApplication([this] { application_ = nullptr; });
    auto filled = filledTemplateResource(*String::withUTF8(templateName), entavoProjectKey(), this, PlainTextDocumentFormat);
    if (!filled)
        return nullptr;
    auto text = MutableString::withString(*filled);
    if (replacements) {
        // Replacements work on the filled text, code from the classes included, and each one sees
        // the results of those before it. Entries that are not pairs of strings are passed over.
        for (const auto& [key, value] : *replacements) {
            auto* target = as<String>(key.get());
            auto* replacement = as<String>(value.get());
            if (!target || !replacement)
                continue;
            if (translationSafe)
                replaceAllNonTranslationOccurancesOfString(*text, *target, *replacement);
            else if (target->length() > 0)
                text->replaceOccurrencesOfString(*target, *replacement, 0, Range {0, text->length()});
        }
    }
    return text;
}

Ref<String> TXCustomLogicGenerator::mfileForApplication(OVObject* application, const Dictionary* replacements)
{
    // The implementation is filled with translation keys protected from the replacements; the
    // header below has them applied everywhere.
    return sourceFile("class_m", application, replacements, true);
}

Ref<String> TXCustomLogicGenerator::hfileForApplication(OVObject* application, const Dictionary* replacements)
{
    return sourceFile("class_h", application, replacements, false);
}

// Classes with code.

Ref<OVQualifier> TXCustomLogicGenerator::codeQualifierForModule(OVObject* module)
{
    // A null module is handed on as null, which means no restriction. The temporary array lives
    // until the end of the full expression, so its raw pointer holds for the call.
    return codeQualifierForModules(module ? Array::withObjects({Ref<Object>(module)}).get() : nullptr);
}

Ref<OVQualifier> TXCustomLogicGenerator::codeQualifierForModules(const Array* modules)
{
    Array::Elements hasCode;
    for (const char* codeKey : {"awakeFromFetch", "awakeFromInsertion", "shouldChangePropertyCode",
             "shouldChangePropertyToValueCode", "didChangePropertyCode", "changePropertyRulesCode", "validateForSaveCode",
             "validateForDeleteCode", "objectWillBeDeletedCode", "saveObjectRulesCode", "deleteObjectRulesCode",
             "classImplementation", "classInterface", "customLogicValueCode"})
        hasCode.emplace_back(OVKeyIsNotNullQualifier::qualifierWithKey(*String::withUTF8(codeKey)));
    auto anyCode = OVOrQualifier::qualifierWithQualifierArray(*Array::withElements(std::move(hasCode)));
    // Null asks for code in any module, while an empty array still adds the module condition, with
    // no ids in it.
    if (!modules)
        return anyCode;
    auto ids = MutableArray::array();
    for (const auto& module : *modules) {
        if (auto id = nilForNull(module->valueForKey("txmoduleId"_key)))
            ids->addObject(id.get());
    }
    return OVAndQualifier::qualifierWithQualifierArray(
        *Array::withObjects({anyCode, OVInQualifier::qualifierWithKey(*"backToTXModuleclassesId"_s, ids)}));
}
