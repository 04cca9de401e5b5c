#pragma once

#include "Platform/Core/Runtime/Ref.h"

class OVDatabaseEditingContext;
class OVObject;
class TXModule;

// The module "Website" of the application model: the website ("Website_Website": root folder,
// templates, company, base URL and sub folder, web adaptor host and port), its pages
// ("Website_WebsitePage": name, stored HTML or a document section, title prefix), its menu tree
// ("Website_Menu": title, link, page, order, external and invisible flags) and its news and video
// entries ("Website_Entry"), and the form "Website" in the menu group "Website". Made as meta rows
// of fixed identification ("Website." and the path) in a ROOT context and joined to the
// application; nothing saved. Answers the module, whose classes carry no time of change.
Ref<TXModule> insertWebsiteModuleRows(OVDatabaseEditingContext& context, OVObject& application);
