/*
 * Reaches compression code in a loadable bundle by selector name, so nothing here links against
 * it. The two conversions share performOnData, which looks the selector up on each call and
 * therefore works as soon as the bundle has registered it.
 */
#include "Baserik/Sockets/SRCompression.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Runtime/Class.h"

#include <string>

namespace {

const Selector& zippedDataSelector()
{
    static const Selector selector("zippedData");
    return selector;
}

const Selector& unzippedDataSelector()
{
    static const Selector selector("unzippedData");
    return selector;
}

Ref<Data> performOnData(const Data& data, const Selector& selector)
{
    // Without this test, a selector that is not registered would be performed.
    if (!Data::staticClass().method(selector))
        return nullptr;
    return as<Data>(const_cast<Data&>(data).perform(selector));
}

} // namespace

bool dataCanCompress()
{
    return Data::staticClass().method(zippedDataSelector()) != nullptr;
}

bool loadCompressionBundle()
{
    if (dataCanCompress())
        return true;
    auto bundle = bundleWithName(*"SRZlibBundle"_s);
    if (!bundle) {
        SRLog("The compression bundle SRZlibBundle.bundle is not in the bundle folders");
        return false;
    }
    std::string error;
    if (!bundle->load(&error)) {
        SRLog("SRZlibBundle could not be loaded: %@", error);
        return false;
    }
    // Asked again because a bundle that loads need not have added the selector.
    return dataCanCompress();
}

Ref<Data> zippedData(const Data& self)
{
    return performOnData(self, zippedDataSelector());
}

Ref<Data> unzippedData(const Data& self)
{
    return performOnData(self, unzippedDataSelector());
}
