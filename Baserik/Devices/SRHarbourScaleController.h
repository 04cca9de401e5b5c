#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

class Dictionary;
class SRProtocol;

// How the client reaches the forwarding service of a weighbridge: sendUDPRequest: (bytes) sends
// them to the scale and answers the scale's answer, or nil; sendUDPCommand: (bytes) only sends.
const SRProtocol& udpForwarderProtocol();

// Reads one weighing from a weighbridge through its forwarding service (an outside server reached
// over remote messaging), one connection per weighing.
class SRHarbourScaleController : public Object {
    OBJECT_CLASS(SRHarbourScaleController)
public:
    static Ref<SRHarbourScaleController> initWithHost(const String& host, int port);

    // Asks the scale for a weighing ("10") and answers the result of its telegram; nil when the
    // service cannot be reached, the scale does not answer or the telegram is too short.
    Ref<Dictionary> getWeightingDic();

    // A telegram of the scale read: "E1" or "E2" at its start are error reports ({"message",
    // "errorCode": the telegram}); otherwise at least 58 characters give "uniqueIdent" (characters
    // 3 to 8), "timestamp" (10 to 24, "%d%m%Y %H%M%S"), "weight" (26 to 32, a double) and "unit"
    // (34 and 35), the first value that cannot be read ending the dictionary. nil (logged) for a
    // shorter telegram.
    static Ref<Dictionary> weightingDicFromTelegram(const String& telegram);

private:
    Ref<String> host_;
    int port_ = 0;
};
