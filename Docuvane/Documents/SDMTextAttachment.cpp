/*
 * Puts a carrier into document text as a single attachment character and finds the maker that
 * builds a carrier for an element name. Placing starts from the first replaced character: its font
 * and section join the carrier's own marks in a new dictionary, which the attachment character
 * then bears. Independently of that, a process-wide map behind one mutex holds the makers, and a
 * lookup copies the maker out before it is run.
 */
#include "Docuvane/Documents/SDMTextAttachment.h"

#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"

#include <map>
#include <mutex>

DEFINE_CLASS(SDMTextAttachment, TextAttachment);

Ref<String> SDMTextAttachment::elementContents() const { return String::string(); }

Ref<Image> SDMTextAttachment::image() const { return nullptr; }

Ref<FileWrapper> SDMTextAttachment::fileWrapper() const
{
    if (auto contents = TextAttachment::fileWrapper())
        return contents;
    auto picture = image();
    auto png = picture ? picture->bitmap().representationUsingType(BitmapImageFileType::PNG, nullptr) : nullptr;
    // Reached both when the kind shows no picture and when the picture yields no PNG data.
    if (!png)
        return nullptr;
    // Built anew at each call and not stored here, so a later call follows the picture as it is
    // then.
    auto wrapper = FileWrapper::regularFileWithContents(*png);
    OVObject* record = textObject();
    auto key = record ? record->primaryKey() : nullptr;
    wrapper->setFilename(String::format("Figure%@.%@", key.get(), "png"_s.get()).get());
    return wrapper;
}

Ref<Dictionary> SDMTextAttachment::attachmentAttributes(const Dictionary& first)
{
    // Starts empty, so whatever else the replaced text carried beyond font and section does not
    // pass to the attachment character.
    auto attributes = MutableDictionary::dictionary();
    if (auto* font = first.objectForKey(FontAttributeName))
        attributes->setObjectForKey(font, FontAttributeName);
    if (auto* section = first.objectForKey(SDMSectionAttributeName()))
        attributes->setObjectForKey(section, SDMSectionAttributeName());
    if (centresItsParagraph())
        attributes->setObjectForKey(make<ParagraphStyle>(2).get(), ParagraphStyleAttributeName);
    if (const String* kind = kindAttributeName())
        attributes->setObjectForKey(this, *kind);
    attributes->setObjectForKey(this, SDMPlatformAttachmentAttributeName());
    return attributes;
}

bool SDMTextAttachment::awakeInRange(Range range, MutableAttributedString& text, size_t& length)
{
    // A range may end exactly at the text's end: {5, 3} passes in a text of 8 characters and fails
    // in one of 7. On failure both text and `length` stay untouched.
    if (range.length == 0 || range.end() > text.length())
        return false;
    // Read before the replacement, which overwrites the character these attributes come from.
    Ref<Dictionary> attributes = attachmentAttributes(*text.attributesAtIndex(range.location, nullptr));
    text.beginEditing();
    text.replaceCharactersInRange(range, *make<AttributedString>(String::withCharacters(std::u16string(1, SDMAttachmentCharacter)), attributes.get()));
    text.endEditing();
    // The caller continues from this length: an element of 33 characters at 10 shrinks to one, so
    // what stood at 43 now stands at 11.
    length = 1;
    return true;
}

namespace {

struct CarrierMakers {
    std::mutex lock;
    std::map<std::string, SDMCarrierMaker> makers;
};

CarrierMakers& carrierMakers()
{
    // Constructed at first use, so makers may be registered during static initialisation of other
    // source files, whatever their order.
    static CarrierMakers makers;
    return makers;
}

} // namespace

void SDMCarrierRegistry::registerCarrier(const std::string& elementName, SDMCarrierMaker maker)
{
    CarrierMakers& registry = carrierMakers();
    std::lock_guard guard(registry.lock);
    // A second registration under the same name replaces the first.
    registry.makers[elementName] = std::move(maker);
}

void SDMCarrierRegistry::unregisterCarrier(const std::string& elementName)
{
    CarrierMakers& registry = carrierMakers();
    std::lock_guard guard(registry.lock);
    registry.makers.erase(elementName);
}

SDMCarrierMaker SDMCarrierRegistry::carrierMaker(const std::string& elementName)
{
    CarrierMakers& registry = carrierMakers();
    std::lock_guard guard(registry.lock);
    auto found = registry.makers.find(elementName);
    // The answer is a copy, so it stays callable after the name is unregistered.
    return found == registry.makers.end() ? SDMCarrierMaker() : found->second;
}

bool SDMCarrierRegistry::hasCarrier(const std::string& elementName)
{
    CarrierMakers& registry = carrierMakers();
    std::lock_guard guard(registry.lock);
    return registry.makers.count(elementName) > 0;
}

Ref<SDMTextAttachment> SDMCarrierRegistry::carrierForElement(const std::string& elementName, const SDMCarrierRequest& request)
{
    // Copied under the lock but called after it is released: std::mutex is not recursive, so a
    // maker that used the registry itself would otherwise deadlock, and a slow one would block
    // other threads.
    SDMCarrierMaker maker;
    {
        CarrierMakers& registry = carrierMakers();
        std::lock_guard guard(registry.lock);
        auto found = registry.makers.find(elementName);
        if (found == registry.makers.end())
            return nullptr;
        maker = found->second;
    }
    return maker(request);
}
