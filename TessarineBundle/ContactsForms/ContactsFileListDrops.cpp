/*
 * Takes drops into a list of stored files by two routes that meet in addToFileList. File names and
 * delivered mails are first made into stored files, then added and opened; dragged objects exist
 * already, so they are looked up, filtered by entity and only added. The list's own editing
 * context serves both routes, and without one a drop does nothing.
 */
#include "TessarineBundle/ContactsForms/ContactsFileListDrops.h"

#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedFiles.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"

namespace {

// The files join the master object's (forced, on both sides: a file in another folder moves) and
// the list.
void addToFileList(OVDisplayGroup& files, const Array& added)
{
    if (added.count() == 0)
        return;
    // Only a detail list with a master object gets this step; in any other list the files are
    // merely inserted. A file the relationship holds already is passed over, so it is not added
    // there twice.
    if (auto* detail = as<OVDetailDataSource>(files.dataSource()); detail && detail->masterObject())
        for (const Ref<Object>& each : added)
            if (auto* file = as<OVObject>(each.get()); file && !detail->hasObject(*file))
                detail->masterObject()->addObjectToBothSidesOfRelationshipWithKey(file, *detail->detailKey(), false, true);
    // The list is given the whole array, including files for which the relationship step was
    // skipped.
    files.insertObjects(added);
}

void addAndOpen(OVDisplayGroup& files, const Array& made, FBMarkupController* form)
{
    // The files join the list before the first viewer opens, so a viewer shows a file that already
    // has its place. Without a form they are added but not opened.
    addToFileList(files, made);
    if (form)
        for (const Ref<Object>& file : made)
            form->openViewerForObject(file.get());
}

} // namespace

Ref<Array> contactsFileListDropTypes()
{
    return Array::withObjects({String::withUTF8(PasteboardType::Filenames), String::withUTF8(contactsObjectsPboardType)});
}

void dropOnFileList(OVDisplayGroup& files, Pasteboard& pasteboard, const String& type, FBMarkupController* form)
{
    OVEditingContext* context = contactsContextOf(&files);
    // A type the pasteboard does not offer ends the drop before anything is read or created.
    if (!context || !pasteboard.types()->containsObject(&type))
        return;
    if (type.isEqualToASCII(contactsObjectsPboardType)) {
        auto dropped = MutableArray::array();
        for (const Ref<OVObject>& object : droppedObjects(pasteboard, type, *context))
            if (object->isKindOfEntityNamed(*"Contacts_File"_s))
                dropped->addObject(object.get());
        addToFileList(files, *dropped);
    } else if (type.isEqualToASCII(PasteboardType::Filenames)) {
        addAndOpen(files, *createDroppedFiles(pasteboard, type, *context), form);
    }
}

void dropMailsOnFileList(OVDisplayGroup& files, const Dictionary& mailsByPath, FBMarkupController* form)
{
    // The bytes are at hand already, so neither the pasteboard nor the size limit for dropped mail
    // files comes into play.
    if (OVEditingContext* context = contactsContextOf(&files))
        addAndOpen(files, *createFilesFromPathToEMLDataDic(Contacts_File::blobManager(), mailsByPath, *context), form);
}
