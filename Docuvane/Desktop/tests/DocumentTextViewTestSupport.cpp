#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"

DEFINE_CLASS(DocumentWindowStandIn, Object, c.adopts<TextViewDelegate>(); c.method("showTOC:", &DocumentWindowStandIn::showTOC);
             c.method("printLaTeX", &DocumentWindowStandIn::printLaTeX););
