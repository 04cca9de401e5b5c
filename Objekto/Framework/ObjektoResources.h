#pragma once

#include "Platform/Core/Bundles/Bundle.h"

// The project key of the framework, under which its resources bundle is registered.
const String& objektoProjectKey();

// The framework's resources bundle ("ObjektoResources.bundle": the "Meta" model directory),
// registered under the project key "Objekto" on first use.
Ref<Bundle> objektoResourcesBundle();
