#pragma once

// The collaborators of the application controller and of the desktop that are built later (the
// preferences pages, the inspector, the resubmissions window and panel, the open-file list, the
// relations and permissions editors, saved queries). Each is looked up by class name; while a
// class is absent its step is skipped with one log line per class and process.
bool laterCollaboratorIsPresent(const char* className);
