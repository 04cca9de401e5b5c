#pragma once

// The fixture of the data-source and display-group tests: customers with invoices in a context
// that also answers other clients' rows as the database context does (classId → entity, rows
// made into objects or applied to them), a recording association and a recorder of the groups'
// named notifications.

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/DisplayGroups/OVDisplayGroupObserving.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Entavo/tests/ObjectTestSupport.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Platform/Core/RunLoop/RunLoop.h"

#include <map>
#include <string>
#include <vector>

// Texts of objects or events, in order.
using GroupValues = std::vector<std::string>;

// Other clients' rows, as the database context answers them.
class TicketAnsweringContext : public InMemoryEditingContext {
public:
    using InMemoryEditingContext::InMemoryEditingContext;

    std::map<int, std::string> entityNamesByClassId;
    // The specification of the last store read.
    Ref<OVFetchSpecification> lastFetchSpecification;
    bool preloaded = false;
    GroupValues appliedRows;

    Ref<String> entityNameForClassId(const Number& classId) const override
    {
        auto found = entityNamesByClassId.find(classId.intValue());
        return found == entityNamesByClassId.end() ? nullptr : String::withUTF8(found->second);
    }

    bool isPreloadedEntity(const OVEntity&) const override { return preloaded; }

    Ref<Array> objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification, bool includeInsertion, int fetchMode) override
    {
        lastFetchSpecification = &fetchSpecification;
        return InMemoryEditingContext::objectsWithFetchSpecificationFetchMode(fetchSpecification, includeInsertion, fetchMode);
    }

    Ref<OVObject> insertObjectFromDic(const Dictionary& row, OVEntity& entity, OVObjectID*) override
    {
        if (auto known = objectWithPrimaryKey(row.objectForKey("txobjectId"), *entity.name(), true, true, 0))
            return known;
        auto object = createObjectForEntity(&entity);
        object->setValuesFromDic(row);
        registerFetchedObject(*object);
        return object;
    }

    // As the database context: the object leaves without being deleted and nobody is told.
    void removeObjectForObjectIDNullifyReferences(const OVObjectID& objectID, bool nullifyReferences) override
    {
        auto object = objectForObjectIDFetchMode(objectID, 0);
        if (object && (!nullifyReferences || dropReferencesToLeavingObject(*object)))
            forgetObject(*object);
    }

    bool updateObjectFromDic(const Dictionary& row, OVEntity&, OVObject* object, bool) override
    {
        appliedRows.push_back("update");
        object->setValuesFromDic(row);
        return true;
    }

    bool validateObjectFromDic(const Dictionary& row, OVEntity&, OVObject* object, bool) override
    {
        appliedRows.push_back("validate");
        object->validateValuesFromDic(row);
        return true;
    }
};

// An association as the window layer binds one: counts its deliveries with the group's mask, and
// answers the questions a group asks its observers.
class RecordingAssociation : public OVDelayedObserver, public OVDisplayGroupObserving {
    OBJECT_CLASS(RecordingAssociation)
public:
    void subjectChanged() override
    {
        auto changed = changedObjects();
        for (const auto& object : *changed)
            masks.push_back(notificationMaskForObject(object.get()));
    }
    bool shouldDisplayGroupChangeSelection(OVDisplayGroup*) override { return allowsSelectionChange; }
    void scrollSelectedRowsToVisible() override { ++scrolls; }
    void willSave() override { saves.push_back("will"); }
    void didSave() override { saves.push_back("did"); }

    // One mask per delivery and observed object.
    std::vector<uint32_t> masks;
    bool allowsSelectionChange = true;
    int scrolls = 0;
    GroupValues saves;
};

inline DEFINE_CLASS(RecordingAssociation, OVDelayedObserver, c.adopts<OVDisplayGroupObserving>(););

// The named notifications one group posts, in order.
struct GroupNotificationRecorder {
    explicit GroupNotificationRecorder(OVDisplayGroup& group)
    {
        for (const Key* name : {&OVDisplayGroupSelectionDidChangeNotification, &OVDisplayGroupSubjectChangedNotification,
                 &OVDisplayGroupObjectDeletedNotification, &OVDisplayGroupUpdatedCreatedRemovedNotification,
                 &OVDisplayGroupCreatedDicInsertionSuppressedNotification}) {
            tokens.push_back(NotificationCenter::defaultCenter().observe(name, &group,
                [this](Notification& notification) {
                    posted.push_back(notification.name()->utf8());
                    userInfos.push_back(notification.userInfo());
                }));
        }
    }

    int count(const String& name) const
    {
        int found = 0;
        for (const auto& each : posted)
            found += each == name.utf8();
        return found;
    }

    GroupValues posted;
    std::vector<Ref<Dictionary>> userInfos;
    std::vector<ObserverToken> tokens;
};

inline void runDisplayGroupPass() { RunLoop::main().runOnce(0); }

inline Ref<Array> sortedBy(const char* key, bool ascending = true)
{
    return Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text(key), ascending)});
}

// Three customers ("Alpha", "Beta", "Gamma") with invoices, in a context answering tickets.
struct DisplayGroupFixture : ObjectFixture {
    DisplayGroupFixture()
    {
        context->shutdown();
        ticketContext = make<TicketAnsweringContext>(model.get());
        ticketContext->entityNamesByClassId = {{7, "Test_Invoice"}};
        context = ticketContext;
        for (const char* name : {"Gamma", "Alpha", "Beta"})
            customers[name] = insert("Test_Customer", {{"name", text(name)}});
        const std::map<std::string, std::vector<std::string>> invoiceNumbers = {
            {"Alpha", {"A1", "A2"}}, {"Beta", {"B1", "B2", "B3"}}, {"Gamma", {}}};
        for (const auto& [customer, numbers] : invoiceNumbers)
            for (const auto& number : numbers)
                invoices[number] = insert("Test_Invoice", {{"number", text(number.c_str())}, {"customerId", customers[customer]->primaryKey()}});
        context->saveChanges();
    }

    ~DisplayGroupFixture()
    {
        for (auto& association : associations)
            OVObserverCenter::removeObserver(association.get());
    }

    Ref<RecordingAssociation> associate(OVDisplayGroup& group)
    {
        auto association = make<RecordingAssociation>();
        OVObserverCenter::addObserver(association.get(), &group);
        associations.push_back(association);
        return association;
    }

    // The group of all objects of the entity, sorted by the key and fetched.
    Ref<OVDisplayGroup> fetchedGroup(const char* entityName, const char* sortKey)
    {
        auto group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text(entityName), context.get());
        group->setSortOrderings(sortedBy(sortKey).get());
        group->fetch();
        return group;
    }

    static std::vector<std::string> valuesOf(const Array& objects, const char* key)
    {
        std::vector<std::string> values;
        for (const auto& object : objects) {
            auto value = object->valueForKey(*text(key));
            values.push_back(value ? descriptionOf(value.get())->utf8() : "nil");
        }
        return values;
    }

    Ref<TicketAnsweringContext> ticketContext;
    std::map<std::string, Ref<OVObject>> customers;
    std::map<std::string, Ref<OVObject>> invoices;
    std::vector<Ref<RecordingAssociation>> associations;
};
