#include "TessarineBundle/Contacts/Logic/ContactsWebPages.h"

#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Sessions/SRWebSession.h"

OVDisplayGroup* displayGroupOfOutlet(const WOPage& page, const char* outlet)
{
    auto ident = page.identForOutlet(*String::withUTF8(outlet));
    return page.markupCarrier() && ident ? page.markupCarrier()->displayGroupForIdent(ident.get()) : nullptr;
}

OVObject* databaseUserOfPage(const WOPage& page)
{
    auto* webSession = as<SRWebSession>(page.session());
    return webSession && webSession->logOnKind() == SRWebSession::LogOnKind::databaseUser ? webSession->databaseUser() : nullptr;
}
