/*
 * Keeps the web service's host, port, URL scheme and document root in one process-wide record that
 * the static getters and setters share. Setters copy the text they are given, so later changes to
 * a caller's string do not reach the settings, and nil clears a text.
 */
#include "Webbara/Pages/WOWebSettings.h"

#include "Platform/Core/Values/String.h"

namespace {

struct WebSettings {
    Ref<String> host;
    int port = -1;
    bool secureCGIPrefix = false;
    Ref<String> documentRootPath;
};

WebSettings& webSettings()
{
    // Built on first use, so it does not depend on the order of static initialisation.
    static WebSettings settings;
    return settings;
}

} // namespace

Ref<String> WOWebSettings::host() { return webSettings().host; }
void WOWebSettings::setHost(const String* host) { webSettings().host = host ? String::withCharacters(host->characters()) : nullptr; }
int WOWebSettings::port() { return webSettings().port; }
void WOWebSettings::setPort(int port) { webSettings().port = port; }
bool WOWebSettings::secureCGIPrefix() { return webSettings().secureCGIPrefix; }
void WOWebSettings::setSecureCGIPrefix(bool secure) { webSettings().secureCGIPrefix = secure; }
Ref<String> WOWebSettings::documentRootPath() { return webSettings().documentRootPath; }
void WOWebSettings::setDocumentRootPath(const String* path) { webSettings().documentRootPath = path ? String::withCharacters(path->characters()) : nullptr; }
