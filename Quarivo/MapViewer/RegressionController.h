#pragma once

#include "Platform/Core/Runtime/Ref.h"

class OVDatabaseEditingContext;

// A read-only editing context on the regression database of the map and route services, for test
// code: the model directory "RARIRIVedizirada" (found by the resource search) on the database of
// that name at the host of the setting "RegressionHost" (the default data server host when
// empty), logged on as "RegressionUserName" with "RegressionPassword". The context reads through
// its read-only channel and refuses every save (GenericException, changes kept).
class RegressionController {
public:
    RegressionController() = delete;

    // Nil without the model directory, without a user name, or when the log-on fails. The caller
    // owns the context and shuts it down.
    static Ref<OVDatabaseEditingContext> editingContextForRegressionTest();
};
