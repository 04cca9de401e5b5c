// The import of OSM XML into the map database: nodes with their named-node copies and addresses,
// highways with their intermediates, other ways and land-use relations.

#include "Mapestra/Import/VIZChannel.h"

#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Mapestra/Entities/Highway.h"
#include "Mapestra/Entities/Node.h"
#include "Mapestra/Entities/Waybase.h"
#include "Mapestra/Import/VIZOSMElementReader.h"
#include "Mapestra/Import/VIZOSMTagRule.h"
#include "Mapestra/Support/VIZKeyClash.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The three counters are shared by the whole process and can be read and set through VIZChannel
// without holding the import's lock, hence atomics. importOSM notes their values before its first
// pass and puts them back when it repeats a chunk.
std::atomic<int64_t> osmImportNodeCounter {-1};
std::atomic<int64_t> osmImportHighwayCounter {-1};
std::atomic<int64_t> osmImportWayCounter {-1};

Ref<String> osmText(std::u16string_view text) { return String::withCharacters(std::u16string(text)); }
Ref<Number> osmIdentifierNumber(int64_t id) { return Number::numberWithLongLong(id); }

// The lists point into the tags of the element they were made from, so the element must outlive
// them and its tag vector must not change meanwhile. Both lists keep the order the tags have in
// the element.
struct OSMTagLists {
    std::vector<const VIZOSMTag*> address;
    std::vector<const VIZOSMTag*> other;

    // Answers the first tag with exactly this key, or null. Address tags are not searched, so
    // asking for "addr:city" here finds nothing.
    const VIZOSMTag* otherTag(std::u16string_view key) const
    {
        for (const VIZOSMTag* tag : other)
            if (tag->key == key)
                return tag;
        return nullptr;
    }
};

// Splits by prefix: "addr:city" and "addr:street" go to the address list, "name" and "highway" to
// the other. The split lets addresses end up in a separate location object while the rest is
// matched against the columns of the node or way itself.
OSMTagLists osmTagLists(const VIZOSMElement& element)
{
    OSMTagLists lists;
    for (const VIZOSMTag& tag : element.tags)
        (tag.key.starts_with(u"addr:") ? lists.address : lists.other).push_back(&tag);
    return lists;
}

// The tags that have no column, in the stored form of "info".
class OSMInfoList {
public:
    // The tags are joined in the order they are added: a=1 followed by b=2 gives "a=1!#!b=2". The
    // separator is written before an entry and only when the text already has one, so the list
    // neither starts nor ends with it.
    void add(std::u16string_view key, std::u16string_view value)
    {
        if (!text_.empty())
            text_ += u"!#!";
        text_.append(key).append(u"=").append(value);
    }
    // Only a list with entries replaces the stored one.
    void storeIn(VIZEntityObject& object) const
    {
        if (!text_.empty())
            object.takeChangedValue(osmText(text_).get(), "info"_key);
    }

private:
    std::u16string text_;
};

// One call of the import: the objects it found or made by public ID, so that an element refers to
// what earlier elements of the same text made before it is saved.
class OSMElementImporter {
public:
    // The context must have a model and must outlive the importer, which keeps plain references to
    // both. An importer serves one pass: after a rollback its objects no longer match the context,
    // so a repeated pass builds a new one.
    explicit OSMElementImporter(OVEditingContext& context) : context_(context), model_(*context.model()) {}

    // Elements are taken in text order, and that order matters: a way finds nodes that are stored
    // or were imported before it, and a relation likewise finds its ways. A skipped element is
    // logged and leaves the context untouched.
    void importElement(const VIZOSMElement& element)
    {
        if (!element.skipReason.empty()) {
            SRLog("Skipping OSM %@ %lld: %@", osmText(element.name).get(), static_cast<long long>(element.id),
                String::withUTF8(element.skipReason).get());
            return;
        }
        if (element.name == u"node")
            importNode(element);
        else if (element.name == u"way")
            importWay(element);
        else if (element.name == u"relation")
            importRelation(element);
        else
            SRLog("Enountered tag: %@", osmText(element.name).get());
    }

    // Looks up, a few hundred ids a fetch, the objects of the entity with these public IDs that the
    // database holds; the others are known to be missing, so that importing their elements asks
    // the database nothing more.
    void prefetch(const char* entityName, const std::vector<int64_t>& ids)
    {
        constexpr size_t idsPerFetch = 500;
        // The upper end is capped at the size of the list, so 1200 ids make fetches of 500, 500
        // and 200, and an empty list makes none.
        for (size_t start = 0; start < ids.size(); start += idsPerFetch)
            fetchIntoKnown(entityName, {ids.begin() + static_cast<long>(start), ids.begin() + static_cast<long>(std::min(ids.size(), start + idsPerFetch))});
        // This must come after the fetches above: an id still unknown now is one the database did
        // not return, and only then may it be recorded as missing.
        const auto& known = known_[entityName];
        auto& missing = missing_[entityName];
        for (int64_t id : ids)
            if (!known.contains(id))
                missing.insert(id);
    }

    // The nodes that may have a named-node copy: those with tags and those stored with a kind.
    std::vector<int64_t> possiblyNamedNodeIDs(const std::vector<VIZOSMElement>& elements)
    {
        // The stored kinds are read from the known nodes, so the nodes of the pass must be
        // prefetched before this is called. Otherwise a stored node that arrives without tags
        // would be left out, and its copy would have to be looked up singly later.
        const auto& storedNodes = known_["Node"];
        std::vector<int64_t> ids;
        for (const VIZOSMElement& element : elements) {
            if (!element.skipReason.empty() || element.name != u"node")
                continue;
            auto stored = storedNodes.find(element.id);
            if (!element.tags.empty() || (stored != storedNodes.end() && nilForNull(stored->second->valueForKey("kind"_key).get())))
                ids.push_back(element.id);
        }
        return ids;
    }

    // One line per pass for what it made, not one per element.
    void logMade() const
    {
        for (const auto& [entityName, count] : made_)
            SRLog("Created %d %s objects", count, entityName.c_str());
    }

private:
    // A new object is filled before it joins the context: until then its values are nobody's
    // changes, so setting them runs no change checks.
    Ref<OVObject> created(const char* entityName)
    {
        // The object is made but belongs to no context yet; the caller fills it and then inserts
        // it. Failure raises instead of answering null, so callers use the result unchecked.
        auto object = context_.createObjectForEntity(model_.entityNamed(*String::withUTF8(entityName)).get());
        if (!object)
            throw Exception("VIZOSMImport", String::format("No %s could be made", entityName));
        ++made_[entityName];
        return object;
    }

    // A refused insertion ends the pass with an exception, since later elements would otherwise
    // refer to an object that is never saved. secureKindNode, which can do without its object,
    // calls the context directly instead.
    void insert(OVObject& object)
    {
        if (!context_.insertObject(object))
            throw Exception("VIZOSMImport", String::format("No %@ could be inserted", object.entity()->name().get()));
    }

    Ref<OVObject> inserted(const char* entityName)
    {
        auto object = created(entityName);
        insert(*object);
        return object;
    }

    // Asks in three steps: the objects known to this pass, the ids known to be missing, and last
    // the database. An id found by the last step is remembered; one not found there is not, so it
    // would be asked for again.
    Ref<OVObject> objectWithPublicID(const char* entityName, int64_t id)
    {
        auto& known = known_[entityName];
        // Known objects must be looked at before the missing ids. A way 7 that the database lacks
        // is recorded as missing by the prefetch and stays so after importWay has made it; a
        // relation that names way 7 finds the new object only because this test comes first.
        if (auto found = known.find(id); found != known.end())
            return found->second;
        if (missing_[entityName].contains(id))
            return nullptr;
        auto object = context_.objectForEntityName(*String::withUTF8(entityName), "publicID"_key, osmIdentifierNumber(id).get());
        if (object)
            known[id] = object;
        return object;
    }

    // The stored object of the public ID, or a new one not inserted yet (isNew).
    Ref<OVObject> foundOrCreated(const char* entityName, int64_t id, bool& isNew)
    {
        isNew = false;
        if (auto object = objectWithPublicID(entityName, id))
            return object;
        isNew = true;
        auto object = created(entityName);
        // The public ID is set before the object is registered, and it is registered before it is
        // inserted. A second element with the same id in the same pass therefore gets this object
        // with isNew false and makes no duplicate.
        object->takeValueForKeyForce(osmIdentifierNumber(id).get(), &"publicID"_key, true);
        known_[entityName][id] = object;
        return object;
    }

    // For callers that set their values after the insertion. Where the values should be set
    // before, as for nodes and ways, foundOrCreated is used and the caller inserts the object
    // itself.
    Ref<OVObject> foundOrInserted(const char* entityName, int64_t id)
    {
        bool isNew = false;
        auto object = foundOrCreated(entityName, id, isNew);
        if (isNew)
            insert(*object);
        return object;
    }

    // Stores the tags that have columns, lists the others; answers the kind they propose (nil
    // when none does).
    Ref<String> applyTags(VIZEntityObject& object, const std::vector<const VIZOSMTag*>& tags, OSMInfoList& info, bool proposesKinds)
    {
        // The last classifying tag decides: each one replaces the kind proposed before it, so the
        // result depends on the order of the tags in the element.
        Ref<String> kind;
        OVEntity& entity = *object.entity();
        for (const VIZOSMTag* tag : tags) {
            auto key = osmText(tag->key);
            auto attribute = VIZOSMTagRule::attributeForTag(entity, *key);
            // A tag can have a column and still have no stored value for it. It then goes to the
            // info list with its raw text, just like a tag without a column, and the column keeps
            // what it held.
            auto value = attribute ? VIZOSMTagRule::storedValue(*attribute, tag->value) : nullptr;
            if (value)
                object.takeChangedValue(value.get(), *key);
            else
                info.add(tag->key, tag->value);
            // Classification is independent of storage: a tag that went to its column or to the
            // info list can also propose the kind.
            if (proposesKinds && VIZOSMTagRule::classifiesObject(tag->key))
                kind = VIZOSMTagRule::proposedKind(tag->key, tag->value);
        }
        return kind;
    }

    // Address tags go to the location; those it has no column for to the info list.
    Ref<OVObject> storeAddress(VIZEntityObject& owner, const std::vector<const VIZOSMTag*>& tags, OSMInfoList& info)
    {
        // An owner's existing location is updated in place. Only an owner without one gets a new
        // object, which is filled first, then inserted, then linked to the owner. The owner must
        // already be in the context by then, which is why importNode and importWay insert it
        // beforehand.
        auto location = owner.valueForKey("location"_key);
        auto* locationObject = as<OVObject>(nilForNull(location.get()));
        Ref<OVObject> made = locationObject ? nullptr : created("Location");
        if (made)
            locationObject = made.get();
        OVEntity& entity = *locationObject->entity();
        for (const VIZOSMTag* tag : tags) {
            auto key = osmText(tag->key);
            if (auto attribute = entity.attributeNamed(*key))
                locationObject->takeValueForKey(VIZOSMTagRule::storedValue(*attribute, tag->value).get(), key.get());
            else
                info.add(tag->key, tag->value);
        }
        if (made) {
            insert(*made);
            owner.takeValueForKey(made.get(), &"location"_key);
        }
        // Answers the location as an owning reference, whether found or made, so that the caller
        // can go on adjusting it.
        return Ref<OVObject>(locationObject);
    }

    // Position and tags are set first, then a new node joins the context, then its location is
    // stored or looked up. The info list and the named-node copy come last because they depend on
    // the steps before.
    void importNode(const VIZOSMElement& element)
    {
        bool isNew = false;
        auto node = as<Node>(foundOrCreated("Node", element.id, isNew));
        if (!node)
            return;
        node->takeChangedValue(Number::numberWithDouble(element.lon).get(), "x"_key);
        node->takeChangedValue(Number::numberWithDouble(element.lat).get(), "y"_key);
        OSMTagLists tags = osmTagLists(element);
        OSMInfoList info;
        // A node that arrives without tags of its own keeps the stored kind. With tags, the kind
        // is replaced even when none is proposed, so a stored kind disappears once the tags no
        // longer support it; "tram" is the fallback for a node with a tag of that key.
        if (!tags.other.empty()) {
            Ref<String> kind = applyTags(*node, tags.other, info, true);
            if (!kind && tags.otherTag(u"tram"))
                kind = "tram"_s;
            node->takeChangedValue(kind.get(), "kind"_key);
        }
        if (isNew)
            insert(*node);
        if (!tags.address.empty()) {
            auto location = storeAddress(*node, tags.address, info);
            if (!nilForNull(location->valueForKey("addr:city"_key).get()))
                location->takeValueForKey(nilForNull(node->valueForKey("name"_key).get()), &"addr:city"_key);
        } else {
            locatePlace(*node, tags);
        }
        // Storing the info list has to wait until storeAddress has run, which adds the address
        // tags that have no column. It also has to precede secureKindNode, which copies "info"
        // from the node.
        info.storeIn(*node);
        if (nilForNull(node->valueForKey("kind"_key).get()))
            secureKindNode(*node, element);
    }

    // A place that names the places it lies in gets the postal code of the first that the locate
    // server knows.
    void locatePlace(Node& node, const OSMTagLists& tags)
    {
        // Three tags are needed: "name", "is_in" and "place". Without one of them the server is
        // not asked.
        const VIZOSMTag* name = tags.otherTag(u"name");
        const VIZOSMTag* isIn = tags.otherTag(u"is_in");
        if (!name || !isIn || !tags.otherTag(u"place"))
            return;
        auto parts = osmText(isIn->value)->componentsSeparatedByString(*","_s);
        if (parts->count() == 0)
            return;
        // Trimming matters because the list is usually written with spaces: "Springfield, Shelby
        // County" gives "Springfield" at index 0 and "Shelby County" at index 1.
        auto place = [&](size_t index) { return static_cast<String*>(parts->objectAtIndex(index))->stringByTrimmingCharactersInSet(*CharacterSet::whitespaceCharacterSet()); };
        auto response = locatedCity(*place(0), "first failed");
        // The second place is asked only when the first gave no address. A first answer with
        // several addresses is not retried; it fails the check for exactly one below, as an
        // ambiguous place gives no dependable postal code.
        if ((!response || !response->resultAddresses() || response->resultAddresses()->count() == 0) && parts->count() >= 2) {
            SRLog("Retrying with %@", place(1).get());
            response = locatedCity(*place(1), "second failed");
        }
        if (!response || !response->resultAddresses() || response->resultAddresses()->count() != 1)
            return;
        auto* address = as<SRLocateResponseAddress>(response->resultAddresses()->objectAtIndex(0));
        Ref<String> zip = address ? address->zip() : nullptr;
        auto cityName = osmText(name->value);
        auto* location = as<OVObject>(nilForNull(node.valueForKey("location"_key).get()));
        Ref<OVObject> created;
        // A node with a location has its city and postal code overwritten. For a node without one,
        // a stored location with the same city and postal code ends the method, and the node stays
        // without a location; otherwise a new one is inserted and linked before it is filled.
        if (!location) {
            auto qualifier = OVAndQualifier::qualifierWithQualifierArray(
                *Array::withObjects({OVKeyValueQualifier::qualifierWithKey("addr:city"_key, Selector("isEqualTo:"), cityName),
                    OVKeyValueQualifier::qualifierWithKey("addr:postcode"_key, Selector("isEqualTo:"), zip)}));
            auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(&*"Location"_s, qualifier, nullptr);
            auto existing = context_.objectsWithFetchSpecification(*specification);
            if (existing && existing->count() > 0)
                return;
            created = inserted("Location");
            node.takeValueForKey(created.get(), &"location"_key);
            location = created.get();
        }
        location->takeValueForKey(zip.get(), &"addr:postcode"_key);
        location->takeValueForKey(cityName.get(), &"addr:city"_key);
    }

    // Answers null both when no request could be made and when the request brought no response;
    // only the latter writes the failure text to the log. The caller treats both as a place not
    // found.
    Ref<SRLocateResponse> locatedCity(String& city, const char* failure)
    {
        auto request = SRLocateRequest::createLocateRequest();
        if (!request)
            return nullptr;
        request->setCity(&city);
        auto response = request->executeRequest();
        if (!response)
            SRLog(failure);
        return response;
    }

    // The named-node copy shares the node's primary key; an existing one stays as it is.
    void secureKindNode(Node& node, const VIZOSMElement& element)
    {
        // This covers a copy stored earlier as well as one made for the same id earlier in this
        // pass. The prefetch has usually settled the question already, so no fetch is needed here.
        if (objectWithPublicID("KindNode", element.id))
            return;
        auto kindNode = created("KindNode");
        kindNode->setPrimaryKey(node.primaryKey().get());
        kindNode->takeValueForKey(osmIdentifierNumber(element.id).get(), &"publicID"_key);
        kindNode->takeValueForKey(Number::numberWithDouble(element.lon).get(), &"x"_key);
        kindNode->takeValueForKey(Number::numberWithDouble(element.lat).get(), &"y"_key);
        // Null values are turned into nil before they are copied. The node must have its final
        // kind, name, ref and info by now, since nothing updates the copy later.
        for (const char* key : {"kind", "name", "ref", "info"}) {
            auto keyText = String::withUTF8(key);
            kindNode->takeValueForKey(nilForNull(node.valueForKey(*keyText).get()), keyText.get());
        }
        // A refused copy is dropped without an exception, and the node itself is still imported.
        // The copy is registered as known and linked to the node's location only after it has
        // joined the context.
        if (!context_.insertObject(*kindNode))
            return;
        known_["KindNode"][element.id] = kindNode;
        kindNode->takeValueForKey(nilForNull(node.valueForKey("location"_key).get()), &"location"_key);
    }

    // Adds the objects of the entity with the ids that are not known yet and that the database holds
    // to the known.
    void fetchIntoKnown(const char* entityName, const std::vector<int64_t>& ids)
    {
        auto& known = known_[entityName];
        const auto& absent = missing_[entityName];
        // Ids already settled, as known or as missing, are left out. When none remain there is no
        // fetch, which is the usual case for a way whose nodes came in the same text.
        auto wanted = MutableArray::array();
        for (int64_t id : ids)
            if (!known.contains(id) && !absent.contains(id))
                wanted->addObject(osmIdentifierNumber(id).get());
        if (wanted->count() == 0)
            return;
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(
            String::withUTF8(entityName).get(), OVInQualifier::qualifierWithKey("publicID"_key, wanted), nullptr);
        auto fetched = context_.objectsWithFetchSpecification(*specification);
        for (const auto& object : fetched ? fetched->elements() : Array::Elements {}) {
            // Results are filed under the public ID read from the object and not by position, as a
            // fetch may answer fewer objects than ids and in a different order. An object without
            // a numeric public ID is passed over.
            const Ref<Object> publicID = static_cast<OVObject*>(object.get())->valueForKey("publicID"_key);
            if (auto* number = as<Number>(nilForNull(publicID.get())))
                known[number->longLongValue()] = static_cast<OVObject*>(object.get());
        }
    }

    // The nodes of the ids, in their order; empty when any is missing.
    std::vector<Ref<Node>> nodesOfWay(const std::vector<int64_t>& ids)
    {
        // One fetch brings in the nodes this pass has not met, such as those stored from earlier
        // chunks. Ids it does not find are not recorded as missing, so a later way that names them
        // asks again.
        fetchIntoKnown("Node", ids);
        const auto& known = known_["Node"];
        std::vector<Ref<Node>> nodes;
        for (int64_t id : ids) {
            auto found = known.find(id);
            auto node = found == known.end() ? nullptr : as<Node>(found->second.get());
            if (!node)
                return {};
            nodes.emplace_back(node);
        }
        return nodes;
    }

    // Checks that the nodes are complete, chooses between Highway and Way, writes the node list,
    // and then describes and links the way. Nothing is created until the nodes are known to be
    // complete, so a way with a gap leaves no half-made object behind.
    void importWay(const VIZOSMElement& element)
    {
        auto publicID = osmIdentifierNumber(element.id);
        OSMTagLists tags = osmTagLists(element);
        std::vector<Ref<Node>> nodes = nodesOfWay(element.nodeRefs);
        // nodesOfWay answers an empty list as soon as one node is missing: three references with
        // one unknown give 0 against 3, and the way is skipped. A way that has no references gives
        // 0 against 0 and passes on to the case handled below.
        if (nodes.size() != element.nodeRefs.size() || (nodes.empty() && !element.nodeRefs.empty())) {
            SRLog("Not all nodes found. Skipping Way %@", publicID.get());
            return;
        }
        const VIZOSMTag* route = tags.otherTag(u"route");
        const VIZOSMTag* motorcar = tags.otherTag(u"motorcar");
        const VIZOSMTag* maxweight = tags.otherTag(u"maxweight");
        // The weight is converted by the rules of the Highway column although the entity is not
        // chosen yet, because the result helps to choose it.
        auto weightAttribute = model_.entityNamed(*"Highway"_s)->attributeNamed("maxweight"_key);
        Ref<Object> weight = maxweight && weightAttribute ? VIZOSMTagRule::storedValue(*weightAttribute, maxweight->value) : nullptr;
        // A ferry counts as a highway when cars may use it and its weight limit is above 40. The
        // cast drops the fraction before comparing, so 40.9 becomes 40 and does not qualify, while
        // 41 does.
        const bool heavyFerry = route && route->value == u"ferry" && motorcar && motorcar->value == u"yes" && as<Number>(weight.get())
            && static_cast<int64_t>(as<Number>(weight.get())->doubleValue()) > 40;
        const bool isHighway = tags.otherTag(u"highway") || heavyFerry;
        bool isNew = false;
        auto way = as<Waybase>(foundOrCreated(isHighway ? "Highway" : "Way", element.id, isNew));
        if (!way)
            return;
        // Without node references a new way is inserted with just its public ID, and a stored one
        // stays as it is. Returning here also keeps the later front() and back() from being called
        // on an empty vector.
        if (element.nodeRefs.empty()) {
            if (isNew)
                insert(*way);
            return;
        }
        // A closed way, whose first and last references are equal, loses a stored kind
        // "natural_wood" when it arrives without tags other than address tags. It has to happen
        // here because describeWay returns before it touches the kind when there are no such tags.
        if (tags.other.empty() && element.nodeRefs.front() == element.nodeRefs.back()) {
            auto kind = as<String>(nilForNull(way->valueForKey("kind"_key).get()));
            if (kind && kind->isEqualToASCII("natural_wood"))
                way->takeChangedValue(nullptr, "kind"_key);
        }
        // "id;x;y" joined by ",", each value as its description.
        std::u16string nodeList;
        // Nodes 5 and 6 are written as "5;x;y,6;x;y" with their own coordinates in place of x and
        // y. A missing coordinate becomes "(null)", so an entry keeps its three fields.
        auto append = [&](const Object* value) {
            Ref<String> text = descriptionOf(value);
            nodeList += text ? std::u16string_view(text->characters()) : std::u16string_view(u"(null)");
        };
        for (size_t index = 0; index < nodes.size(); ++index) {
            if (index > 0)
                nodeList += u',';
            for (char digit : std::to_string(element.nodeRefs[index]))
                nodeList += static_cast<char16_t>(digit);
            nodeList += u';';
            append(nilForNull(nodes[index]->valueForKey("x"_key).get()));
            nodeList += u';';
            append(nilForNull(nodes[index]->valueForKey("y"_key).get()));
        }
        OSMInfoList info;
        auto* highway = as<Highway>(way.get());
        // A new way is described before it joins the context and its nodes; a stored one gets its
        // nodes first, so that their highway counts follow its new node list.
        if (isNew) {
            describeWay(*way, nodeList, tags, heavyFerry, info);
            insert(*way);
        }
        if (highway)
            linkIntermediates(*highway, nodes);
        if (!isNew)
            describeWay(*way, nodeList, tags, heavyFerry, info);
        // Waybase covers both entities, so the entity name decides: only a plain way gets a
        // location. This comes after describeWay and before the info list is stored, since both
        // can add entries to that list.
        if (!tags.address.empty() && way->entity()->name()->isEqualToASCII("Way"))
            storeAddress(*way, tags.address, info);
        info.storeIn(*way);
    }

    // The node list and the tags that have columns; the kind the tags propose.
    void describeWay(Waybase& way, const std::u16string& nodeList, const OSMTagLists& tags, bool heavyFerry, OSMInfoList& info)
    {
        way.takeChangedValue(osmText(nodeList).get(), "commaSeparatedNodes"_key);
        if (tags.other.empty())
            return;
        // Without a "kind" column no kinds are proposed and none is stored. With one, the kind is
        // replaced by what the tags propose, or cleared when they propose nothing. A note "forest"
        // overrides the proposal.
        const bool hasKind = static_cast<bool>(way.entity()->attributeNamed("kind"_key));
        Ref<String> kind = applyTags(way, tags.other, info, hasKind);
        if (const VIZOSMTag* note = tags.otherTag(u"note"); hasKind && note && note->value == u"forest")
            kind = "landuse_forest"_s;
        // A ferry that became a highway by its weight limit has no "highway" tag to fill the
        // column, so "ferry" is put there. An actual "highway" tag keeps its value.
        if (heavyFerry && !tags.otherTag(u"highway"))
            way.takeChangedValue("ferry"_s.get(), "highway"_key);
        // The proposed kind is built from tag text of outside origin and can be longer than the
        // column, so it is cut to 255 UTF-8 bytes without splitting a character.
        if (hasKind)
            way.takeChangedValue(kind ? String::withCharacters(VIZOSMElementReader::cutToUTF8Bytes(kind->characters(), 255)).get() : nullptr, "kind"_key);
    }

    // The highway's node at each position keeps its intermediate when the position is unchanged;
    // the others are made, and intermediates of positions gone are deleted. Every node whose
    // positions change must have its route edges made again.
    void linkIntermediates(Highway& highway, const std::vector<Ref<Node>>& nodes)
    {
        // The highway is asked before anything is compared. If it refuses, both its links and the
        // route edges of its nodes stay as they were, although describeWay still updates the other
        // values.
        if (!mayRelink(highway)) {
            SRLog("The intermediates of way %@ may not change", nilForNull(highway.valueForKey("publicID"_key).get()));
            return;
        }
        // The key is node and position together, compared by object identity, so the nodes passed
        // in must be the same objects the relationship answers. Entries left over after the loop
        // are the ones to delete.
        std::map<std::pair<OVObject*, int64_t>, Ref<OVObject>> existing;
        auto intermediates = highway.valueForKey("intermediates"_key);
        for (const auto& element : as<Array>(nilForNull(intermediates.get())) ? as<Array>(intermediates.get())->elements() : Array::Elements {}) {
            auto* intermediate = static_cast<OVObject*>(element.get());
            const Ref<Object> node = intermediate->valueForKey("backTo_Node_intermediates"_key);
            const Ref<Object> index = intermediate->valueForKey("sortIndex"_key);
            auto* sortIndex = as<Number>(nilForNull(index.get()));
            // An intermediate without a sort index gets -1, which matches no position, so it ends
            // up among those deleted.
            existing.emplace(std::pair {as<OVObject>(nilForNull(node.get())), sortIndex ? sortIndex->longLongValue() : -1}, Ref<OVObject>(intermediate));
        }
        for (size_t index = 0; index < nodes.size(); ++index) {
            // With stored nodes A, B, C and a new list A, C, the pair (A, 0) is kept, (C, 1) is
            // made, and (B, 1) and (C, 2) remain to be deleted. B and C lose their edge mark; A,
            // whose position is the same, keeps it.
            auto found = existing.find({nodes[index].get(), static_cast<int64_t>(index)});
            if (found != existing.end()) {
                existing.erase(found);
                continue;
            }
            // A node that refuses is passed over by itself: its position gets no intermediate, and
            // the loop goes on with the next one.
            if (!mayRelink(*nodes[index])) {
                SRLog("The intermediates of node %@ may not change", nilForNull(nodes[index]->valueForKey("publicID"_key).get()));
                continue;
            }
            auto intermediate = created("HighwayNode");
            intermediate->takeValueForKey(Number::numberWithInt(static_cast<int>(index)).get(), &"sortIndex"_key);
            insert(*intermediate);
            highway.addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), "intermediates"_key, false, true);
            nodes[index]->addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), "intermediates"_key, false, true);
            nodes[index]->takeChangedValue(nullptr, "isEdged"_key);
        }
        if (existing.empty())
            return;
        SRLog("Deleting %d superfluous intermediates for way with publicID %@", static_cast<int>(existing.size()),
            nilForNull(highway.valueForKey("publicID"_key).get()));
        // The map holds its own references, so deleting an intermediate does not disturb the
        // iteration. An entry whose node is gone is deleted as well, with no edge mark to clear.
        for (auto& [nodeAndIndex, intermediate] : existing) {
            if (auto* node = as<Node>(nodeAndIndex.first))
                node->takeChangedValue(nullptr, "isEdged"_key);
            context_.deleteObject(*intermediate);
        }
    }

    // Whether the import may change the intermediates of a highway or node, asked once per object so
    // that its links to new intermediates run without the framework's change checks (six a link).
    // What this pass inserted is its own, as its values were set unchecked.
    bool mayRelink(OVObject& owner)
    {
        // Objects inserted in this pass are answered directly and not entered in the table. For
        // others the first answer stays valid for the rest of the pass.
        if (owner.isInsertedObject())
            return true;
        auto [found, isNew] = relinkable_.try_emplace(&owner, false);
        if (isNew)
            found->second = owner.shouldChangeProperty("intermediates"_key);
        return found->second;
    }

    // Walks through the member ways for bounds and id lists first, and creates the relation only
    // after completeness, type and kind have been checked. A rejected relation therefore leaves
    // nothing in the context.
    void importRelation(const VIZOSMElement& element)
    {
        bool complete = true;
        // The bounds start inside out, so the first way's rectangle replaces all four sides
        // through min and max, and later ones can only widen the box.
        VIZBounds bounds {99999, 99999, -99999, -99999};
        std::u16string inner;
        std::u16string outer;
        for (const VIZOSMMember& member : element.members) {
            if (member.type != u"way")
                continue;
            // Members are looked up as "Way" only. One that is neither stored nor imported before
            // the relation, or that exists as a highway, makes the relation incomplete, and it is
            // not stored.
            auto way = as<Waybase>(objectWithPublicID("Way", member.ref));
            if (!way) {
                complete = false;
                continue;
            }
            VIZBounds rect = way->rect();
            bounds = {std::min(bounds.left, rect.left), std::min(bounds.bottom, rect.bottom), std::max(bounds.right, rect.right),
                std::max(bounds.top, rect.top)};
            // Ids are collected by role, so outer ways 12 and 15 give "12,15". A way with another
            // role joins neither list but still counts for the bounds and for completeness.
            std::u16string* list = member.role == u"inner" ? &inner : member.role == u"outer" ? &outer : nullptr;
            if (list)
                list->append(list->empty() ? u"" : u",").append(String::withUTF8(std::to_string(member.ref))->characters());
        }
        auto tagValue = [&](std::u16string_view key) {
            for (const VIZOSMTag& tag : element.tags)
                if (tag.key == key)
                    return std::optional<std::u16string>(tag.value);
            return std::optional<std::u16string>();
        };
        auto type = tagValue(u"type");
        auto landuse = tagValue(u"landuse");
        auto natural = tagValue(u"natural");
        const bool storedType = type && (*type == u"boundary" || *type == u"multipolygon");
        const bool storedKind = (landuse && (*landuse == u"reservoir" || *landuse == u"forest")) || (natural && *natural == u"grassland");
        if (!complete || !storedType || !storedKind)
            return;
        auto relation = foundOrInserted("Relation", element.id);
        relation->takeValueForKey(osmText(inner).get(), &"innerWayIds"_key);
        relation->takeValueForKey(osmText(outer).get(), &"outerWayIds"_key);
        relation->takeValueForKey(Number::numberWithFloat(static_cast<float>(bounds.left)).get(), &"left"_key);
        relation->takeValueForKey(Number::numberWithFloat(static_cast<float>(bounds.bottom)).get(), &"bottom"_key);
        relation->takeValueForKey(Number::numberWithFloat(static_cast<float>(bounds.right)).get(), &"right"_key);
        relation->takeValueForKey(Number::numberWithFloat(static_cast<float>(bounds.top)).get(), &"top"_key);
        // The key becomes the prefix of the kind: landuse "forest" is stored as "landuse_forest",
        // and natural "grassland" without a landuse tag as "natural_grassland".
        relation->takeValueForKey(osmText(landuse ? u"landuse_" + *landuse : u"natural_" + *natural).get(), &"kind"_key);
    }

    OVEditingContext& context_;
    OVModel& model_;
    // By entity name, then public ID: stored objects met so far and those made in this pass,
    // inserted or about to be. The references held here also keep the objects alive for the pass.
    std::unordered_map<std::string, std::unordered_map<int64_t, Ref<OVObject>>> known_;
    // Ids the database did not hold when they were prefetched. Entries are not removed when an
    // object is made later, so this set means something only after known_ has been asked.
    std::unordered_map<std::string, std::unordered_set<int64_t>> missing_;
    std::map<std::string, int> made_;
    std::unordered_map<OVObject*, bool> relinkable_;
};

// What a pass reports to importOSM. The result is false when the reader ran out of complete
// elements and true when it stopped at the threshold. tooLong holds the reader's exception until
// the elements before it have been saved.
struct OSMImportPass {
    bool result = true;
    std::exception_ptr tooLong;
};

// Reads the complete elements at the front of the text into the context and removes them.
OSMImportPass importOSMElements(MutableString& text, OVEditingContext& context, bool scanCompletely)
{
    // An ordinary pass stops once 3000 characters or fewer remain and leaves them for the next
    // chunk; a complete scan goes on until nothing remains. The loop tests this after reading, so
    // at least one element is tried even in a short text.
    const size_t threshold = scanCompletely ? 0 : 3000;
    OSMImportPass pass;
    OSMElementImporter importer(context);
    // The reader looks directly into the text's characters, so the text must not change until
    // reading is over. The elements own their strings and stay valid after the text is shortened.
    VIZOSMElementReader reader(text.characters(), true);
    // The pass's elements are read first, so that the nodes and ways among them are looked up at
    // once.
    std::vector<VIZOSMElement> elements;
    try {
        do {
            VIZOSMElement& element = elements.emplace_back();
            // The element is added before it is known whether one follows, so the empty entry has
            // to be removed again here, and likewise in the handler when the reader raises.
            if (!reader.next(element)) {
                elements.pop_back();
                SRLog("returnValue = NO");
                pass.result = false;
                break;
            }
        } while (reader.remaining() > threshold);
    } catch (const VIZOSMElementTooLong&) {
        elements.pop_back();
        // The exception is kept instead of passed on, so that the complete elements before the
        // overlong one are still imported. importOSM raises it again after saving.
        pass.tooLong = std::current_exception();
    }
    std::vector<int64_t> nodeIDs;
    std::vector<int64_t> wayIDs;
    std::vector<int64_t> relationIDs;
    std::vector<int64_t> memberWayIDs;
    for (const VIZOSMElement& element : elements) {
        if (!element.skipReason.empty())
            continue;
        if (element.name == u"node")
            nodeIDs.push_back(element.id);
        else if (element.name == u"way")
            wayIDs.push_back(element.id);
        else if (element.name == u"relation")
            relationIDs.push_back(element.id);
        for (const VIZOSMMember& member : element.members)
            if (member.type == u"way")
                memberWayIDs.push_back(member.ref);
    }
    // A way's tags decide later whether it is a highway; relations refer to ways only.
    importer.prefetch("Node", nodeIDs);
    // This relies on the node prefetch just before it, since the stored kinds help to decide which
    // nodes can have a copy.
    importer.prefetch("KindNode", importer.possiblyNamedNodeIDs(elements));
    importer.prefetch("Highway", wayIDs);
    // The member ways are appended only after the Highway lookup, because relations search for
    // their members as "Way" alone. The ids of the ways themselves are looked up under both
    // entities.
    wayIDs.insert(wayIDs.end(), memberWayIDs.begin(), memberWayIDs.end());
    importer.prefetch("Way", wayIDs);
    importer.prefetch("Relation", relationIDs);
    for (const VIZOSMElement& element : elements)
        importer.importElement(element);
    importer.logMade();
    // Only what the reader has consumed is removed, so an incomplete element at the end stays at
    // the front of the text for the next chunk. This must come after the last use of the reader,
    // whose view ends with this change.
    text.mutableCharacters().erase(0, reader.consumed());
    return pass;
}

// Drops the unsaved changes first and then the fetched objects, so that a repeated pass starts
// from what the database holds now and not from values read before the clash.
void discardUnsavedWork(OVEditingContext& context)
{
    context.rollback();
    context.discardFetchedObjects();
}

// Another writer took node keys this context drew: the next keys follow the greatest stored one.
void continueNodeKeysAfterTheGreatest(OVEditingContext& context)
{
    auto nodeEntity = context.model()->entityNamed(*"Node"_s);
    if (auto* database = dynamic_cast<OVDatabaseEditingContext*>(&context))
        database->fixPrimaryForEntity(*nodeEntity);
    const Ref<Object> greatestKey = context.maxForKey("nodeId"_key, *nodeEntity, nullptr);
    auto* greatest = as<Number>(nilForNull(greatestKey.get()));
    // A greatest key of 120 makes the counter 121; an empty table makes it 1.
    VIZChannel::setNodeCounter(greatest ? greatest->longLongValue() + 1 : 1);
}

} // namespace

int64_t VIZChannel::nodeCounter() { return osmImportNodeCounter; }
void VIZChannel::setNodeCounter(int64_t counter) { osmImportNodeCounter = counter; }
int64_t VIZChannel::highwayCounter() { return osmImportHighwayCounter; }
int64_t VIZChannel::wayCounter() { return osmImportWayCounter; }

void VIZChannel::setHighwayCounter(int64_t counter)
{
    SRLog("setHighwayCounter %lld", static_cast<long long>(counter));
    osmImportHighwayCounter = counter;
}

void VIZChannel::setWayCounter(int64_t counter)
{
    SRLog("setWayCounter %lld", static_cast<long long>(counter));
    osmImportWayCounter = counter;
}

// Runs a pass and saves it. On a clash of unique keys the text and the counters are put back and
// the same chunk is run again, up to the redo limit; other exceptions from saving are passed on
// after the unsaved work is discarded.
bool VIZChannel::importOSM(MutableString& text, OVEditingContext& context, bool scanCompletely)
{
    static std::mutex oneImportAtATime;
    // One lock for the process, because imports share the key counters, and putting them back
    // would undo the progress of another import. The mutex is not recursive, so importOSM must not
    // be called again from within a save. importOSMText takes it anew for each slice.
    std::lock_guard lock(oneImportAtATime);
    // The pass removes what it read from the text before anything is saved, so a redo needs this
    // full copy.
    const std::u16string kept = text.characters();
    const int64_t counters[] = {nodeCounter(), highwayCounter(), wayCounter()};
    for (int redo = 0;; ++redo) {
        OSMImportPass pass = importOSMElements(text, context, scanCompletely);
        SRLog("after importing %lld characters", static_cast<long long>(kept.size() - text.length()));
        try {
            if (context.hasChanges())
                context.saveChanges();
            else
                context.rollback();
        } catch (const Exception& exception) {
            // The comparison allows as many redos as the limit says: with a limit of 3, the passes
            // 0, 1 and 2 may be followed by another, and a clash in pass 3 is raised to the
            // caller.
            if (!isUniqueKeyClash(exception.reason()) || redo >= keyClashRedoLimit) {
                discardUnsavedWork(context);
                throw;
            }
            SRLog("reason %@", &exception.reason());
            discardUnsavedWork(context);
            text.mutableCharacters() = kept;
            osmImportNodeCounter = counters[0];
            osmImportHighwayCounter = counters[1];
            osmImportWayCounter = counters[2];
            // This has to follow the restoring of the counters, which would otherwise overwrite
            // the new node counter with the value that led to the clash.
            if (isPrimaryKeyClash(exception.reason()))
                continueNodeKeysAfterTheGreatest(context);
            SRLog("We redo the chunk (%d of %d) ...", redo + 1, keyClashRedoLimit);
            continue;
        }
        context.discardFetchedObjects();
        // By now the elements before the overlong one are saved and removed from the text, so the
        // caller gets the exception without losing them.
        if (pass.tooLong)
            std::rethrow_exception(pass.tooLong);
        return pass.result;
    }
}

// Feeds the text slice by slice, so that each slice is saved on its own and the context never
// holds the whole import. What a slice leaves unread stays in the buffer, and the next slice is
// appended to it.
bool VIZChannel::importOSMText(const String& osm, OVEditingContext& context)
{
    const std::u16string& whole = osm.characters();
    auto buffer = MutableString::string();
    for (size_t start = 0; start < whole.size(); start += importSliceLength) {
        // Appending stops at the end of the source, so the last slice may be shorter than the
        // others.
        buffer->mutableCharacters().append(whole, start, importSliceLength);
        SRLog("chunk result %d", importOSM(*buffer, context, false) ? 1 : 0);
    }
    // The passes above may leave up to 3000 characters or an incomplete element in the buffer.
    // This one reads to the end, and its result alone is answered. For an empty text it is the
    // only pass.
    const bool result = importOSM(*buffer, context, true);
    SRLog("result %d", result ? 1 : 0);
    return result;
}
