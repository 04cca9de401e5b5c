#pragma once

#include "Platform/Core/Bundles/Bundle.h"

// The project key of the framework: its messages are looked up under it and its resources bundle
// is registered under it.
const String& entavoProjectKey();

// The framework's resources bundle ("EntavoResources.bundle": the message tables and the
// "basetypes" resource), registered under the project key "Entavo" on first use.
Ref<Bundle> entavoResourcesBundle();
