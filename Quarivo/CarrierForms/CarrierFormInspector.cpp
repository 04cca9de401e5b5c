/*
 * Holds the one inspector of the process as an Object reference and casts it to the protocol on
 * each request.
 */
#include "Quarivo/CarrierForms/CarrierFormInspector.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/Object.h"

namespace {

Ref<Object>& installedInspectorObject()
{
    static Ref<Object> inspector;
    return inspector;
}

} // namespace

void setCarrierFormInspector(Object* inspector)
{
    // A refused object leaves the inspector installed before in place; null skips this test and
    // clears it.
    if (inspector && !dynamic_cast<CarrierFormInspector*>(inspector)) {
        SRLog("%@ does not adopt CarrierFormInspector and is not installed as the inspector", inspector);
        return;
    }
    installedInspectorObject() = inspector;
}

CarrierFormInspector* carrierFormInspector()
{
    return dynamic_cast<CarrierFormInspector*>(installedInspectorObject().get());
}
