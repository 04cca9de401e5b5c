// Responses of pages besides the composed page: downloads, pictures, redirects and messages, the
// content types of file extensions, and the cache of table pictures (files under "cachedImages" of
// the document root, named in the object's "<key>CachedExtension").

#include "Baserik/Images/ImageConversion.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/HTML/WebbaraValueHTML.h"
#include "Webbara/Pages/WOContentTypes.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOPageExtension.h"
#include "Webbara/Pages/WOWebSettings.h"

#include <exception>

namespace {

// The most names tried for one picture before giving up.
constexpr int maximumCacheNameTries = 1000;

// A null object in the row and a value that is no text both come back as nil, so callers test for
// nil alone.
Ref<String> textValue(OVObject& object, const String& key) { return Ref<String>(as<String>(nilForNull(object.valueForKey(key)).get())); }

// Whether the text may stand as one file name of the cache folder.
bool isPlainFileName(const String& name)
{
    // The candidate name contains the row's primary key and the attribute key, and either may hold
    // any text. A slash would lead the file out of the cache folder, and a single or double dot
    // would name the folder itself or its parent.
    const auto& characters = name.characters();
    return !characters.empty() && characters.find(u'/') == std::u16string::npos && characters != u"." && characters != u"..";
}

// Sets the values on the object's row through a form context of their own and saves it, so the
// visitor's pending edits are neither saved nor rolled back. An object outside any application
// context (a context of its own already) takes them and saves only when nothing else is pending.
void saveCacheValues(OVObject& object, const std::vector<std::pair<Ref<String>, Ref<Object>>>& values)
{
    // An object edited in a form context leads to the application context behind that form. An
    // object that sits directly in an application context gives that one. Otherwise application
    // stays nil and the values go to the object itself.
    OVEditingContext* context = object.editingContext();
    auto* formContext = as<OVFormContext>(context);
    OVApplicationContext* application = formContext ? formContext->applicationContext() : as<OVApplicationContext>(context);
    try {
        if (!application) {
            // Asked before the values are taken, because taking them marks the context as changed
            // and would hide whether anything else was pending.
            const bool otherEdits = context && context->hasChanges();
            for (const auto& [key, value] : values)
                object.takeValueForKey(value.get(), key.get());
            // With other edits pending, the new values stay on the object unsaved and wait for the
            // next save of its context.
            if (context && !otherEdits && context->hasChanges())
                context->saveChanges();
            return;
        }
        // The cached name is the host's bookkeeping, not the visitor's change: it is saved as the
        // host's user even where the visitor may only read the row.
        Ref<OVObject> visitor(application->actingUser());
        // The visitor is held in a reference before the acting user is cleared, and the guard sets
        // it again on every way out, including an exception from the save. Without the guard the
        // rest of the request would run as the host's user.
        application->setActingUser(nullptr);
        ScopeGuard actAsVisitorAgain([&] { application->setActingUser(visitor.get()); });
        auto own = OVFormContext::formContextWithApplicationContext(*application);
        OVObjectID* objectID = object.objectID();
        // The row is fetched a second time, in the new form context, so that only this copy
        // carries the change. An object without an ID, or one whose row is not found, is saved
        // nowhere, and that counts as no error.
        auto row = objectID ? own->objectForObjectID(*objectID) : nullptr;
        if (row) {
            for (const auto& [key, value] : values)
                row->takeValueForKey(value.get(), key.get());
            own->saveChanges();
        }
        own->shutdown();
    } catch (const std::exception& exception) {
        // A failed save is only logged, since the picture file is already written and the current
        // response can use it. If the name did not reach the row, a later call finds that file in
        // place and moves on to the next suffix.
        SRLog("Save of the cached image name of %@ failed with %s", &object, exception.what());
    }
}

} // namespace

// Gives nil when no document root is set, when the folder does not exist, or when a plain file has
// its name. The folder is not created here, so a host without it gets no cached pictures.
Ref<String> WOPage::cachedImagesFolder()
{
    auto root = WOWebSettings::documentRootPath();
    if (!root)
        return nullptr;
    auto folder = root->stringByAppendingPathComponent(*String::withUTF8("cachedImages"));
    bool isDirectory = false;
    return FileManager::defaultManager().fileExistsAtPath(*folder, &isDirectory) && isDirectory ? folder : nullptr;
}

// Returns the file name of the object's picture in the cache folder, writing the file on first
// use. A name stored on the row is returned without a look at the disk. Otherwise the bytes are
// read or derived, a free name is sought, the file is written, and only then is the name saved on
// the row. For key "photo" the name is kept under "photoCachedExtension".
Ref<String> WOPage::ensureCachedImageForObject(OVObject& object, const String& key)
{
    auto cachedKey = String::format("%@CachedExtension", &key);
    auto cached = textValue(object, *cachedKey);
    // Only text with a file extension counts as a finished name. Other text falls through to a new
    // picture, and is handed back unchanged by some of the failure exits below.
    if (cached && cached->pathExtension()->length() > 0)
        return cached;
    Ref<Data> data(as<Data>(nilForNull(object.valueForKey(key)).get()));
    // Remembers that the row held no bytes of its own, so that derived bytes are stored on the row
    // together with the name.
    const bool derived = !data;
    if (derived)
        data = object.derivedDataForKey(key);
    if (!data) {
        SRLog("No value!");
        return cached;
    }
    // The type is read from the bytes and becomes the file's extension. Data of unknown type, a
    // missing folder or an object without primary key gives nil here, even when the row held some
    // older text.
    auto extension = imageType(*data);
    auto folder = cachedImagesFolder();
    auto primaryKey = object.primaryKey();
    if (!extension || !folder || !primaryKey)
        return nullptr;
    auto& files = FileManager::defaultManager();
    Ref<String> name;
    // The first attempt has no suffix and later ones count up. With primary key 42, key "photo"
    // and type "png" the names tried are "42-photo.png", "42-photo-1.png" and so on up to
    // "42-photo-999.png", and the first one not on disk is taken.
    for (int attempt = 0; attempt < maximumCacheNameTries && !name; ++attempt) {
        auto suffix = attempt == 0 ? String::string() : String::format("-%d", attempt);
        auto candidate = String::format("%@-%@%@.%@", primaryKey.get(), &key, suffix, extension);
        // The suffix cannot mend a name that is not plain, so the first such candidate ends the
        // search.
        if (!isPlainFileName(*candidate))
            return cached;
        if (!files.fileExistsAtPath(*folder->stringByAppendingPathComponent(*candidate)))
            name = candidate;
    }
    if (!name) {
        SRLog("No free name for the cached image of %@ in %@", &object, folder);
        return cached;
    }
    auto path = folder->stringByAppendingPathComponent(*name);
    // The file is written before the row is touched, so a failed write leaves no row naming a
    // picture that was not stored.
    if (!data->writeToFile(*path, true)) {
        SRLog("%@ could not be saved", path);
        return cached;
    }
    std::vector<std::pair<Ref<String>, Ref<Object>>> values {{cachedKey, name}};
    // Derived bytes go under the picture's own key, so that a later read finds them on the row and
    // need not derive them.
    if (derived)
        values.emplace_back(Ref<String>(const_cast<String*>(&key)), data);
    saveCacheValues(object, values);
    return name;
}

// The comparison is made in upper case and on the whole extension: "pdf", "Pdf" and "PDF" all give
// "application/pdf". An empty extension, or one not in the table such as "zip", is served as plain
// bytes.
Ref<String> WOPage::mimeTypeForExtension(const String& extension)
{
    static const std::pair<const char*, const char*> types[] = {{"HTML", "text/html"}, {"JSON", "application/json"}, {"CSV", "text/plain"},
        {"RUV", "text/ruv"}, {"PDF", "application/pdf"}, {"PNG", "image/png"}, {"GIF", "image/gif"}, {"BMP", "image/bmp"}, {"TIFF", "image/tiff"},
        {"JPG", "image/jpg"}, {"ODS", "application/vnd.oasis.opendocument.spreadsheet"},
        {"OTS", "application/vnd.oasis.opendocument.spreadsheet-template"}};
    auto upper = extension.uppercaseString();
    for (const auto& [name, type] : types)
        if (upper->isEqualToASCII(name))
            return String::withUTF8(type);
    return String::withUTF8("application/octet-stream");
}

namespace {

// A key never used before, for content registered in a session.
Ref<String> newContentKey() { return ProcessInfo::processInfo().globallyUniqueString(); }

Ref<Dictionary> responseOf(const char* contentType, Object* value)
{
    return Dictionary::withEntries({{String::withUTF8("contentType"), String::withUTF8(contentType)}, {String::withUTF8("value"), Ref<Object>(value)}});
}

// Builds the response form used throughout: "contentType" and "value". The type comes from the
// bytes themselves, so a wrong file name cannot mislabel a picture.
Ref<Dictionary> rawImage(Data& data)
{
    return Dictionary::withEntries({{String::withUTF8("contentType"), contentTypeForImageData(data)}, {String::withUTF8("value"), Ref<Object>(&data)}});
}

// Without a language dictionary, or without an entry in it, the English word stays. The result is
// already HTML and goes into the button's value as it is.
Ref<String> backLabel(const Dictionary* languageDic)
{
    auto back = String::withUTF8("Back");
    auto translated = languageDic ? SRInfoCenter::infoCenter().translationForKey(back.get(), languageDic) : nullptr;
    return htmlRepresentation(translated ? *translated : *back);
}

} // namespace

// Each entry is set only when there is something to say. Without data there is no "value", and
// without a file name there is no "contentDisposition" and the type falls back to plain bytes.
// "report.pdf" gives "application/pdf" and an attachment of that name.
Ref<Dictionary> WOPage::downloadWithData(Data* data, const String* filename, const Dictionary*) const
{
    auto response = MutableDictionary::dictionary();
    response->setObjectForKey(mimeTypeForExtension(filename ? *filename->pathExtension() : *String::string()).get(), "contentType");
    if (data)
        response->setObjectForKey(data, "value");
    if (filename)
        response->setObjectForKey(String::format("attachment; filename=%@", filename).get(), "contentDisposition");
    return response;
}

// Lets the bytes decide over the file name. A PNG handed in as "photo.tmp" is offered as
// "photo.png", provided the type is recognised; otherwise the name stays as given.
Ref<Dictionary> WOPage::downloadWithImageData(Data* data, const String* filename, const Dictionary* sessionInfo) const
{
    auto kind = data ? imageType(*data) : nullptr;
    Ref<String> name = filename && kind ? filename->stringByDeletingPathExtension()->stringByAppendingPathExtension(*kind) : Ref<String>(const_cast<String*>(filename));
    auto response = MutableDictionary::withDictionary(*downloadWithData(data, name.get(), sessionInfo));
    // Replaces the type that downloadWithData() took from the name. Bytes of unknown type thus go
    // out as plain bytes even when the file name ends in a picture extension.
    response->setObjectForKey(mimeTypeForExtension(kind ? *kind : *String::string()).get(), "contentType");
    return response;
}

// Has three outcomes: no data gives the plain error page, no back button gives the picture itself
// as the response, and otherwise an HTML page shows the picture above a button that steps back in
// the browser's history.
Ref<Dictionary> WOPage::pageWithImageData(Data* data, const String* title, const Dictionary* sessionInfo, bool backButton)
{
    if (!data)
        return pageWithMessage(*String::string(), nullptr, sessionInfo, nullptr, nullptr, false, nullptr);
    if (!backButton)
        return rawImage(*data);
    // The page holds only the picture's address, and the browser fetches the bytes in a request of
    // its own. They are therefore registered in the session first, under a fresh key so that two
    // pictures do not replace each other.
    auto key = newContentKey();
    auto ident = registerContentDicInSession(rawImage(*data).get(), *key);
    auto page = MutableString::withUTF8("<head>\n");
    if (title)
        page->appendFormat("<title>%@</title>\n", htmlRepresentation(*title));
    page->appendUTF8("</head><body><form>");
    page->appendString(*stringAfterReplacingCGIPrefixWithSessionInfo(*String::format("<img src=\"<CGIPREFIX>/%@/%@\">", ident ? ident : String::string(), key), sessionInfo));
    page->appendFormat("<br/><br/><input type=\"submit\" name=\"back\" value=\"%@\" onClick=\"history.go(-1);return true;\"/></form></body>", backLabel(languageDic_.get()));
    return htmlContentDic(*page);
}

// Redirects by an HTML page that refreshes after zero seconds. With idents "sss1" and "OrderPage"
// and the action "a=1", the address is the CGI prefix followed by "/sss1/OrderPage" and the action
// joined on with an ampersand. The prefix is still a placeholder in the text and is filled in by
// the last step.
Ref<Dictionary> WOPage::pageWithSessionIdent(const String& sessionIdent, const String& pageIdent, const String* action, const Dictionary* sessionInfo)
{
    auto suffix = action ? String::format("&%@", action) : String::string();
    auto page = String::format("<head>\n<title></title>\n<meta http-equiv=\"Content-type\" content=\"text/html; charset=utf-8\">\n"
                               "<meta http-equiv=\"refresh\" content=\"0; URL=<CGIPREFIX>/%@/%@%@\">\n</head><body></body>",
        escapedValueText(sessionIdent, false), escapedValueText(pageIdent, false), escapedValueText(*suffix, false));
    return htmlContentDic(*stringAfterReplacingPlaceholdersWithSessionInfo(*page, sessionInfo, nullptr));
}

// The other overloads end here. Without a template the result is a bare error page, and the
// picture, the path and the back button are ignored.
Ref<Dictionary> WOPage::pageWithMessage(const String& message, const String* imageHTML, const Dictionary* sessionInfo, const String* pageTemplate,
    const String* pagePath, bool backButton, const Dictionary* languageDic)
{
    auto messageHTML = htmlRepresentationReplaceLineFeeds(message, true);
    if (!pageTemplate)
        return htmlContentDic(*String::format("<head>\n<title>Ein Titel</title>\n</head><body><h1>Error</h1>Something went wrong:\n%@</body>", messageHTML));
    auto body = MutableString::string();
    // Without a back button the body is the message alone, so a given picture is left out too.
    if (!backButton) {
        body->appendString(*messageHTML);
    } else if (pagePath) {
        // With a page path the button posts to that page and so reaches the server again; without
        // one, the form below only steps back in the browser's history.
        body->appendFormat("<center><form action=\"<CGIPREFIX>%@\" method=\"POST\">\n%@%@\n<br/><br/><input type=\"submit\" name=\"back\" value=\"%@\"/></form></center>",
            escapedValueText(*pagePath, false), imageHTML ? imageHTML : String::string().get(), messageHTML, backLabel(languageDic));
    } else {
        body->appendFormat("<form>\n%@%@\n<br/><br/><input type=\"submit\" name=\"back\" value=\"%@\" onClick=\"history.go(-1);return true;\"/></form>",
            imageHTML ? imageHTML : String::string().get(), messageHTML, backLabel(languageDic));
    }
    std::u16string page = pageTemplate->characters();
    // The body goes in before the placeholders are replaced, because the form's action in it still
    // contains the CGI prefix placeholder. In the other order the button would post to a literal
    // placeholder.
    replaceAllOccurrences(page, u"<content/>", body->characters());
    return htmlContentDic(*stringAfterReplacingPlaceholdersWithSessionInfo(*String::withCharacters(std::move(page)), sessionInfo, nullptr));
}

Ref<Dictionary> WOPage::pageWithMessage(const String& message, const Dictionary* sessionInfo, const String* pagePath)
{
    // The user default picks the template without menus; otherwise emptyTemplate() decides by the
    // page and its session whether there is a menu.
    const bool suppressMenu = UserDefaults::standardUserDefaults().boolForKey(*String::withUTF8("suppressMenuOnMessagePage"));
    std::u16string pageTemplate = (suppressMenu ? reallyEmptyTemplate() : emptyTemplate())->characters();
    prepareTemplate(pageTemplate);
    return pageWithMessage(message, nullptr, sessionInfo, String::withCharacters(std::move(pageTemplate)).get(), pagePath, true, languageDic_.get());
}

Ref<Dictionary> WOPage::pageWithMessage(const String& message, Data* imageData, const Dictionary* sessionInfo, const String* pagePath)
{
    Ref<String> imageHTML;
    // The picture is registered in the session first and then shown by its address, like in
    // pageWithImageData(). Without a picture the image HTML stays nil and the message stands
    // alone.
    if (imageData) {
        auto key = newContentKey();
        auto ident = registerContentDicInSession(rawImage(*imageData).get(), *key);
        imageHTML = stringAfterReplacingCGIPrefixWithSessionInfo(
            *String::format("<img src=\"<CGIPREFIX>/%@/%@\" width=\"600\"><br/>", ident ? ident : String::string(), key), sessionInfo);
    }
    return pageWithMessage(message, imageHTML.get(), sessionInfo, emptyTemplate().get(), pagePath, true, languageDic_.get());
}

// Registers a resource picture under its own name instead of a fresh key, so that
// prepareImageReference() can write the address from the name alone. A resource that is not found
// or not readable registers nothing.
void WOPage::registerImageNamed(const String& name, const String& extension)
{
    auto path = pathForResource(name, &extension);
    auto data = path ? Data::withContentsOfFile(*path) : nullptr;
    if (data)
        registerContentDicInSession(rawImage(*data).get(), name);
}

// Replaces the picture's marks in the text by its address. The name "TX_logo" answers to both
// "#id_TX_logo#" and "#id_logo#", as only the part up to the first underscore may be dropped. The
// address still carries the CGI prefix placeholder, so the prefix has to be replaced after this
// call.
void WOPage::prepareImageReference(const String& name, std::u16string& text) const
{
    auto address = String::format("<CGIPREFIX>/%@/%@", sessionIdent() ? sessionIdent() : String::string(), &name)->characters();
    replaceAllOccurrences(text, String::format("#id_%@#", &name)->characters(), address);
    size_t underscore = name.characters().find(u'_');
    if (underscore != std::u16string::npos)
        replaceAllOccurrences(text, String::format("#id_%@#", name.substringFromIndex(underscore + 1))->characters(), address);
}
