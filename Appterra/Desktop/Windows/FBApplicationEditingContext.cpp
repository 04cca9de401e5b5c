/*
 * Finds the editing context by casting the application's delegate, so a missing application,
 * delegate or adopter each give nil.
 */
#include "Appterra/Desktop/Windows/FBApplicationEditingContext.h"

#include "Platform/Gui/Application/Application.h"

OVEditingContext* applicationDelegateEditingContext()
{
    Application* application = Application::existingApplication();
    auto* adopter = application ? dynamic_cast<FBApplicationEditingContext*>(application->delegate()) : nullptr;
    return adopter ? adopter->editingContext() : nullptr;
}
