#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Appterra/Framework/Appterra.h"
#include "Facetta/Desktop/Facetta.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/Quarivo.h"

DEFINE_CLASS(DesignModeTestWindow, Window, c.adopts<FormDesignModeWindow>(););
DEFINE_CLASS(ComponentCarrierTestView, View, );

void ensureQuarivo()
{
    static bool initialised = [] {
        Appterra::initialize_Appterra();
        Facetta::initialize_Facetta();
        Quarivo::initialize_Quarivo();
        return true;
    }();
    (void)initialised;
}
