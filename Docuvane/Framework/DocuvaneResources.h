#pragma once

#include "Platform/Core/Bundles/Bundle.h"

// The project key of the document framework: its messages are looked up under it and its
// resources bundle is registered under it.
const String& docuvaneProjectKey();

// The framework's resources bundle ("DocuvaneResources.bundle": the LaTeX document classes),
// registered under the project key "Docuvane" on first use.
Ref<Bundle> docuvaneResourcesBundle();
