#pragma once

// The collaborators of the application controller that are built later (the resubmissions window,
// the document windows). Each is looked up by class name; while a class is absent its step is
// skipped with one log line per class and process.
bool laterCollaboratorIsPresent(const char* className);
