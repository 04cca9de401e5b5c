/*
 * Answers the blob service's calls by turning runtime objects into plain C++ values, handing them
 * to the file store or the document-number counters, and wrapping the result again. Missing
 * arguments are caught here, before they are dereferenced, and absent results become nil through a
 * few small converters. The store and the counters work on one SQLite database that the service
 * owns. A hold taken by an acquire call lasts beyond that call, until a later call gives it up.
 */
#include "Services/BlobService/BlobService.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

// Each selector has one colon per parameter of its method, in the same order, counting the
// parameters a method ignores. The two release selectors differ only in the username part, so they
// map to two C++ names.
DEFINE_CLASS(BlobService, Object,
    c.method("acquirePathWithFileId:username:osuser:", &BlobService::acquirePathWithFileId);
    c.method("releasePathWithFileId:username:", &BlobService::releasePathWithFileIdForUser);
    c.method("getPathWithFileId:username:osuser:", &BlobService::getPathWithFileId);
    c.method("releasePathWithFileId:", &BlobService::releasePathWithFileId);
    c.method("createFileWithData:filename:username:", &BlobService::createFileWithData);
    c.method("acquireContentsWithFileId:username:", &BlobService::acquireContentsWithFileId);
    c.method("getContentsWithFileId:username:", &BlobService::getContentsWithFileId);
    c.method("updateContents:fileId:username:", &BlobService::updateContents);
    c.method("finalizeContentsWithFileId:username:", &BlobService::finalizeContentsWithFileId);
    c.method("deleteFileWithFileId:username:", &BlobService::deleteFileWithFileId);
    c.method("removeFileWithFileId:username:", &BlobService::removeFileWithFileId);
    c.method("writeContents:externalName:", &BlobService::writeContents);
    c.method("uploadFileNamed:data:", &BlobService::uploadFileNamed);
    c.method("changePathExtensionOfFileWithFileId:newExtension:username:", &BlobService::changePathExtensionOfFileWithFileId);
    c.method("accessTimestampForFileWithFileId:", &BlobService::accessTimestampForFileWithFileId);
    c.method("modificationTimestampForFileWithFileId:", &BlobService::modificationTimestampForFileWithFileId);
    c.method("destPathForNewItem:", &BlobService::destPathForNewItem);
    c.method("nextIdentForTXClassNamed:hint:", &BlobService::nextIdentForTXClassNamed);
    c.method("nextIdentForTXClassNamed:hint:start:", &BlobService::nextIdentForTXClassNamedStart);
    c.method("returnIdent:forTXClassNamed:hint:", &BlobService::returnIdent););

namespace {

constexpr int64_t FirstDocumentNumber = 1;

Ref<String> pathAnswer(const std::optional<std::string>& path) { return path ? String::withUTF8(*path) : nullptr; }

Ref<Data> contentsAnswer(const std::optional<BlobFiles::Bytes>& contents) { return contents ? Data::withBytes(*contents) : nullptr; }

Ref<Date> timeAnswer(const std::optional<double>& seconds) { return seconds ? Date::dateWithTimeIntervalSince1970(*seconds) : nullptr; }

// Success is the number 1 and failure is nil, never a number 0, so callers have to test for nil.
Ref<Number> doneAnswer(bool done) { return done ? Number::numberWithInt(1) : nullptr; }

// Acquiring a file another user holds raises, so that the caller can offer a copy instead.
void refuseFileHeldByOther(BlobFiles& files, int64_t id, const std::string& user)
{
    // The holder is empty when the file is free or already held by this same user, so acquiring
    // twice as one user passes here.
    if (auto holder = files.otherHolder(id, user))
        throw Exception("SRBlobManagerFileIsBeingUsedException", "The file is being used by " + *holder + ".");
}

BlobFiles::Bytes bytesOf(const Data& data)
{
    auto* first = static_cast<const uint8_t*>(data.bytes());
    // The bytes are copied, so the result no longer depends on the Data object; a length of 0
    // gives an empty vector.
    return BlobFiles::Bytes(first, first + data.length());
}

// A counter's hint as the counters keep it: "" for none, else the text of a number or text.
std::string hintKey(const Object* hint)
{
    // No hint and an empty text give the same key, so the counters cannot tell them apart.
    if (!hint)
        return {};
    if (auto* text = as<const String>(hint))
        return text->utf8();
    // A number whose text is "7" gives the same key as the text "7".
    if (auto* number = as<const Number>(hint))
        return number->stringValue()->utf8();
    // Raising keeps a hint of another class from passing as "", which would use the counter that
    // has no hint.
    throw Exception("InvalidArgumentException", "a counter's hint is a number or a text, not a " + std::string(hint->className()));
}

} // namespace

// The store and the counters are built over database_, so it has to stay declared before them:
// members are constructed in declaration order and destroyed in reverse.
BlobService::BlobService(const std::string& folder)
    : database_(folder + "/BlobService.sqlite"), files_(database_, folder), counters_(database_)
{
}

Ref<String> BlobService::acquirePathWithFileId(Ref<Number> fileId, Ref<String> username, Ref<String>)
{
    if (!fileId || !username)
        return nullptr;
    // Asked first because acquirePath answers nullopt both for a missing file and for one held by
    // another user; this singles out the second case.
    refuseFileHeldByOther(files_, fileId->longLongValue(), username->utf8());
    return pathAnswer(files_.acquirePath(fileId->longLongValue(), username->utf8()));
}

Ref<String> BlobService::releasePathWithFileIdForUser(Ref<Number> fileId, Ref<String> username)
{
    if (!fileId || !username)
        return nullptr;
    // The store takes the user by pointer, with null standing for whoever holds the file, so the
    // name is kept in a local that lives until the call is over.
    const std::string user = username->utf8();
    return pathAnswer(files_.releasePath(fileId->longLongValue(), &user));
}

Ref<String> BlobService::getPathWithFileId(Ref<Number> fileId, Ref<String>, Ref<String>)
{
    // Reading neither takes a hold nor checks one, so both names are ignored.
    return fileId ? pathAnswer(files_.path(fileId->longLongValue())) : nullptr;
}

Ref<String> BlobService::releasePathWithFileId(Ref<Number> fileId)
{
    return fileId ? pathAnswer(files_.releasePath(fileId->longLongValue(), nullptr)) : nullptr;
}

Ref<Number> BlobService::createFileWithData(Ref<Data> data, Ref<String> filename, Ref<String>)
{
    if (!data || !filename)
        return nullptr;
    // The store is not told who creates the file; a creator who wants to hold it has to acquire it
    // with the new identifier.
    return Number::numberWithLongLong(files_.create(bytesOf(*data), filename->utf8()));
}

Ref<Data> BlobService::acquireContentsWithFileId(Ref<Number> fileId, Ref<String> username)
{
    if (!fileId || !username)
        return nullptr;
    refuseFileHeldByOther(files_, fileId->longLongValue(), username->utf8());
    return contentsAnswer(files_.acquireContents(fileId->longLongValue(), username->utf8()));
}

Ref<Data> BlobService::getContentsWithFileId(Ref<Number> fileId, Ref<String>)
{
    return fileId ? contentsAnswer(files_.contents(fileId->longLongValue())) : nullptr;
}

Ref<String> BlobService::updateContents(Ref<Data> data, Ref<Number> fileId, Ref<String> username)
{
    if (!data || !fileId || !username)
        return nullptr;
    // There is no holder check that raises here, so from nil alone a caller cannot tell a missing
    // file from one held by another user.
    return pathAnswer(files_.update(bytesOf(*data), fileId->longLongValue(), username->utf8()));
}

Ref<Number> BlobService::finalizeContentsWithFileId(Ref<Number> fileId, Ref<String> username)
{
    // The && stops at the first missing argument, so a missing one gives the same nil as a refusal
    // by the store.
    return doneAnswer(fileId && username && files_.finalize(fileId->longLongValue(), username->utf8()));
}

Ref<Number> BlobService::deleteFileWithFileId(Ref<Number> fileId, Ref<String> username)
{
    if (!fileId || !username)
        return nullptr;
    const std::string user = username->utf8();
    return doneAnswer(files_.remove(fileId->longLongValue(), &user));
}

Ref<Number> BlobService::removeFileWithFileId(Ref<Number> fileId, Ref<String>)
{
    // Null in place of a user lifts the holder check that deleteFileWithFileId asks for; the
    // username passed in is not looked at.
    return doneAnswer(fileId && files_.remove(fileId->longLongValue(), nullptr));
}

Ref<String> BlobService::writeContents(Ref<Data> data, Ref<String> externalName)
{
    return data && externalName ? pathAnswer(files_.writeExternal(bytesOf(*data), externalName->utf8())) : nullptr;
}

Ref<Number> BlobService::uploadFileNamed(Ref<String> fileName, Ref<Data> data)
{
    return doneAnswer(fileName && data && files_.upload(fileName->utf8(), bytesOf(*data)));
}

Ref<String> BlobService::changePathExtensionOfFileWithFileId(Ref<Number> fileId, Ref<String> newExtension, Ref<String> username)
{
    if (!fileId || !newExtension || !username)
        return nullptr;
    return pathAnswer(files_.changeExtension(fileId->longLongValue(), newExtension->utf8(), username->utf8()));
}

Ref<Date> BlobService::accessTimestampForFileWithFileId(Ref<Number> fileId)
{
    return fileId ? timeAnswer(files_.accessTime(fileId->longLongValue())) : nullptr;
}

Ref<Date> BlobService::modificationTimestampForFileWithFileId(Ref<Number> fileId)
{
    return fileId ? timeAnswer(files_.modificationTime(fileId->longLongValue())) : nullptr;
}

Ref<String> BlobService::destPathForNewItem(Ref<String> itemName)
{
    return itemName ? pathAnswer(files_.newItemPath(itemName->utf8())) : nullptr;
}

Ref<Number> BlobService::nextIdentForTXClassNamed(Ref<String> className, Ref<Object> hint)
{
    // The constant is narrowed to the int parameter, which 1 fits. A nil class name is left for
    // the called method to catch.
    return nextIdentForTXClassNamedStart(className, hint, FirstDocumentNumber);
}

Ref<Number> BlobService::nextIdentForTXClassNamedStart(Ref<String> className, Ref<Object> hint, int start)
{
    if (!className)
        return nullptr;
    // The hint is read only after the class name check, so a nil class name answers nil even with
    // a hint that hintKey would refuse.
    return Number::numberWithLongLong(counters_.next(className->utf8(), hintKey(hint.get()), start));
}

Ref<Number> BlobService::returnIdent(Ref<Number> ident, Ref<String> className, Ref<Object> hint)
{
    // Class name and hint have to be those the number was drawn with, since together they pick the
    // counter it goes back to.
    return doneAnswer(ident && className && counters_.giveBack(className->utf8(), hintKey(hint.get()), ident->longLongValue()));
}
