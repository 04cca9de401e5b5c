// The map database: its model, the shared editing context and the automatic map rectangle.

#include "Mapestra/Tiles/VIZMapTile.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Mapestra/Entities/VIZEntityObject.h"
#include "Mapestra/Tiles/VIZCoordinateText.h"
#include "Mapestra/Tiles/VIZMapServerConfiguration.h"
#include "Mapestra/Tiles/VIZRect.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/Key.h"

#include <mutex>

namespace {

// A stored rough integer in degrees: as a 32-bit float divided by 10, rounded half up to
// hundredths.
Ref<DecimalNumber> degreesOfRoughInteger(const Object* value)
{
    auto* number = as<Number>(nilForNull(const_cast<Object*>(value)));
    // A stored 123 gives 12.3. Anything that is not a Number gives nil, which rectForRectString
    // treats as having no stored highways.
    return number ? decimalWithFloat(number->floatValue() / 10) : nullptr;
}

} // namespace

// Runs the whole load on each call. model() keeps the result of a single call, while
// createEditingContextWithHost calls again and writes its host and login into what it gets.
Ref<OVModel> VIZMapTile::createModel()
{
    auto path = pathForResource(*"VIZ"_s, &*"eomodeld"_s, *"Mapestra"_s);
    auto model = path ? OVModel::modelWithPath(*path) : nullptr;
    if (!model) {
        SRLog("The map model VIZ.eomodeld could not be read");
        return nullptr;
    }
    const auto logic = make<VIZEntityLogic>();
    for (const auto& entity : model->entities()) {
        // One logic object serves every entity that names a class of its own; entities with no
        // class name or with plain OVObject are left as they are.
        if (auto className = entity->className(); className && !className->isEqualToASCII("OVObject"))
            entity->setCustomInstance(logic.get());
    }
    // A road's kind or name changed by another client never counts as a conflict.
    if (auto highway = model->entityNamed(*"Highway"_s)) {
        highway->addOptimisticLockingBlackListAttribute("highway"_key);
        highway->addOptimisticLockingBlackListAttribute("name"_key);
    }
    return model;
}

// The static is initialised once, even when several threads call first. A failed load is kept too:
// nil then stays the answer for the life of the process. The static owns the model, so the pointer
// is only borrowed.
OVModel* VIZMapTile::model()
{
    static const Ref<OVModel> shared = createModel();
    return shared.get();
}

// Unlike model(), a failure is not kept: while shared is nil, each call tries again. The mutex
// stops two threads from creating two contexts, but it covers only this lookup, not what callers
// then do with the context.
OVEditingContext* VIZMapTile::editingContext()
{
    static std::mutex mutex;
    static Ref<OVEditingContext> shared;
    std::lock_guard guard(mutex);
    if (!shared)
        shared = createEditingContext();
    return shared.get();
}

Ref<OVEditingContext> VIZMapTile::createEditingContext()
{
    const VIZMapServerConfiguration* configuration = VIZMapServerConfiguration::shared();
    if (!configuration)
        return nullptr;
    return createEditingContextWithHost(configuration->host().get(), configuration->database().get(), nullptr, configuration->user().get(),
        configuration->password().get(), nullptr);
}

Ref<OVEditingContext> VIZMapTile::createEditingContextWithHost(const String* host, const String* database, const Object*,
    const String* username, const String* password, const String*)
{
    auto model = createModel();
    if (!model)
        return nullptr;
    // The host, login and session name go onto the model before the context is initialised with
    // it.
    model->setHost(host, database, nullptr, username, password, nullptr);
    model->setSessionName(ProcessInfo::processInfo().processName().get());
    auto context = make<OVDatabaseEditingContext>();
    if (!context->initWithModel(model.get(), true)) {
        SRLog("No map database context for %@ on %@", database, host);
        return nullptr;
    }
    return context;
}

// A text of four comma-separated parts is answered without asking the database, and it gives nil
// if a part is no number rather than falling back. Otherwise the rectangle spans the extreme rough
// edges of the highways that match the qualifier.
Ref<VIZRect> VIZMapTile::rectForRectString(const String* rectString, OVEditingContext& context, int32_t, OVQualifier* qualifier)
{
    if (rectString && rectString->componentsSeparatedByString(*","_s)->count() == 4)
        return VIZRect::rectWithString(*rectString);
    auto highway = context.model() ? context.model()->entityNamed(*"Highway"_s) : nullptr;
    if (!highway)
        return nullptr;
    auto left = degreesOfRoughInteger(context.minForKey("roughLeft"_key, *highway, qualifier).get());
    auto right = degreesOfRoughInteger(context.maxForKey("roughRight"_key, *highway, qualifier).get());
    auto bottom = degreesOfRoughInteger(context.minForKey("roughBottom"_key, *highway, qualifier).get());
    auto top = degreesOfRoughInteger(context.maxForKey("roughTop"_key, *highway, qualifier).get());
    if (!left || !right || !bottom || !top) {
        SRLog("No stored highways give a map rectangle");
        return nullptr;
    }
    // A single number is a southern limit.
    if (rectString) {
        auto limit = decimalCoordinate(*rectString);
        // The limit can only raise the bottom edge: with a stored bottom of 47.2, "48" moves it to
        // 48, while "40" or a text that is no number leaves 47.2.
        if (limit && limit->compare(*bottom) == ComparisonResult::Descending)
            bottom = limit;
    }
    // Edges become origin and size, as rectWithString expects: left 5.9 and right 15 give a width
    // of 9.1. The subtraction is decimal, so no binary rounding enters the text.
    return VIZRect::rectWithString(*String::format("%@,%@,%@,%@", left, bottom, right->decimalNumberBySubtracting(*left),
        top->decimalNumberBySubtracting(*bottom)));
}
