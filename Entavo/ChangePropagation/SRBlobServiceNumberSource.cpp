/*
 * Draws document numbers from the blob service and gives them back, through the shared default
 * client, with remote failures reduced to a logged nil. Static initialization hands
 * TXObjectCounting a provider function, and that function decides from the host setting whether a
 * source is made at all. The three methods wrap their client call in a lambda for answerOrNil, so
 * the handling of exceptions sits in one place.
 */
#include "Entavo/ChangePropagation/SRBlobServiceNumberSource.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/MetaObjects/TXObjectCounting.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

namespace {

// The service's answer, or nil (logged) when the call raised: a failed draw must not end the save
// that asked for it differently from a refused one.
template <class Call>
Ref<Number> answerOrNil(const String& className, const char* what, Call call)
{
    try {
        return call();
    } catch (const Exception& exception) {
        SRLog("The blob service at %@:%d could not %s for %@: %s", SRBlobServiceClient::blobServiceHost(),
            SRBlobServiceClient::blobServicePort(), what, &className, exception.what());
        return nullptr;
    }
}

// A blob service counts the numbers once its host is set.
std::shared_ptr<TXDocumentNumberSource> configuredBlobServiceNumberSource()
{
    auto host = UserDefaults::standardUserDefaults().stringForKey(*"BlobService_IPADDRESS"_s);
    return host && host->length() ? std::make_shared<SRBlobServiceNumberSource>() : nullptr;
}

// The comma expression makes the registration part of initializing a constant. The function's
// address is passed, so the host setting is read when the provider runs, not here.
const bool blobServiceProviderRegistered = (TXObjectCounting::setServiceNumberSourceProvider(&configuredBlobServiceNumberSource), true);

} // namespace

Ref<Number> SRBlobServiceNumberSource::nextIdentForTXClassNamed(const String& className, const Object* hint)
{
    return answerOrNil(className, "draw a number", [&] { return SRBlobServiceClient::defaultManager().nextIdentForTXClassNamed(className, hint); });
}

Ref<Number> SRBlobServiceNumberSource::nextIdentForTXClassNamed(const String& className, const Object* hint, int32_t start)
{
    return answerOrNil(className, "draw a number",
        [&] { return SRBlobServiceClient::defaultManager().nextIdentForTXClassNamed(className, hint, start); });
}

void SRBlobServiceNumberSource::returnIdentForTXClassNamed(const String& className, const Object* hint, const Number& ident)
{
    auto taken = answerOrNil(className, "take a number back",
        [&] { return SRBlobServiceClient::defaultManager().returnIdentForTXClassNamed(className, hint, ident); });
    // Nil stands for both a refusal and a call that raised, because answerOrNil turns the second
    // into the first.
    if (!taken)
        SRLog("Document number %@ of %@ was not given back and stays unused", &ident, &className);
}
