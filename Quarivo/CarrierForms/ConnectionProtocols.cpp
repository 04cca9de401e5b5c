#include "Quarivo/CarrierForms/ConnectionProtocols.h"

#include "Desivo/Connections/UIConnection.h"

bool isActionConnection(UIConnection* connection)
{
    return connection && (connection->maskForAspect(connection->aspect()) & UIConnection::actionMask);
}
