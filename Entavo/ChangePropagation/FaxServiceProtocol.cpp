/*
 * Declares the signatures of the fax server's two remote operations, which differ only in how the
 * job's details are passed; the protocol is defined on the first call and shared by later ones.
 */
#include "Entavo/ChangePropagation/FaxServiceProtocol.h"

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

const SRProtocol& faxServiceProtocol()
{
    using P = SRProtocol;
    using Text = Ref<String>;
    static const SRProtocol& protocol = P::define("FaxServiceProtocol", {
        P::method<Text(Ref<Data>, Ref<Dictionary>)>("faxDocument:userInfo:"),
        P::method<Text(Ref<Data>, Text, Text, Text, Text, Text, Text, Text, bool, bool)>(
            "faxDocument:extension:number:email:subject:comment:company:attention:createCover:versatile:"),
    });
    return protocol;
}
