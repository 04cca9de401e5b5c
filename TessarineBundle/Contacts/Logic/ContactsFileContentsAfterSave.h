#pragma once

class OVObject;
class String;

// Stored contents move only with the database, through the outcome of the save of the files'
// context: the contents of a deleted file go once the save that deletes it committed (kept when
// the deletion is undone or discarded, or the removal fails: "Contacts_18", logged with the
// external name), and contents a save renamed take their former extension back when that save
// fails. The blob service is Contacts_File's.
namespace ContactsFileContentsAfterSave {

// From the delete check of a stored file whose contents lie in the blob service; the user is the
// one the service is asked for.
void removeOnceDeletionCommitted(OVObject& file, const String& user);
// From the save check, which renamed the contents from the former extension ("" for none).
void renameBackWhenSaveFails(OVObject& file, const String& formerExtension, const String& user);

} // namespace ContactsFileContentsAfterSave
