/*
 * Lets tests steer a print through a probe object's fields. Small functions hand out the fields as
 * they are at the time of the call, so a test can change a field between prints. They are
 * registered as keys or as print hooks.
 */
#include "Appterra/tests/PrintTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

namespace {

Ref<String> probeCustomerName(AppterraPrintProbe& probe) { return probe.customerName; }
Ref<String> probeRawLaTeX(AppterraPrintProbe& probe) { return probe.rawLaTeX; }
Ref<String> probeResourceName(AppterraPrintProbe& probe) { return probe.resourceName; }
// Registered twice below, so the "identifier" key and the printResourceIdentifier hook give the
// same value.
Ref<String> probeIdentifier(AppterraPrintProbe& probe) { return probe.identifier; }
Ref<String> probeKind(AppterraPrintProbe& probe) { return probe.kind; }
Ref<Dictionary> probeWrappers(AppterraPrintProbe& probe) { return probe.wrappers; }

} // namespace

// The hooks are the probe's own registrations of the category's selectors.
DEFINE_CLASS(AppterraPrintProbe, Object,
    c.keyAccessor("customerName", &probeCustomerName);
    c.keyAccessor("rawLaTeX", &probeRawLaTeX);
    c.keyAccessor("resourceName", &probeResourceName);
    c.keyAccessor("identifier", &probeIdentifier);
    c.method("printResourceIdentifier", &probeIdentifier);
    c.method("printResourceKind", &probeKind);
    c.method("printResourceKindWrapperDic", &probeWrappers););
