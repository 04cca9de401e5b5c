// The document text view's sections written back into their records, and its save commands:
// into the database or the document file the window shows, a document file, a link file, an
// object-link file, and reverting.
#include "Docuvane/Desktop/SDMDocumentTextView.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>

namespace {

// The path a save panel of the title and type answers, or nil when cancelled.
Ref<String> runSaveDocumentPanel(const char* title, const char* fileType)
{
    auto panel = SavePanel::savePanel();
    panel->setPrompt(*"Save"_s);
    panel->setTitle(*String::withUTF8(title));
    panel->setRequiredFileType(String::withUTF8(fileType).get());
    // Any answer other than 1 counts as cancelled, and callers then stop without touching
    // anything.
    if (panel->runModalForDirectoryFile(nullptr, nullptr) != 1)
        return nullptr;
    return panel->filename();
}

// Message 1 of the document framework: the file could not be written.
void reportUnwrittenFile(const String& path)
{
    docuvaneResourcesBundle();
    Ref<String> format = SRErrorManager::messageForErrorCode(1, docuvaneProjectKey());
    // Only the file's name goes into the message, without its directories.
    SRErrorManager::inputMessage(*String::withFormat(format->utf8(), {path.lastPathComponent().get()}));
}

// Treats a missing key, the null object and an empty text alike, as nullptr. Values that are not
// strings are turned into text, so a port stored as the number 5432 gives "5432".
Ref<String> textOfKey(const Dictionary& dictionary, const char* key)
{
    Object* value = dictionary.objectForKey(key);
    if (!value || value == Null::null())
        return nullptr;
    Ref<String> text = value->description();
    return text->length() > 0 ? text : nullptr;
}

} // namespace

void SDMDocumentTextView::addAffectedSection(OVObject* section)
{
    if (!section)
        return;
    // Compares by identity, so a section edited many times is queued once. The list holds a
    // reference, which keeps the record alive until it is written.
    if (std::none_of(sectionsToBePopulated_.begin(), sectionsToBePopulated_.end(), [&](const Ref<OVObject>& each) { return each.get() == section; }))
        sectionsToBePopulated_.push_back(Ref<OVObject>(section));
}

void SDMDocumentTextView::addAffectedSections(const std::vector<OVObject*>& sections)
{
    for (OVObject* section : sections)
        addAffectedSection(section);
}

// Writes the queued sections from the storage into their records, the last one queued first, and
// leaves the queue empty. The save commands that write document content call it first, because
// they work from the records and not from the text on screen.
void SDMDocumentTextView::populateAffectedSectionsToEditingContext()
{
    SRLog("populateAffectedSectionsToEditingContext ...");
    TextStorage& storage = textStorage();
    while (!sectionsToBePopulated_.empty()) {
        Ref<OVObject> section = sectionsToBePopulated_.back();
        // The range is looked up only now, so edits made since the section was queued are
        // included.
        const Range range = SDMSection::rangeOfSection(section.get(), false, storage);
        SRLog("section %@ range {%lu, %lu}", section.get(), static_cast<unsigned long>(range.location), static_cast<unsigned long>(range.length));
        SDMSection::encodeAttributedString(storage, range);
        // Removed only after encoding, so a section whose encoding throws stays queued.
        sectionsToBePopulated_.pop_back();
    }
}

// Answers true only when the file was written. A view without a section counts as a failure and is
// reported the same way, with an empty message in the log.
bool SDMDocumentTextView::writeDocumentFileReporting(const String& path)
{
    OVObject* root = section();
    std::string message;
    if (root && SDMSection::writeDocumentFile(*root, path, message))
        return true;
    SRLog("The document file %@ was not written: %@", &path, String::withUTF8(message).get());
    reportUnwrittenFile(path);
    return false;
}

void SDMDocumentTextView::save(Object*)
{
    // Comes before the choice of destination, since both the file and the database are written
    // from the records.
    populateAffectedSectionsToEditingContext();
    // A view without a window has an empty path and so saves through its editing context.
    Ref<String> path = window() ? window()->representedFilename() : String::string();
    if (path->length() > 0) {
        SRLog("path '%@'", path.get());
        // A file that was not written keeps the undo history and the window's edited mark.
        if (!writeDocumentFileReporting(*path))
            return;
        // Reached only after the file was written, so a failed write does not save this context.
        if (SDMReadOnlyContext* flatFileContext = SDMRealmManager::sharedManager().flatFileContext())
            flatFileContext->saveChanges();
    } else if (OVEditingContext* context = editingContext()) {
        context->saveChanges();
    }
    if (SDMTextStorage* storage = documentStorage())
        storage->forgetAllUndoOperations();
}

void SDMDocumentTextView::saveToFile(Object*)
{
    SRLog("%@ saveToFile ...", this);
    // The path is asked for first, so cancelling leaves even the queued sections unwritten.
    Ref<String> path = runSaveDocumentPanel("Save Document", "tsrd");
    if (!path)
        return;
    populateAffectedSectionsToEditingContext();
    OVObject* root = section();
    std::string message;
    // This text serves the log and the test for something to write; the file itself is written
    // from the root section by writeDocumentFileReporting.
    Ref<String> xml = root ? SDMSection::documentFileText(*root, message) : nullptr;
    SRLog("xml:\n%@", xml.get());
    bool written = true;
    if (xml && xml->length() > 0) {
        written = writeDocumentFileReporting(*path);
        if (written)
            Workspace::revealFile(*path);
        // Runs whether or not the file was written; only revealing the file and clearing the undo
        // history depend on that.
        if (OVEditingContext* context = editingContext())
            context->saveChanges();
    } else if (!message.empty()) {
        SRLog("%@", String::withUTF8(message).get());
        reportUnwrittenFile(*path);
        written = false;
    }
    // A file that was not written keeps the undo history.
    if (SDMTextStorage* storage = documentStorage(); storage && written)
        storage->forgetAllUndoOperations();
}

// Writes no document text, only what is needed to find the root record again: where the database
// is and which record it is.
void SDMDocumentTextView::saveLink(Object*)
{
    SRLog("%@ saveLink ...", this);
    Ref<String> path = runSaveDocumentPanel("Save Document", "tsrl");
    if (!path)
        return;
    OVEditingContext* context = editingContext();
    OVModel* model = context ? context->model() : nullptr;
    // Without a context, model or connection an empty dictionary stands in, so the lookups below
    // answer nullptr and the command ends in a beep.
    Ref<Dictionary> connection = model && model->connectionDictionary() ? Ref<Dictionary>(model->connectionDictionary().get()) : Dictionary::dictionary();
    Ref<String> host = textOfKey(*connection, "hostName");
    Ref<String> port = textOfKey(*connection, "port");
    Ref<String> database = textOfKey(*connection, "databaseName");
    OVObject* root = section();
    OVObjectID* identity = root ? root->objectID() : nullptr;
    Ref<String> identityText = identity ? identity->stringRepresentation() : nullptr;
    SRLog("hostName %@ port %@ databaseName %@ objectIDRepresentation %@", host.get(), port.get(), database.get(), identityText.get());
    // A host, an identity and at least one of port and database name are required: a host with
    // port 5432 is enough, a host alone is not.
    if (!host || (!port && !database) || !identityText) {
        SRLog("connectionDictionary %@", connection.get());
        Application::beep();
        return;
    }
    auto link = MutableDictionary::dictionary();
    link->setObjectForKey(host.get(), "hostName");
    // Port and database name are optional one at a time, and an absent one gets no entry.
    if (port)
        link->setObjectForKey(port.get(), "port");
    if (database)
        link->setObjectForKey(database.get(), "databaseName");
    link->setObjectForKey(identityText.get(), "objectIDRepresentation");
    // The stable identity: another process reaches the same record by it.
    if (Ref<String> external = identity->externalRepresentationWithEditingContext(context))
        link->setObjectForKey(external.get(), "objectExternalRepresentation");
    // The file holds the dictionary's printed form as UTF-8; a failed write is reported by the
    // file's name.
    if (!link->description()->writeToFile(*path, true, StringEncoding::UTF8))
        reportUnwrittenFile(*path);
}

void SDMDocumentTextView::saveAs(Object*)
{
    Ref<String> path = runSaveDocumentPanel("Save", "sdm");
    if (!path)
        return;
    OVObject* root = section();
    OVObjectID* identity = root ? root->objectID() : nullptr;
    Ref<String> text = identity ? identity->stringRepresentation() : nullptr;
    // Only the string form of the root section's identity is written. A missing section or
    // identity gives the same message as a failed write, and the tests run left to right, so a
    // null text is never written.
    if (!text || !text->writeToFile(*path, true, StringEncoding::UTF8))
        reportUnwrittenFile(*path);
}

void SDMDocumentTextView::revert(Object*)
{
    if (OVEditingContext* context = editingContext())
        context->refetch();
    // The undo steps belong to the text as it was before the refetch, so they are dropped
    // afterwards.
    if (SDMTextStorage* storage = documentStorage())
        storage->forgetAllUndoOperations();
}
