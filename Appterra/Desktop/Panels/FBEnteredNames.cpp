/*
 * Checks a typed name as a plain SQL identifier without a leading digit, and reports a refused one
 * through the error manager.
 */
#include "Appterra/Desktop/Panels/FBEnteredNames.h"

#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/SQL/OVSQLNames.h"

bool isAcceptableEnteredName(const String& name)
{
    if (!isPlainSQLIdentifier(name))
        return false;
    // Reading index 0 relies on the identifier test above having refused an empty name.
    char16_t first = name.characterAtIndex(0);
    return !(first >= u'0' && first <= u'9');
}

bool acceptEnteredName(const String& name)
{
    if (isAcceptableEnteredName(name))
        return true;
    appterraResourcesBundle();
    auto format = SRErrorManager::messageForErrorIdent(*"InvalidName"_s, appterraProjectKey());
    SRErrorManager::inputMessage(*String::format(format->utf8(), &name));
    return false;
}
