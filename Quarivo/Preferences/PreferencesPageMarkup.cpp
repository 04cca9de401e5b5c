/*
 * Holds what the preferences pages share: building a page's view from its markup document, and
 * having stored defaults written to the process's settings file.
 */
#include "Quarivo/Preferences/PreferencesPageMarkup.h"

#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

View* loadPreferencesPageView(const char* document, Object& page, Ref<GSMarkupCarrier>& carrier)
{
    auto name = String::withUTF8(document);
    carrier = loadGSMarkupNamed(*name, &page);
    // A box that is missing or of another class gives a null view although the carrier is set, so
    // a caller must test the view, not the carrier.
    auto* box = carrier ? as<GSBox>(carrier->platformObjectForKey("box"_s.get())) : nullptr;
    View* pageView = box ? box->clientView() : nullptr;
    if (!pageView)
        SRLog("The preferences page %@ could not be loaded", name.get());
    return pageView;
}

void keepPreferences(std::initializer_list<const char*> keys)
{
    auto names = MutableArray::array();
    for (const char* key : keys)
        names->addObject(String::withUTF8(key).get());
    SRUserDefaults::keepStandardDefaultsInProcessFile(*names);
}
