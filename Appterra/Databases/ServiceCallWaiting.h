#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Support/FunctionRef.h"

class String;

// How long a call of an outside service may take before the progress panel shows, in seconds.
inline constexpr double ServiceCallPanelDelay = 0.5;

// Runs the call of an outside service so that a service that does not answer never freezes the
// application: the call runs on a thread of its own while the main thread waits. When it has not
// ended after ServiceCallPanelDelay, the progress panel shows the message (made only then: a
// message looked up for every quick call would cost more than the call) with Cancel enabled and
// runs its modal loop (the panel moves, the loop goes on). Cancel runs `abandon`, which must end
// the call (closing its connection), and answers NO once the call has ended. An exception of the
// call reaches the caller. Without a panel (a tool, another thread) the call runs right here.
bool runCancellableServiceCall(FunctionRef<Ref<String>()> message, FunctionRef<void()> call, FunctionRef<void()> abandon);
