/*
 * Pairs one database connection with the desktop opened over it. The factory connects first and
 * wraps only a connection that was made; the editing context is then read through that connection,
 * and the desktop is created from the context on the first request.
 */
#include "Quarivo/Application/SRApplicationConnection.h"

#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/Desktop/ObjectBrowserController.h"

DEFINE_CLASS(SRApplicationConnection, Object, );

SRApplicationConnection::SRApplicationConnection() = default;
SRApplicationConnection::~SRApplicationConnection()
{
    // Runs while databaseConnection_ is still held, since members are released only after this
    // body.
    if (objectBrowserController_)
        objectBrowserController_->shutdown();
}

Ref<SRApplicationConnection> SRApplicationConnection::initWithConnectionDictionary(const Dictionary& connectionDictionary)
{
    auto connection = OVDatabaseConnection::connectionWithConnectionDictionary(connectionDictionary, false);
    if (!connection)
        return nullptr;
    auto applicationConnection = make<SRApplicationConnection>();
    applicationConnection->databaseConnection_ = std::move(connection);
    return applicationConnection;
}

OVEditingContext* SRApplicationConnection::editingContext() const
{
    return databaseConnection_ ? databaseConnection_->editingContext() : nullptr;
}

ObjectBrowserController* SRApplicationConnection::openObjectBrowser()
{
    OVEditingContext* context = editingContext();
    // A second call skips this and shows the same desktop again; without a context none is made
    // and the answer is null.
    if (!objectBrowserController_ && context)
        objectBrowserController_ = ObjectBrowserController::initWithEditingContext(*context);
    if (objectBrowserController_)
        objectBrowserController_->showMainWin();
    return objectBrowserController_.get();
}
