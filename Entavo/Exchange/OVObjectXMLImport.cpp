// Reading objects from XML into an editing context: one element at a time with the tag scanner,
// objects found or created by import kind, properties set through the change sequence, and what a
// kind 2 text no longer holds cleared. Each text is imported all or nothing.

#include "Entavo/Exchange/OVObjectXMLExchange.h"

#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/ElementWalk.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Baserik/Strings/SRStringValues.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Exchange/OVImportRun.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <fmt/format.h>

#include <cstdlib>
#include <string>

namespace {

// Shared by all imports and read in dropLeftOverMembers. It stays in force until the setter is
// called again; nil means that left-out members simply leave their relationship.
Ref<Dictionary> toManyRenameInstructions;

// Copies the characters, so the string may outlive the text the view points into.
Ref<String> stringOf(std::u16string_view characters) { return String::withCharacters(std::u16string(characters)); }

// Texts keep tabs, line feeds and carriage returns; other control characters go.
Ref<String> withoutControlCharacters(const String& text)
{
    std::u16string kept;
    kept.reserve(text.length());
    // Works on UTF-16 units. Surrogates lie above 0x20 and pass unchanged, so characters outside
    // the basic plane survive.
    for (char16_t character : text.characters())
        if (character >= 0x20 ? character != 0x7F : (character == u'\t' || character == u'\n' || character == u'\r'))
            kept.push_back(character);
    return String::withCharacters(std::move(kept));
}

Ref<Object> numberFromXMLText(const String& text, bool decimal)
{
    if (decimal)
        return decimalNumberFromString(text);
    const std::string digits = text.utf8();
    char* end = nullptr;
    const long long integral = std::strtoll(digits.c_str(), &end, 10);
    // The integer counts only when the whole text was used up: "42" gives the integer 42, while
    // "42.5" stops at the point and is read again as a double. The check for empty text is needed
    // because there the end is reached without a digit.
    if (end && *end == '\0' && !digits.empty())
        return Number::numberWithLongLong(integral);
    return Number::numberWithDouble(std::strtod(digits.c_str(), nullptr));
}

// An attribute value from its XML form, by the attribute's value class.
Ref<Object> attributeValueFromXML(const OVAttribute& attribute, const String& contents)
{
    // An attribute without value class gets an empty name here and is treated as text at the end
    // of the method, except that its empty contents give nil.
    const std::string className = attribute.valueClassName() ? attribute.valueClassName()->utf8() : std::string();
    // An empty element means nil for numbers, data and dates, but the empty string for a string
    // attribute, which keeps null and empty apart.
    if (contents.length() == 0 && className != "NSString")
        return nullptr;
    if (className == "NSNumber" || className == "NSDecimalNumber")
        return numberFromXMLText(contents, className == "NSDecimalNumber");
    if (className == "NSData")
        return dataWithHexRepresentation(contents);
    // The zone is part of the format, as in "2024-03-01 14:05:00 +0100", so the moment is kept
    // between systems in different zones.
    if (className == "NSCalendarDate")
        return Date::dateWithStringCalendarFormat(contents, *"%Y-%m-%d %H:%M:%S %z"_s);
    // Unquoting comes first, so that control characters which only appear through it are removed
    // as well.
    return withoutControlCharacters(*unquotedXMLString(contents));
}

// Empty text counts as blank, so a to-many element that ends right after its last member is not
// logged as unreadable.
bool isOnlyBlanks(std::u16string_view text)
{
    for (char16_t character : text)
        if (character != u' ' && character != u'\n' && character != u'\r' && character != u'\t')
            return false;
    return true;
}

// element() finds the object, then hands each child to takeProperty, which calls element() again
// for related objects. The registry links all levels, so one instance must serve the whole text
// for references to be resolved. The context, dictionaries and registry are only referred to and
// must outlive it.
class XMLImport {
public:
    XMLImport(OVEditingContext& context, int kind, const Array* creationEntities, const Dictionary* map, const Dictionary* unique, MutableDictionary& registry)
        : context_(context), kind_(kind), creationEntities_(creationEntities), map_(map), unique_(unique), registry_(registry)
    {
    }

    // The object of the first element from the start on; `next` gets the position after it.
    Ref<OVObject> element(std::u16string_view text, size_t start, size_t* next)
    {
        const ElementScan scan = firstElement(text, start);
        // Set before any early return, so a caller always has a position to go on from. Without a
        // further element it is the end of the text, which ends the callers' loops.
        if (next)
            *next = scan.found() ? scan.stopLocation : text.size();
        if (!scan.found())
            return nullptr;
        const Ref<String> tag = stringOf(scan.name);
        // For the import the map holds the inverse pairs, so the same translation leads from the
        // element name back to the entity name.
        auto entityName = OVObjectXMLExchange::translateEntityName(tag.get(), map_);
        const Ref<String> id = attributeStringOf(scan, u"id");
        const auto registryKey = String::format("%@_%@", entityName.get(), id.get());
        // An element already met returns its object at once, without reading the contents. That
        // resolves the self-closing references, and it also means that of two full elements with
        // the same entity and id only the first sets properties.
        if (auto* known = as<OVObject>(registry_.objectForKey(*registryKey)))
            return Ref<OVObject>(known);
        auto entity = context_.model() ? context_.model()->entityNamed(*entityName) : nullptr;
        if (!entity) {
            SRLog("No entity %@. Please check your mapDic!", entityName.get());
            return nullptr;
        }
        const auto source = String::format("Element <%@ id=\"%@\">", tag.get(), id.get());
        // Lives until this element is finished, so all nested elements are read within it.
        OVImportRun::Nesting nesting(*source);
        auto object = findOrCreate(scan, *entity, id.get(), *source);
        // Entered before the children are read, because they may refer back to this object.
        // Entered later, such a reference would go through findOrCreate again and could create a
        // second object.
        registry_.setObjectForKey(object.get(), *registryKey);

        // A copy of the entity's names from which each property taken from the text is struck; the
        // rest is what clearUntouched works on.
        auto untouched = MutableArray::withArray(*entity->allPropertyNames());
        const std::u16string_view contents = contentsOf(scan);
        for (size_t position = 0; position < contents.size();) {
            const ElementScan child = firstElement(contents, position);
            if (!child.found())
                break;
            // Moves on even when the child is then not taken, so an unknown element is skipped
            // together with its contents.
            position = child.stopLocation;
            // Uses the tag as written and not the entity name, since the import map's keys are
            // made of the text's names: in <Human> the child <label> is looked up as
            // "Human::label".
            auto name = OVObjectXMLExchange::translatePropertyName(stringOf(child.name).get(), tag.get(), map_);
            if (takeProperty(*object, *entity, *name, child, *source))
                untouched->removeObject(name.get());
        }
        // Only after all children, when the list of untouched names is final. Kinds 0 and 1 leave
        // unnamed properties as they are.
        if (kind_ >= 2)
            clearUntouched(*object, *entity, *untouched, *source);
        return object;
    }

private:
    Ref<OVObject> created(OVEntity& entity, const String& source)
    {
        auto object = context_.createObjectForEntity(&entity);
        // Throws instead of returning nil, so that findOrCreate gives an object in every case;
        // element() uses the result without a check.
        if (!object || !context_.insertObject(*object))
            throw OVImportRefusal(source.utf8() + ": no object could be inserted");
        OVImportRun::noteCreatedObject(*object);
        return object;
    }

    Ref<OVObject> findOrCreate(const ElementScan& scan, OVEntity& entity, String* id, const String& source)
    {
        const Ref<String> entityName = entity.name();
        auto idNumber = id ? numberFromXMLText(*id, false) : nullptr;
        // The element's id is the other system's primary key, kept here as "remotePrimaryKey".
        // With id="12" the first import creates an object and stores 12 in it, and the next import
        // finds it by that 12.
        if (kind_ == 0) {
            auto found = idNumber ? context_.objectsForEntityName(*entityName, "remotePrimaryKey"_s.get(), idNumber.get()) : nullptr;
            // Several matches give no way to tell which object is meant, so the import stops
            // instead of picking one.
            if (found && found->count() > 1)
                throw InternalInconsistencyException(
                    String::format("remotePrimaryKey %@ for entity %@ should be unique! %@", id, entityName.get(), found.get()));
            if (found && found->count() == 1)
                return Ref<OVObject>(static_cast<OVObject*>(found->objectAtIndex(0)));
            auto object = created(entity, source);
            // Without this the next import of the same text would not find the object and would
            // create it again.
            OVImportRun::setValue(*object, idNumber.get(), *"remotePrimaryKey"_s, source);
            return object;
        }
        if (kind_ == 1) {
            // The opposite direction of kind 0: the text comes from a system that remembers our
            // keys, so its "remotePrimaryKey" is the primary key here. The element's id serves
            // only the registry.
            auto remote = attributeStringOf(scan, u"remotePrimaryKey");
            auto found = remote ? context_.objectWithPrimaryKey(numberFromXMLText(*remote, false).get(), *entityName, true, true, 2) : nullptr;
            return found ? found : created(entity, source);
        }
        // Comes before any search, so existing objects of these entities are never reused. Within
        // one text the registry still leads repeated ids to the same new object.
        if (creationEntities_ && creationEntities_->containsObject(entityName.get()))
            return created(entity, source);
        auto uniqueIdent = attributeStringOf(scan, u"uniqueIdent");
        auto* uniqueKey = unique_ ? as<String>(unique_->objectForKey(*entityName)) : nullptr;
        Ref<OVObject> found;
        // When both the ident and its key are known, they alone decide: no match creates an
        // object, without trying the id, which may belong to a different object in this database.
        // The ident is unquoted because the export quoted it.
        if (uniqueIdent && uniqueKey)
            found = context_.objectForEntityName(*entityName, *uniqueKey, unquotedXMLString(*uniqueIdent).get(), true);
        else if (idNumber)
            found = context_.objectWithPrimaryKey(idNumber.get(), *entityName);
        return found ? found : created(entity, source);
    }

    // YES when the child named a property that was set.
    bool takeProperty(OVObject& object, OVEntity& entity, const String& name, const ElementScan& child, const String& source)
    {
        if (auto attribute = entity.findAttributeNamed(name, true)) {
            // The value is ignored, yet the name counts as taken and is struck from the untouched
            // ones.
            if (OVImportRun::isProtectedAttribute(entity, *attribute))
                return true;
            OVImportRun::setValue(object, attributeValueFromXML(*attribute, *stringOf(contentsOf(child))).get(), name, source);
            return true;
        }
        auto relationship = entity.findRelationshipNamed(name);
        if (!relationship)
            return false;
        if (OVImportRun::isProtectedRelationship(entity, *relationship))
            return true;
        const std::u16string_view contents = contentsOf(child);
        if (!relationship->isToMany()) {
            // Contents without a readable element give nil, so an empty element clears the
            // relationship.
            OVImportRun::setValue(object, element(contents, 0, nullptr).get(), name, source);
            return true;
        }
        // Starts with the current members and loses each one the text names. With members a and b
        // and a text naming b and c, c is added, b stays and a is left over.
        auto leftOver = MutableArray::withArray(*membersOf(object, name));
        for (size_t position = 0; position < contents.size();) {
            size_t next = 0;
            auto member = element(contents, position, &next);
            if (!member) {
                // No element was read. At the end of the block only white space remains; anything
                // else is logged, and the rest of the block is not read.
                if (!isOnlyBlanks(contents.substr(position))) {
                    SRLog("relationship %@ propertyName %@", relationship->name().get(), &name);
                    SRLog("Got no value for subcontents '%@'", stringOf(contents.substr(position)).get());
                }
                break;
            }
            position = next;
            // The second check is for members that came in during this import, by a repeated
            // element or through the inverse relationship while their own contents were read. They
            // are missing in the left-over list but must not be added twice.
            if (leftOver->indexOfObjectIdenticalTo(member.get()) == NotFound && !membersOf(object, name)->containsObject(member.get())) {
                SRLog("Adding %@ to %@::%@", member.get(), entity.name().get(), &name);
                // A refused member ends the whole import, as the relationship would otherwise
                // differ from the text unnoticed.
                if (!object.addObjectToBothSidesOfRelationshipWithKey(member.get(), name))
                    throw OVImportRefusal(fmt::format("{}: {} was refused in \"{}\"", source.utf8(), member->description()->utf8(), name.utf8()));
            }
            leftOver->removeObject(member.get());
        }
        dropLeftOverMembers(object, entity, name, *leftOver, source);
        return true;
    }

    static Ref<Array> membersOf(OVObject& object, const String& name)
    {
        // Keeps the value alive until the returned reference holds it. Null and values that are
        // not arrays give an empty array, so callers need no check.
        const Ref<Object> value = nilForNull(object.valueForKey(name));
        auto* members = as<Array>(value.get());
        return members ? Ref<Array>(members) : Array::array();
    }

    void dropLeftOverMembers(OVObject& object, OVEntity& entity, const String& name, const Array& leftOver, const String& source)
    {
        // The instruction is looked up under the object's exact entity name and the translated
        // property name; ancestors are not tried.
        auto* renamedKey = toManyRenameInstructions
            ? as<String>(toManyRenameInstructions->objectForKey(*String::format("%@::%@", entity.name().get(), &name)))
            : nullptr;
        for (const auto& element : leftOver) {
            auto* member = static_cast<OVObject*>(element.get());
            if (renamedKey) {
                SRLog("Found deprecated property: %@::%@", entity.name().get(), &name);
                auto current = nilForNull(member->valueForKey(*renamedKey));
                // The member stays in the relationship and only its text changes: "Color" becomes
                // "ColorDeprecated", and a null value becomes "Deprecated".
                OVImportRun::setValue(*member, String::format("%@Deprecated", current ? current->description().get() : String::withUTF8("").get()).get(), *renamedKey, source);
                continue;
            }
            if (!object.removeObjectFromBothSidesOfRelationshipWithKey(member, name))
                throw OVImportRefusal(fmt::format("{}: {} could not leave \"{}\"", source.utf8(), member->description()->utf8(), name.utf8()));
        }
    }

    // A kind 2 text holds the whole object: what it does not name is cleared (keys, foreign keys
    // and meta columns excepted).
    void clearUntouched(OVObject& object, OVEntity& entity, const Array& untouched, const String& source)
    {
        for (const auto& element : untouched) {
            auto* name = as<String>(element.get());
            // Properties that are not exported can't be expected in the text, so their absence
            // says nothing and they keep their values.
            if (!name || !entity.shouldExportPropertyNamed(*name))
                continue;
            if (auto attribute = entity.findAttributeNamed(*name)) {
                // Only concrete attributes that hold a value are set to nil, so an attribute that
                // is already empty causes no change.
                if (!OVImportRun::isProtectedAttribute(entity, *attribute) && attribute->isConcrete() && nilForNull(object.valueForKey(*name)))
                    OVImportRun::setValue(object, nullptr, *name, source);
                continue;
            }
            auto relationship = entity.findRelationshipNamed(*name);
            // Derived relationships have no value of their own to clear, and protected ones keep
            // theirs.
            if (!relationship || OVImportRun::isProtectedRelationship(entity, *relationship) || relationship->isDerived())
                continue;
            if (!relationship->isToMany()) {
                if (nilForNull(object.valueForKey(*name)))
                    OVImportRun::setValue(object, nullptr, *name, source);
            } else if (membersOf(object, *name)->count() > 0) {
                object.removeAllObjectsFromBothSidesOfRelationshipWithKey(*name);
            }
        }
    }

    OVEditingContext& context_;
    int kind_;
    const Array* creationEntities_;
    const Dictionary* map_;
    const Dictionary* unique_;
    MutableDictionary& registry_;
};

// Must be called inside runImport, which handles the refusal. A text of exactly the maximum length
// is still accepted.
void checkLength(const String& text)
{
    if (text.length() > OVObjectXMLExchange::MaximumTextLength)
        throw OVImportRefusal(fmt::format("The XML text has {} characters; at most {} are imported", text.length(), OVObjectXMLExchange::MaximumTextLength));
}

Ref<Array> importElements(const String& text, OVEditingContext& context, int kind, const Array* creationEntities, const Dictionary* map,
    const Dictionary* unique, MutableDictionary& registry)
{
    return runImport<Array>(context, [&]() -> Ref<Array> {
        checkLength(text);
        context.setImportingXML(true, kind);
        // Resets the context's import state however the block is left, also when a refusal is
        // thrown from a nested element.
        ScopeGuard importEnded([&] { context.setImportingXML(false, kind); });
        // One reader for all top-level elements, so a later one can refer to an object written in
        // full inside an earlier one.
        XMLImport import(context, kind, creationEntities, map, unique, registry);
        auto objects = MutableArray::array();
        const std::u16string_view characters = text.characters();
        for (size_t position = 0; position < characters.size();) {
            size_t next = 0;
            auto object = import.element(characters, position, &next);
            // Ends the list at the end of the text, and equally at an element whose entity is
            // unknown; the objects read up to there are returned.
            if (!object)
                break;
            // A top-level reference element adds its object again, so the list can hold the same
            // object more than once.
            objects->addObject(object.get());
            position = next;
        }
        return objects;
    });
}

} // namespace

Ref<Array> OVObjectXMLExchange::objectsFromXMLRepresentation(const String& text, OVEditingContext& context, int importKind,
    const Array* creationEntities, const Dictionary* mapDic, const Dictionary* uniqueDic)
{
    // Lasts for this call only, so ids from one text have no meaning in the next.
    auto registry = MutableDictionary::dictionary();
    return importElements(text, context, importKind, creationEntities, mapDic, uniqueDic, *registry);
}

Ref<Array> OVObjectXMLExchange::objectsFromXMLRepresentation(const String& text, OVEditingContext& context, int importKind,
    const Array* creationEntities, const Dictionary* mapDic, MutableDictionary& registry)
{
    // The registry carries over from call to call, so a text may refer to objects of an earlier
    // one. Without a unique dictionary, kinds 2 and above search by primary key only.
    return importElements(text, context, importKind, creationEntities, mapDic, nullptr, registry);
}

Ref<OVObject> OVObjectXMLExchange::objectFromXMLRepresentation(const String& text, OVEditingContext& context, int importKind,
    const Array* creationEntities, const Dictionary* mapDic, const Dictionary* uniqueDic, MutableDictionary* registry, Ref<String>* rightText)
{
    // Created outside the block below, so that it outlives the reader that refers to it.
    auto fresh = registry ? nullptr : MutableDictionary::dictionary();
    return runImport<OVObject>(context, [&]() -> Ref<OVObject> {
        checkLength(text);
        XMLImport import(context, importKind, creationEntities, mapDic, uniqueDic, registry ? *registry : *fresh);
        size_t next = 0;
        auto object = import.element(text.characters(), 0, &next);
        // Set only when the element was read without a refusal. If there was no element, the
        // position is the end of the text and the rest is empty; the limit keeps substr from
        // throwing.
        if (rightText)
            *rightText = stringOf(std::u16string_view(text.characters()).substr(std::min(next, text.length())));
        return object;
    });
}

// Replaces the former instructions for all later imports; nil switches the renaming off. The cast
// is needed because Ref holds a non-const object.
void OVObjectXMLExchange::setToManyRenameInstructionDic(const Dictionary* instructions) { toManyRenameInstructions = Ref<Dictionary>(const_cast<Dictionary*>(instructions)); }
