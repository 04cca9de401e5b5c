#pragma once

#include "Platform/Core/Bundles/Bundle.h"

// The project key of the application kit, under which its resources bundle is registered.
const String& appterraProjectKey();

// The kit's resources bundle ("AppterraResources.bundle": the typesetting scripts), registered
// under the project key "Appterra" on first use.
Ref<Bundle> appterraResourcesBundle();
