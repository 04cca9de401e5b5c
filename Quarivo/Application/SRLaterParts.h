#pragma once

// The application controller's collaborators that are built later (the preferences pages, the
// inspector, the object browser, the resubmissions window, the open-file list, the desktop items'
// service provider). Each is looked up by class name; while a class is absent its step is skipped
// with one log line per class and process.
bool laterPartIsPresent(const char* className);
