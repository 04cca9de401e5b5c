/*
 * Answers the challenge of HTTP Digest authentication. The challenge header is first cut into
 * nonce, realm and qop; these then pass, with the user's name and password, the request's method
 * and URI and a client nonce, through three MD5 hashes into one header value. The password enters
 * the first hash only and does not itself appear in the result.
 */
#include "Baserik/Internet/HTTPDigest.h"

#include "Baserik/Strings/MD5Extension.h"
#include "Platform/Core/Collections/Array.h"

#include <random>

namespace {

constexpr const char* NonceCount = "00000001";

Ref<String> digestParameter(const Array& parts, const String& name)
{
    Ref<String> prefix = String::format("%@=", &name);
    for (const Ref<Object>& element : parts) {
        auto* part = as<String>(element.get());
        if (!part || !part->hasPrefix(*prefix))
            continue;
        Ref<String> value = part->substringFromIndex(prefix->length());
        // The length test keeps a lone quote character from counting as both the opening and the
        // closing one. realm="cam" gives cam, and qop=auth stays auth.
        if (value->length() >= 2 && value->hasPrefix(*"\""_s) && value->hasSuffix(*"\""_s))
            return value->substringWithRange(Range {1, value->length() - 2});
        return value;
    }
    return nullptr;
}

} // namespace

HTTPDigestChallenge digestChallengeFromHeader(const String& header)
{
    Ref<String> rest = header.hasPrefix(*"Digest "_s) ? header.substringFromIndex(7) : Ref<String>(as<String>(header.copy()));
    Ref<Array> parts = rest->componentsSeparatedByString(*", "_s);
    return {digestParameter(*parts, *"nonce"_s), digestParameter(*parts, *"realm"_s), digestParameter(*parts, *"qop"_s)};
}

Ref<String> digestAuthorization(const HTTPDigestChallenge& challenge, const String& method, const String& uri,
    const String& username, const String& password, const String& clientNonce)
{
    Ref<String> ha1 = md5(*String::format("%@:%@:%@", &username, challenge.realm, &password));
    Ref<String> ha2 = md5(*String::format("%@:%@", &method, &uri));
    // The nonce count, client nonce and qop hashed here must be the same texts as those sent
    // below, because the server repeats the calculation from the header.
    Ref<String> response = md5(*String::format("%@:%@:%s:%@:%@:%@", ha1, challenge.nonce, NonceCount, &clientNonce, challenge.qop, ha2));
    return String::format(
        "Digest username=\"%@\", realm=\"%@\", nonce=\"%@\", uri=\"%@\", qop=%@, nc=%s, cnonce=\"%@\", response=\"%@\"",
        &username, challenge.realm, challenge.nonce, &uri, challenge.qop, NonceCount, &clientNonce, response);
}

Ref<String> newDigestClientNonce()
{
    // Each thread seeds a generator of its own at first use, so no lock is needed.
    static thread_local std::mt19937_64 generator {std::random_device {}()};
    return String::format("%016llx", static_cast<unsigned long long>(generator()));
}
