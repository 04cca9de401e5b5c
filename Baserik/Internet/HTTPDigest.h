#pragma once

// HTTP Digest authentication (RFC 2617) with quality of protection, as the camera client uses it.

#include "Platform/Core/Values/String.h"

// The parameters of a server's challenge that the answer needs.
struct HTTPDigestChallenge {
    Ref<String> nonce;
    Ref<String> realm;
    Ref<String> qop;
};

// Reads the value of a WWW-Authenticate header: a leading "Digest " is dropped, the rest split at
// ", ", and each parameter taken from the first part that begins with "name=", without enclosing
// double quotes. Missing parameters stay nil.
HTTPDigestChallenge digestChallengeFromHeader(const String& header);

// The Authorization value for the method and URI: "Digest " and username, realm, nonce, uri, qop,
// nc (always "00000001"), cnonce and response, the texts quoted except qop and nc.
Ref<String> digestAuthorization(const HTTPDigestChallenge& challenge, const String& method, const String& uri,
    const String& username, const String& password, const String& clientNonce);

// 16 random hexadecimal digits, new for every request.
Ref<String> newDigestClientNonce();
