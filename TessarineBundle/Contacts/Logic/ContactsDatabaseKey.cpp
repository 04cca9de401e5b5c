/*
 * Joins four connection values of the context's model into one string that serves as a key.
 */
#include "TessarineBundle/Contacts/Logic/ContactsDatabaseKey.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

std::string contactsDatabaseKey(OVEditingContext& context)
{
    OVModel* model = context.model();
    Dictionary* connection = model ? model->connectionDictionary().get() : nullptr;
    std::string database;
    for (const char* key : {"adaptorName", "hostName", "databaseName", "pathToDatabase"}) {
        // A missing value still adds its line break, so the others keep their place: without a
        // host the second line is empty.
        Object* value = connection ? connection->objectForKey(key) : nullptr;
        database += (value ? value->description()->utf8() : std::string()) + '\n';
    }
    return database;
}
