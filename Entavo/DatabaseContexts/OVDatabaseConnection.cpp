/*
 * Logs on by filling a new object-store model from the connection dictionary, starting a context
 * of the registered class on it and, when the schema may be updated, checking the result and
 * creating the base rows. The context is stored only as the last step, so a connection whose
 * log-on failed holds none and its saveChanges does nothing. A replacement context class has to be
 * set before the log-on that should use it. The check for an outdated schema works on a model and
 * channel of its own and needs no connection object.
 */
#include "Entavo/DatabaseContexts/OVDatabaseConnection.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXDatabase.h"
#include "Entavo/MetaObjects/TXType.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"

DEFINE_CLASS(OVDatabaseConnection, Object, );

namespace {

// Null until setContextClass is called, which contextClass() answers with the default. Only the
// address is kept, so the class object must outlive every later log-on.
const Class* connectionContextClass = nullptr;

} // namespace

void OVDatabaseConnection::setContextClass(const Class& contextClass) { connectionContextClass = &contextClass; }

const Class& OVDatabaseConnection::contextClass()
{
    return connectionContextClass ? *connectionContextClass : OVDatabaseEditingContext::staticClass();
}

OVDatabaseConnection::~OVDatabaseConnection()
{
    // Null after a failed log-on: those paths shut their context down themselves, so none is shut
    // down twice.
    if (editingContext_)
        editingContext_->shutdown();
}

Ref<OVDatabaseConnection> OVDatabaseConnection::connectionWithConnectionDictionary(const Dictionary& connectionDictionary, bool updateSchema,
    bool* changes)
{
    auto connection = make<OVDatabaseConnection>();
    return connection->initWithConnectionDictionary(connectionDictionary, updateSchema, changes) ? connection : nullptr;
}

bool OVDatabaseConnection::initWithConnectionDictionary(const Dictionary& connectionDictionary, bool updateSchema, bool* changes)
{
    assertMainThread();
    if (changes)
        *changes = false;
    auto model = OVModel::createObjectStoreModel();
    if (!model)
        return false;
    model->setValuesFromConnectionDic(connectionDictionary);
    model->setSessionName(ProcessInfo::processInfo().processName().get());

    // A class without a factory and an instance of an unrelated class both end up as null here and
    // fail the log-on below.
    auto context = as<OVDatabaseEditingContext>(contextClass().hasFactory() ? contextClass().createInstance() : nullptr);
    if (!context) {
        SRLog("%@ makes no database editing context", String::withUTF8(contextClass().name()));
        return false;
    }
    if (!context->initWithModel(model.get(), true, updateSchema)) {
        context->shutdown();
        return false;
    }
    if (updateSchema) {
        context->getPessimisticChannel();
        // The context's start ran the update already: what is still missing was refused or failed,
        // and the person is not asked a second time.
        if (context->databaseChannel()->schemaIsOutdatedForModel(*model)) {
            SRLog("The schema of %@ could not be brought up to date", context->databaseIdentifierString());
            context->shutdown();
            return false;
        }
        TXCategory::createCategoriesInEditingContext(*context);
        TXType::createBaseAndMetaTypesInEditingContext(*context);
        // The database's identity, which global ids carry, is its own from the start.
        TXDatabase::rootDatabaseWithEditingContext(*context);
        // Read before the save, because the new rows count as changes only until they are saved.
        if (changes)
            *changes = context->hasChanges();
        context->saveChanges();
    }
    editingContext_ = context;
    return true;
}

bool OVDatabaseConnection::schemaIsOutdated(const Dictionary& connectionDictionary)
{
    auto model = OVModel::createObjectStoreModel();
    auto channel = model ? OVDatabaseChannel::createChannelWithConnectionDic(connectionDictionary, false) : nullptr;
    // NO therefore also covers a missing model, a missing channel and a database without the user
    // table; it does not prove that the schema is complete.
    if (!channel || !channel->userTableExists())
        return false;
    model->setValuesFromConnectionDic(connectionDictionary);
    channel->customizeModel(*model);
    return channel->schemaIsOutdatedForModel(*model);
}

void OVDatabaseConnection::saveChanges()
{
    assertMainThread();
    if (editingContext_)
        editingContext_->saveChanges();
}
