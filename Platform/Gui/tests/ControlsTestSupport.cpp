/*
 * Registers ActionRecorder with the runtime, mapping "takeAction:" to its method.
 */
#include "ControlsTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(ActionRecorder, Object, c.method("takeAction:", &ActionRecorder::takeAction););
