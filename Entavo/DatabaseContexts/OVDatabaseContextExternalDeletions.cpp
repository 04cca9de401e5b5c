// Objects another client deleted leave this context: the objects that reached them through fired
// relationships stop holding them (their uncached derived values computed anew), and the editors
// drop them. An object with unsaved changes here stays (the next save meets the missing row as a
// conflict).

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVDirectUpdateSuppression.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"

#include <utility>
#include <vector>

void OVDatabaseEditingContext::objectsGotDeletedExternallyWithUserInfo(Dictionary* userInfo)
{
    assertMainThread();
    auto* entityName = userInfo ? as<String>(userInfo->objectForKey("entityName")) : nullptr;
    auto entity = entityName ? model()->entityNamed(*entityName) : nullptr;
    if (!entity) {
        SRLog("Deleted rows of %@ are ignored: the model of %@ has no such entity", entityName, databaseIdentifierString());
        return;
    }
    OVDirectUpdateSuppression suppression;
    if (auto* keys = as<Array>(userInfo->objectForKey("primaryKeys"))) {
        for (const auto& key : *keys) {
            auto* number = as<Number>(key.get());
            if (!number)
                continue;
            auto identity = OVObjectID::objectIDWithEntity(entity.get(), number->unsignedIntValue());
            if (updatedObjects_->objectForKey(*identity))
                continue;
            // The holders' derived values that are computed on every read follow at once.
            std::vector<std::pair<Ref<OVObject>, Ref<String>>> holders;
            if (Ref<OVObject> held = registeredObject(*identity); held
                && !dropReferencesToLeavingObject(*held, [&](OVObject& holder, const String& relationship) {
                       holders.emplace_back(&holder, String::withCharacters(relationship.characters()));
                   }))
                continue;
            removeObjectForObjectIDNullifyReferences(*identity, false);
            for (const auto& [holder, relationship] : holders)
                invalidateDependenciesOfObject(*holder, *relationship, true);
        }
    }
    const Selector tell("objectsGotDeletedExternallyWithUserInfo:");
    forEachEditor([&](OVEditingContextEditor& editor) {
        if (auto* object = dynamic_cast<Object*>(&editor); object && object->respondsToSelector(tell))
            object->perform(tell, {Ref<Object>(userInfo)});
    });
}
