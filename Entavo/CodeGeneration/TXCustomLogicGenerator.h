#pragma once

#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Values/String.h"

#include <functional>

class Array;
class Dictionary;
class OVObject;
class OVQualifier;
class TXClass;

// Writes the source of a meta class's custom logic: a class deriving from OVCustomClassProtocol,
// named after the class's entity, from the template resources "class_h" and "class_m". The code
// sections come from the class's code keys (its own code first, then its ancestors'), the derived
// values from its derived properties' code, each registered as a derived key.
//
// The templates are filled from the generator: it answers the generation keys ("DATE",
// "USERNAME", "entityNameForApplication", the "...Contents" sections, the header collections,
// "derivedKeyRegistrations", "hasCustomLogicValueCode") and hands every other key to the class
// row.
class TXCustomLogicGenerator : public Object {
    OBJECT_CLASS(TXCustomLogicGenerator)
public:
    // The key path in names of a stored marker's ID representation.
    using IDRepresentationNames = std::function<Ref<String>(const String& idRepresentation)>;

    TXCustomLogicGenerator() = default;
    explicit TXCustomLogicGenerator(TXClass& txclass);

    // How markers in stored code are read; without it through the class's editing context
    // (TXClass::stringForIDRepresentation), and a marker nothing names shows its ID representation.
    void setIDRepresentationNames(IDRepresentationNames names) { idRepresentationNames_ = std::move(names); }

    // The code section of a code key: the lines of this class (and, when asked, of its ancestors,
    // nearest first), module segments resolved, macros replaced, "self" rewritten, each indented;
    // a single line break when there is no line.
    Ref<String> lineCodeForKey(const String& key, int leadingSpaces = 6, bool visitParents = true) const;
    // The body answering the rule list of a rules code key: the rules built once and kept.
    Ref<String> rulesCodeForKey(const String& key) const;
    // One function per derived property (kinds 8 and 9) with code, a subclass's property hiding
    // the ancestors' of its name; and their registrations as derived keys.
    Ref<String> derivedValueContents() const;
    Ref<String> derivedKeyRegistrations() const;

    // The implementation and interface source; nil when the template is missing. Each key of the
    // replacements is then replaced by its value (in the implementation not where it is a
    // translation key).
    Ref<String> mfileForApplication(OVObject* application, const Dictionary* replacements);
    Ref<String> hfileForApplication(OVObject* application, const Dictionary* replacements);

    // The classes with code (of the modules, when given).
    static Ref<OVQualifier> codeQualifierForModule(OVObject* module);
    static Ref<OVQualifier> codeQualifierForModules(const Array* modules);

    // The generation keys.
    Ref<Object> date() const;
    Ref<String> userName() const;
    Ref<String> entityNameForApplication() const;
    Ref<String> customLogicValueContents() const;
    // YES when the class or an ancestor has code for custom-logic values (a template condition).
    bool hasCustomLogicValueCode() const;
    Ref<String> implementationHeaderCollection() const;
    Ref<String> interfaceHeaderCollection() const;

protected:
    Ref<Object> valueForUndefinedKey(const String& key) override;

private:
    // The lines of the key in this class and (when asked) its ancestors.
    Ref<Array> codeLines(const String& key, bool visitParents, bool resolveSegments) const;
    Ref<String> plainCode(const String& stored) const;
    Ref<String> sourceFile(const char* templateName, OVObject* application, const Dictionary* replacements,
        bool translationSafe);
    Ref<Array> derivedPropertiesWithCode() const;

    Ref<TXClass> txclass_;
    Ref<OVObject> application_;
    IDRepresentationNames idRepresentationNames_;
};
