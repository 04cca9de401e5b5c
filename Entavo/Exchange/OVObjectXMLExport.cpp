// Writing objects as XML: the full export (every exportable property, or the care dictionary's)
// and the narrow export (attributes plus the accepted relationships), and the name translation
// both directions share.

#include "Entavo/Exchange/OVObjectXMLExchange.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaObjects/TXApplication.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"

#include <optional>
#include <string>

namespace {

// The text between entity and property in map keys, accepted paths and import keys. The static
// keeps one shared string alive for the whole run, so the returned reference stays valid.
const String& separatorText()
{
    static const Ref<String> separator = "::"_s;
    return *separator;
}

// The parts of "before::after", or nothing without "::".
std::optional<std::pair<Ref<String>, Ref<String>>> splitAtSeparator(const String& text)
{
    // Only the first "::" splits: "Person::address::city" gives "Person" and "address::city". The
    // separator itself belongs to neither part, and either part may be empty.
    const Range found = text.rangeOfString(separatorText());
    if (found.location == NotFound)
        return std::nullopt;
    return std::pair {text.substringToIndex(found.location), text.substringFromIndex(found.location + found.length)};
}

// Thrown to end an export whose value has no XML form; the text is reported once.
struct XMLExportFailure {
    // Carries the finished message from the depth of the recursion up to exportText, which turns
    // it into one report and a nil result.
    Ref<String> message;
};

std::string utf8Of(const String* text) { return text ? text->utf8() : std::string(); }

// The XML form of an attribute value: quoted strings, number texts, dates with their zone, data
// in hexadecimal.
std::string xmlFormOf(Object* value)
{
    // The value itself supplies its form, so a new value class becomes exportable by answering
    // this selector. A value that doesn't answer it ends the whole export, not just this property.
    static const Selector selector("xmlRepresentation");
    if (!value->respondsToSelector(selector))
        throw XMLExportFailure {String::format("%@ does not respond to %@!", value, "xmlRepresentation"_s.get())};
    const Ref<Object> form = value->perform(selector);
    // An answer that is not a String counts as empty text, which leaves an empty element instead
    // of ending the export.
    auto* text = as<String>(form.get());
    return text ? text->utf8() : std::string();
}

// Gives empty text for an object without primary key, so its element is written with id="".
std::string primaryKeyText(OVObject& object)
{
    auto key = object.primaryKey();
    return key ? key->description()->utf8() : std::string();
}

// ' remotePrimaryKey="…"' when the object has one.
std::string remotePart(OVObject& object)
{
    // Entities without the attribute are sorted out first, because the key is only asked of
    // objects whose entity declares it.
    if (!object.entity() || !object.entity()->findAttributeNamed("remotePrimaryKey"_key))
        return {};
    auto remote = nilForNull(object.valueForKey("remotePrimaryKey"_key));
    return remote ? " remotePrimaryKey=\"" + utf8Of(quotedXMLString(*remote->description()).get()) + "\"" : std::string();
}

// Looks the key up under the object's exact entity name, not its ancestors'. The caller must have
// checked that the object has an entity. On import, findOrCreate unquotes the uniqueIdent again
// and searches by it for kinds 2 and above.
std::string uniquePart(OVObject& object, const Dictionary* uniqueDic)
{
    auto* key = uniqueDic ? as<String>(uniqueDic->objectForKey(*object.entity()->name())) : nullptr;
    auto value = key ? nilForNull(object.valueForKey(*key)) : nullptr;
    return value ? " uniqueIdent=\"" + utf8Of(quotedXMLString(*value->description()).get()) + "\"" : std::string();
}

// Walks the graph depth first: object() writes an element and calls property() for each name,
// which calls object() again for related objects. The exported list is the caller's, so it also
// spans several calls that pass the same list.
class FullExport {
public:
    FullExport(const Dictionary* map, const Dictionary* unique, const Dictionary* care, MutableArray& exported)
        : map_(map), unique_(unique), care_(care), exported_(exported)
    {
    }

    // Elements that are not OVObjects are passed over silently. Nothing is put between the
    // elements, which the tag scanner of the import doesn't need.
    std::string objects(const Array& objects)
    {
        std::string text;
        for (const auto& element : objects)
            if (auto* object = as<OVObject>(element.get()))
                text += this->object(*object);
        return text;
    }

    std::string object(OVObject& object)
    {
        // Gives empty text for an object without entity or with a suppressed module; such an
        // object is not entered in the exported list either.
        OVEntity* entity = object.entity();
        if (!entity || OVObjectXMLExchange::suppressXMLExport(object))
            return {};
        const std::string element = utf8Of(OVObjectXMLExchange::translateEntityName(entity->name().get(), map_).get());
        // Both forms share this opening. The id in it is what lets the import match a later
        // reference element to the object written in full.
        const std::string head = "<" + element + " id=\"" + primaryKeyText(object) + "\"" + uniquePart(object, unique_) + remotePart(object);
        // Compares by identity, so two distinct objects that are equal are both written in full.
        if (exported_.indexOfObjectIdenticalTo(&object) != NotFound)
            return head + "/>\n";
        // Entered before the properties are written, so that cycles end: with A pointing to B and
        // B back to A, the A inside B becomes a reference. Entered afterwards, the recursion would
        // not stop.
        exported_.addObject(&object);
        if (object.isKindOfEntityNamed("TXModule"_key))
            SRLog("Exporting %@", nilForNull(object.valueForKey("name"_key)).get());
        std::string text = head + ">\n";
        // With a care dictionary only its listed properties are written, so an entity it doesn't
        // mention gets an element without children. Without one, property() picks from all names.
        auto names = care_ ? OVObjectXMLExchange::careDicKeysForEntity(*care_, *entity) : entity->allPropertyNames();
        for (const auto& element : *names)
            if (auto* name = as<String>(element.get()))
                text += property(object, *entity, *name);
        return text + "</" + element + ">";
    }

private:
    std::string property(OVObject& object, OVEntity& entity, const String& name)
    {
        // A map takes the place of the entity's own export setting: with a map given,
        // shouldExportPropertyNamed is not asked.
        if (!map_ && !entity.shouldExportPropertyNamed(name))
            return {};
        const std::string tag = utf8Of(OVObjectXMLExchange::translatePropertyName(&name, entity, map_).get());
        if (auto relationship = entity.findRelationshipNamed(name)) {
            OVEntity* destination = relationship->destinationEntity();
            // Relationships into an entity that is kept out of import and export leave no element
            // at all, not even an empty one.
            if (destination && destination->suppressImportExport())
                return {};
            auto value = nilForNull(object.valueForKey(name));
            if (relationship->isToMany()) {
                std::string members;
                // A value that is not an array counts as no members. Suppressed members are sorted
                // out here, because the empty text object() gives for them would still get a line
                // feed and make the block look filled.
                for (const auto& member : as<Array>(value.get()) ? static_cast<Array*>(value.get())->elements() : Array::Elements {})
                    if (auto* target = as<OVObject>(member.get()); target && !OVObjectXMLExchange::suppressXMLExport(*target))
                        members += this->object(*target) + "\n";
                // An empty to-many relationship is normally left out. When everything is exported
                // the empty element is written, and it has an effect on import: takeProperty finds
                // no members in it and lets all current ones go.
                if (members.empty() && !TXClassDescription::exportImportAll())
                    return {};
                return "<" + tag + ">\n" + members + "</" + tag + ">\n";
            }
            auto* target = as<OVObject>(value.get());
            // Checked before the tag is opened, so a missing or suppressed target leaves out the
            // whole property instead of writing an empty element, which the import would read as
            // nil.
            if (!target || OVObjectXMLExchange::suppressXMLExport(*target))
                return {};
            return "<" + tag + ">\n" + this->object(*target) + "\n</" + tag + ">\n";
        }
        auto value = nilForNull(object.valueForKey(name));
        if (!value)
            return {};
        // No line feeds around the value, unlike the object forms below: the import takes
        // everything between the tags as the value, so added white space would become part of a
        // string.
        if (entity.findAttributeNamed(name, true))
            return "<" + tag + ">" + xmlFormOf(value.get()) + "</" + tag + ">\n";
        // From here on the name is neither attribute nor relationship, so the value decides the
        // form: an object, a list of objects, or its description. The import's takeProperty sets
        // nothing for such names.
        if (auto* target = as<OVObject>(value.get()))
            return "<" + tag + ">\n" + this->object(*target) + "\n</" + tag + ">\n";
        if (auto* list = as<Array>(value.get())) {
            SRLog("We create body by diving deeper ...");
            return "<" + tag + ">\n" + objects(*list) + "\n</" + tag + ">\n";
        }
        return "<" + tag + ">\n" + value->description()->utf8() + "\n</" + tag + ">\n";
    }

    const Dictionary* map_;
    const Dictionary* unique_;
    const Dictionary* care_;
    MutableArray& exported_;
};

// Walks the graph like the full export, but attributes come from the entity and relationships only
// from the accepted list. That list is applied anew to each nested object under that object's own
// entity name. There is no uniqueIdent here.
class NarrowExport {
public:
    NarrowExport(const Array* accepted, const Dictionary* map, MutableArray& exported) : accepted_(accepted), map_(map), exported_(exported) {}

    // The separator follows each element: a line feed between the members of a to-many
    // relationship, nothing at the top level.
    std::string objects(const Array& objects, const char* separator)
    {
        std::string text;
        for (const auto& element : objects)
            if (auto* object = as<OVObject>(element.get()))
                text += this->object(*object) + separator;
        return text;
    }

    std::string object(OVObject& object)
    {
        OVEntity* entity = object.entity();
        if (!entity)
            return {};
        const std::string element = utf8Of(OVObjectXMLExchange::translateEntityName(entity->name().get(), map_).get());
        const std::string head = "<" + element + " id=\"" + primaryKeyText(object) + "\"" + remotePart(object);
        if (exported_.indexOfObjectIdenticalTo(&object) != NotFound)
            return head + "/>\n";
        // Entered before the accepted paths are followed, since these may lead back to this
        // object; it is then written as a reference.
        exported_.addObject(&object);
        std::string text = head + ">\n";
        for (const auto& attribute : entity->allAttributes()) {
            // Primary and foreign keys are not written as children: the primary key is already the
            // element's id, and related objects appear as nested elements.
            if (attribute->isPrimaryKey() || attribute->isForeignKey() || attribute->isNumberOfAttribute())
                continue;
            // Null attributes get no element, so the text doesn't tell a null value from an
            // attribute that was not exported.
            if (auto value = nilForNull(object.valueForKey(*attribute->name())))
                text += attributeElement(*entity, *attribute->name(), *value);
        }
        // The "::" belongs to the prefix so that entity names can't match by their beginnings: for
        // "Order", the entry "Order::lines" gives the path "lines", while "OrderLine::price" is
        // passed over.
        const std::string prefix = entity->name()->utf8() + "::";
        for (const auto& entry : accepted_ ? accepted_->elements() : Array::Elements {}) {
            auto* acceptedText = as<String>(entry.get());
            if (!acceptedText || !acceptedText->utf8().starts_with(prefix))
                continue;
            // Cutting by bytes is correct here because the entry starts with exactly these prefix
            // bytes, so the cut falls between two characters.
            const auto path = String::withUTF8(acceptedText->utf8().substr(prefix.size()));
            text += acceptedPath(object, *entity, *path);
        }
        return text + "</" + element + ">";
    }

private:
    std::string tagFor(const OVEntity& entity, const String& name) const
    {
        // Searches the map under the exact entity name only, whereas the full export also tries
        // the ancestors. An untranslated path is its own tag, dots included, such as
        // "address.city".
        return utf8Of(OVObjectXMLExchange::translatePropertyName(&name, entity.name().get(), map_).get());
    }

    std::string attributeElement(const OVEntity& entity, const String& name, Object& value)
    {
        const std::string tag = tagFor(entity, name);
        return "<" + tag + ">" + xmlFormOf(&value) + "</" + tag + ">\n";
    }

    std::string acceptedPath(OVObject& object, OVEntity& entity, const String& path)
    {
        // The whole path is first tried as a relationship. Its value is then read by key path, as
        // the path may lead over several objects.
        if (auto relationship = entity.findRelationshipNamed(path, true)) {
            auto value = nilForNull(object.valueForKeyPath(path));
            const std::string tag = tagFor(entity, path);
            if (relationship->isToMany()) {
                auto* members = as<Array>(value.get());
                // An empty to-many relationship is left out in every case here; the
                // export-everything setting of the full export is not asked.
                if (!members || members->isEmpty())
                    return {};
                return "<" + tag + ">\n" + objects(*members, "\n") + "</" + tag + ">\n";
            }
            auto* target = as<OVObject>(value.get());
            return target ? "<" + tag + ">\n" + this->object(*target) + "\n</" + tag + ">\n" : std::string();
        }
        // A path without a dot that is no relationship is dropped, because object() has already
        // gone through the entity's own attributes. Only attributes of related objects, such as
        // "address.city", go on from here.
        if (path.utf8().find('.') == std::string::npos || !entity.findAttributeNamed(path, true))
            return {};
        auto value = nilForNull(object.valueForKeyPath(path));
        return value ? attributeElement(entity, path, *value) : std::string();
    }

    const Array* accepted_;
    const Dictionary* map_;
    MutableArray& exported_;
};

// Runs the whole export, so a failure at any depth discards the text written so far. Other
// exceptions pass through. Objects entered in the exported list before the failure stay in it.
template <class Export>
Ref<String> exportText(Export&& body)
{
    try {
        return String::withUTF8(body());
    } catch (const XMLExportFailure& failure) {
        SRErrorManager::inputMessage(*failure.message);
        return nullptr;
    }
}

} // namespace

Ref<String> OVObjectXMLExchange::xmlRepresentationForObjects(const Array& objects, const Dictionary* mapDic, const Dictionary* uniqueDic)
{
    auto exported = MutableArray::array();
    // A map alone thus also limits the export: only properties that occur in its
    // "entity::property" keys are written. Without a map there is no care dictionary, and the
    // entity decides.
    auto care = mapDic ? careDicForMap(*mapDic) : nullptr;
    return xmlRepresentationForObjects(objects, mapDic, uniqueDic, care.get(), *exported);
}

Ref<String> OVObjectXMLExchange::xmlRepresentationForObjects(const Array& objects, const Dictionary* mapDic, const Dictionary* uniqueDic,
    const Dictionary* careDic, MutableArray& exportedObjects)
{
    // The caller's list may already hold objects; these are written as references. Passing one
    // list to several calls therefore splits a graph over several texts without repeating objects.
    return exportText([&] { return FullExport(mapDic, uniqueDic, careDic, exportedObjects).objects(objects); });
}

Ref<String> OVObjectXMLExchange::xmlRepresentation(OVObject& object, const Dictionary* mapDic, const Dictionary* uniqueDic,
    const Dictionary* careDic, MutableArray& exportedObjects)
{
    // An object without entity, or one that is suppressed, gives empty text here; nil is left for
    // a value without XML form.
    return exportText([&] { return FullExport(mapDic, uniqueDic, careDic, exportedObjects).object(object); });
}

Ref<String> OVObjectXMLExchange::xmlRepresentationForObjectsWithAcceptedRelationships(const Array& objects, const Array* accepted,
    const Dictionary* mapDic)
{
    auto exported = MutableArray::array();
    return xmlRepresentationForObjectsWithAcceptedRelationships(objects, accepted, mapDic, *exported);
}

Ref<String> OVObjectXMLExchange::xmlRepresentationForObjectsWithAcceptedRelationships(const Array& objects, const Array* accepted,
    const Dictionary* mapDic, MutableArray& exportedObjects)
{
    return exportText([&] { return NarrowExport(accepted, mapDic, exportedObjects).objects(objects, ""); });
}

Ref<String> OVObjectXMLExchange::translateEntityName(const String* name, const Dictionary* mapDic)
{
    if (!name)
        return nullptr;
    // A property pair can name the entity too, so a map needs no pair of its own for it: with
    // "Person::name" mapped to "Human::label", "Person" becomes "Human". The "::" keeps "Person"
    // from matching "PersonGroup::name".
    const std::string prefix = name->utf8() + "::";
    // Goes through the entries in the dictionary's order and takes the first usable one, so all
    // pairs of an entity should agree on its element name.
    for (const auto& [key, value] : mapDic ? mapDic->entries() : std::vector<Dictionary::Entry> {}) {
        auto* keyText = as<String>(key.get());
        auto* valueText = as<String>(value.get());
        if (!keyText || !valueText || !(keyText->isEqualToString(name) || keyText->utf8().starts_with(prefix)))
            continue;
        if (auto parts = splitAtSeparator(*valueText))
            return parts->first;
        // A value without "::" is taken whole. An empty one is passed over and the search goes on.
        if (valueText->length() > 0)
            return Ref<String>(valueText);
    }
    // A name the map doesn't know stands for itself. The cast is needed because Ref holds a
    // non-const object; the string is not changed.
    return Ref<String>(const_cast<String*>(name));
}

Ref<String> OVObjectXMLExchange::translatePropertyName(const String* name, const OVEntity& entity, const Dictionary* mapDic)
{
    if (!name)
        return nullptr;
    // Asks for the pair at each level of the inheritance, and the first hit wins. A pair
    // "Person::name" thus also serves an Employee whose ancestor is Person, unless an earlier
    // level has its own.
    for (const OVEntity* level : entity.superEntitiesIncludingSelf()) {
        auto* value = mapDic ? as<String>(mapDic->objectForKey(*String::format("%@::%@", level->name().get(), name))) : nullptr;
        // Only the part after "::" is the property's name. A value without the separator names no
        // property, and the search goes on to the next level.
        if (auto parts = value ? splitAtSeparator(*value) : std::nullopt)
            return parts->second;
    }
    return Ref<String>(const_cast<String*>(name));
}

Ref<String> OVObjectXMLExchange::translatePropertyName(const String* name, const String* entityName, const Dictionary* mapDic)
{
    // Without an entity name no pair can be looked up, so the property name comes back unchanged;
    // nil stays nil.
    if (!name || !entityName)
        return name ? Ref<String>(const_cast<String*>(name)) : nullptr;
    // One exact lookup without ancestors. The import calls this with the element's tag as entity
    // name, since the keys of an import map hold the names used in the text.
    auto* value = mapDic ? as<String>(mapDic->objectForKey(*String::format("%@::%@", entityName, name))) : nullptr;
    if (auto parts = value ? splitAtSeparator(*value) : std::nullopt)
        return parts->second;
    return Ref<String>(const_cast<String*>(name));
}

bool OVObjectXMLExchange::suppressXMLExport(OVObject& object)
{
    // Each meta class with the key path from its row to the owning module. Constraints and indexes
    // have no direct way there and go through their class.
    static const std::pair<const char*, const char*> modulePaths[] = {
        {"TXClass", "backTo_TXModule_classes"},
        {"TXProperty", "backTo_TXModule_properties"},
        {"TXForm", "backTo_TXModule_forms"},
        {"TXBox", "backTo_TXModule_boxes"},
        {"TXUniqueConstraint", "backTo_TXClass_uniqueConstraints.backTo_TXModule_classes"},
        {"TXLocalizedString", "backTo_TXModule_localizedStrings"},
        {"TXExplicitIndex", "backTo_TXClass_explicitIndexes.backTo_TXModule_classes"},
        {"TXController", "backTo_TXModule_controllers"},
    };
    OVEntity* entity = object.entity();
    // Without entity or model the object can't be recognised as a meta row, so nothing is
    // suppressed.
    if (!entity || !entity->model())
        return false;
    for (const auto& [metaClass, path] : modulePaths) {
        const auto className = String::withUTF8(metaClass);
        // The model is asked first, as it need not contain the meta classes. The first class that
        // fits decides alone; the rows after it are not tried.
        if (entity->model()->entityNamed(*className) && object.isKindOfEntityNamed(*className))
            return !TXApplication::shouldExportObjectOfModule(nilForNull(object.valueForKeyPath(*String::withUTF8(path))).get());
    }
    return false;
}

Ref<Array> OVObjectXMLExchange::careDicKeysForEntity(const Dictionary& careDic, const OVEntity& entity)
{
    // The lists are joined as they are, without sorting or removal of duplicates. An entity the
    // dictionary doesn't mention at any level gives an empty list, not nil.
    auto keys = MutableArray::array();
    for (const OVEntity* level : entity.superEntitiesIncludingSelf())
        if (auto* list = as<Array>(careDic.objectForKey(*level->name())))
            keys->addObjectsFromArray(*list);
    return keys;
}

Ref<Dictionary> OVObjectXMLExchange::careDicForMap(const Dictionary& mapDic)
{
    auto care = MutableDictionary::dictionary();
    for (const auto& [key, value] : mapDic) {
        auto* keyText = as<String>(key.get());
        // Keys without "::" translate only an entity's name and add nothing. The keys "Person",
        // "Person::name" and "Person::city" give one list, name and city, under "Person". The
        // mapped values play no part.
        auto parts = keyText ? splitAtSeparator(*keyText) : std::nullopt;
        if (!parts)
            continue;
        auto* list = as<MutableArray>(care->objectForKey(*parts->first));
        if (!list) {
            auto created = MutableArray::array();
            care->setObjectForKey(created.get(), *parts->first);
            // The list is used after the local reference has gone, and later keys of the same
            // entity look it up again, so the dictionary must hold this very array.
            list = created.get();
        }
        list->addObject(parts->second.get());
    }
    return care;
}
