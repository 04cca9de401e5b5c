#pragma once

// Logs "ERROR %i" with the current error number (errno).
void logLastError();
// Logs the text and adds it as a message to the error manager.
void logerror(const char* text);
