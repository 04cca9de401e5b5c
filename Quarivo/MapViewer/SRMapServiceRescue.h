#pragma once

class SRProtocol;
class String;

// The rescue service of the map servers, a program outside the system that ends a map service on
// request (bringing it back up is its own business). It serves the protocol
// "VarnocRescueProtocol" on its host at the port of the setting "RescueService_PORT" (47007);
// its two operations take nothing and answer nothing.
const SRProtocol& varnocRescueProtocol();

// Sends the operation ("killUMNService" or "killOSMService") to the rescue service on the host;
// answers whether it went out (NO without host or connection, logged).
bool askMapServiceRescue(const String* host, const char* operation);

// The restart actions of the map windows: the operation sent to the rescue service on the host of
// that setting, then message 32 ("Quarivo"); a beep without host or rescue service.
void restartMapServiceOfHostKey(const char* hostKey, const char* operation);
