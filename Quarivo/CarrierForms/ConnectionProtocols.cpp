/*
 * Two tests on a connection that answer false for a null one; the outlet test also answers false
 * when no outlet is set.
 */
#include "Quarivo/CarrierForms/ConnectionProtocols.h"

#include "Desivo/Connections/UIConnection.h"
#include "Platform/Core/Values/String.h"

bool isActionConnection(UIConnection* connection)
{
    return connection && (connection->maskForAspect(connection->aspect()) & UIConnection::actionMask);
}

bool connectionOutletIs(UIConnection* connection, std::string_view outlet)
{
    return connection && connection->outlet() && connection->outlet()->utf8() == outlet;
}
