#pragma once

// What the controllers of the tests' plug-in "HookedControllers.bundle" give dropped files: the
// links table ("Hooked_LinksController") its rights, the folder of that name and, for a single
// file, the name; the container ("Hooked_ContainerController") other rights (its folder goes
// unused, as the container's base leaves it).
inline constexpr int hookedLinksPrivileges = 0644;
inline constexpr int hookedContainerPrivileges = 0640;
inline constexpr const char* hookedFolderName = "Hooked";
inline constexpr const char* hookedFileName = "hooked";
