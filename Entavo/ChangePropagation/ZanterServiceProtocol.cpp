/*
 * Describes the messages of the ticket and cluster calls to the remote-messaging layer, with the
 * selector and C++ types of each, and defines the notification name that the header declares. The
 * protocol object is made at the first call and shared by later ones.
 */
#include "Entavo/ChangePropagation/ZanterServiceProtocol.h"

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

DEFINE_NOTIFICATION_NAME(OVObjectsGotModifiedExternallyNotification);

const SRProtocol& zanterServiceProtocol()
{
    using P = SRProtocol;
    using Dic = Ref<Dictionary>;
    using Text = Ref<String>;
    // Both registrations answer a text; the longer one adds the deleted objects and the
    // transaction version to the three dictionaries of the shorter. isAlive takes no argument and
    // answers a plain int rather than an object.
    static const SRProtocol& protocol = P::define("ZanterServiceProtocol", {
        P::method<Text(Dic, Dic, Dic, Dic, Ref<Number>)>(
            "registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:deletedObjectsDic:transactionVersion:"),
        P::method<Text(Dic, Dic, Dic)>("registerUpdatedObjectsDic:validatedObjectsDic:createdObjectsDic:"),
        P::method<Dic()>("entityNamesForTicketDic"),
        P::method<Dic(Text, Text, Text)>("createdUpdatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:"),
        P::method<Ref<Array>(Text, Text, Text, Ref<Array>)>("updatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:"),
        P::method<Dic(Text, Text, Text)>("validatedPrimKeyDicsForEntityNamed:ticket:primaryKeyName:"),
        P::method<Ref<Array>(Text, Text, Text, Ref<Array>)>("validatedDicsForEntityNamed:ticket:primaryKeyName:primaryKeys:"),
        P::method<int()>("isAlive"),
        P::method<Dic(Text)>("nextClusterMemberForDatabase:"),
    });
    return protocol;
}
