/*
 * Builds a database context for regression tests that can read but not save. The model is loaded
 * from the resources, pointed at the host and user from the settings, and then used to set up the
 * context. Each step that fails ends in null, so callers must test the result.
 */
#include "Quarivo/MapViewer/RegressionController.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

// The regression database's context: a save would select the writing channel of the database
// again, so it is refused here, with the changes kept.
class RegressionEditingContext : public OVDatabaseEditingContext {
    OBJECT_CLASS(RegressionEditingContext)
public:
    void saveChanges() override
    {
        // The base method is never called, so the changes stay in the context; the log line
        // remains even if a caller swallows the exception.
        SRLog("A save on the regression database was refused");
        throw GenericException("The regression database is read-only: nothing was saved.");
    }
};

DEFINE_CLASS(RegressionEditingContext, OVDatabaseEditingContext, );

Ref<OVDatabaseEditingContext> RegressionController::editingContextForRegressionTest()
{
    const Ref<String> name = "RARIRIVedizirada"_s;
    Ref<String> path = pathForResource(*name, "eomodeld"_s.get());
    Ref<OVModel> model = path ? OVModel::modelWithPath(*path) : nullptr;
    if (!model)
        return nullptr;
    Ref<String> host = settingString("RegressionHost", "");
    if (host->length() == 0)
        host = String::withUTF8(OVUDPMultiThreading::DefaultDataserverHost);
    // No user is built in: without one set there is no log-on.
    Ref<String> user = settingString("RegressionUserName", "");
    if (user->length() == 0) {
        SRLog("RegressionUserName is not set: no context for the regression database");
        return nullptr;
    }
    // Must come before initWithModel, which works with the host and log-on set here.
    model->setHost(host.get(), name.get(), nullptr, user.get(), settingString("RegressionPassword", "").get());
    Ref<OVDatabaseEditingContext> context = make<RegressionEditingContext>();
    if (!context->initWithModel(model.get(), true)) {
        // A context that failed to start is shut down before its last reference goes.
        context->shutdown();
        return nullptr;
    }
    // Called for its effect, as the result is unused: the context starts out on the reading
    // channel.
    context->getReadOnlyChannel();
    return context;
}
