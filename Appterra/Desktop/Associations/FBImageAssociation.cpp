/*
 * Shows the image or image data kept under one key of the selected object, and stores what the
 * user drops on the view. A refresh runs from the display group to the view through
 * subjectChanged; a drop runs the other way through concludeDragOperation, where the attribute's
 * value class decides whether the view's own image or the dropped bytes are stored. Change
 * messages that name another property are held back before they reach the base class.
 * establishConnection makes the association the control's target, and breakConnection undoes this
 * and resets the view.
 */
#include "Appterra/Desktop/Associations/FBImageAssociation.h"

#include "Appterra/Desktop/Associations/FBObjectImageDisplay.h"
#include "Baserik/Images/ImageConversion.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Network/URLLoading.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/Control.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"

#include <chrono>

DEFINE_CLASS(FBImageAssociation, FBAssociation, c.adopts<DraggingDestination>(););

namespace {

// Dropped images over this size are reduced when a default resolution is set.
constexpr size_t largestUnreducedImage = 1000000;

// A dropped web address is read synchronously: a slow or large answer must not hold the window
// for long nor fill the memory.
URLLoadLimits droppedAddressLimits()
{
    URLLoadLimits limits;
    limits.timeout = std::chrono::seconds(20);
    limits.largestAnswer = FBImageAssociation::largestDroppedAddressAnswer;
    return limits;
}

// The dropped data and, for a file, its path: the last of the dropped file names, else the answer
// of a dropped http or https address, else PNG, else TIFF data.
Ref<Data> droppedData(Pasteboard& pasteboard, const Array& types, Ref<String>* path)
{
    auto offers = [&](const char* type) { return types.containsObject(String::withUTF8(type).get()); };
    // Once file names are offered, the other types are not tried: an empty list or an unreadable
    // file ends in nil even if PNG data is offered too.
    if (offers(PasteboardType::Filenames)) {
        Ref<Object> list = pasteboard.propertyListForType(*String::withUTF8(PasteboardType::Filenames));
        auto* names = as<Array>(list.get());
        auto* last = names && names->count() ? as<String>(names->objectAtIndex(names->count() - 1)) : nullptr;
        if (!last)
            return nullptr;
        *path = Ref<String>(last);
        // The path is already set here even if the read fails, so the caller must look at it only
        // after it has received data.
        Ref<Data> contents = Data::withContentsOfFile(*last);
        if (!contents)
            SRLog("The dropped file %@ cannot be read; nothing is stored", last);
        return contents;
    }
    if (offers(PasteboardType::URL)) {
        // A URL type without a string falls through to the PNG and TIFF data below, while an
        // address that cannot be read ends in nil.
        if (Ref<String> address = pasteboard.stringForType(*String::withUTF8(PasteboardType::URL))) {
            Ref<String> error;
            Ref<Data> contents = dataWithContentsOfURL(*address, droppedAddressLimits(), &error);
            if (!contents)
                SRLog("The dropped address is not read, nothing is stored: %@", error.get());
            return contents;
        }
    }
    if (offers(PasteboardType::PNG))
        if (auto data = pasteboard.dataForType(*String::withUTF8(PasteboardType::PNG)))
            return data;
    return offers(PasteboardType::TIFF) ? pasteboard.dataForType(*String::withUTF8(PasteboardType::TIFF)) : nullptr;
}

bool offersUsableType(const Array& types)
{
    for (const char* type : {PasteboardType::Filenames, PasteboardType::URL, PasteboardType::TIFF, PasteboardType::PNG})
        if (types.containsObject(String::withUTF8(type).get()))
            return true;
    return false;
}

} // namespace

const Array& FBImageAssociation::aspects() const
{
    static const Ref<Array> list = aspectList({"value"});
    return *list;
}

Image* FBImageAssociation::previewImage()
{
    // Loaded once, on first use. A missing resource is remembered as nil too, so the lookup is not
    // repeated. The static keeps the image alive, which lets the method return a plain pointer.
    static const Ref<Image> preview = [] {
        Ref<String> path = pathForResource(*"Preview"_s, &"tiff"_key, *"AppterraDesktop"_s);
        return path ? Image::imageWithContentsOfFile(*path) : nullptr;
    }();
    return preview.get();
}

void FBImageAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    // Any control it binds (a form's map view too) has the association as target.
    if (auto* control = as<Control>(displayObject())) {
        control->setTarget(this);
        // This class registers no click method, so the control gets a target without an action.
        control->setAction(std::nullopt);
    }
}

void FBImageAssociation::breakConnection()
{
    // The association lives as long as its connection, so this comes before anything is taken
    // down: the rest of the method still uses the object.
    keepAliveUntilEndOfEvent();
    if (auto* control = as<Control>(displayObject()))
        control->setTarget(nullptr);
    if (auto* view = as<ImageView>(displayObject())) {
        view->setImage(nullptr);
        // subjectChanged turns this off when nothing is selected; without the reset the view could
        // stay locked after the association has gone.
        view->setEditable(true);
    }
    FBAssociation::breakConnection();
}

bool FBImageAssociation::concernsOtherProperty(uint32_t mask, Dictionary* userInfo) const
{
    // The mask must equal valuesMask exactly. A mask with further bits may report more than the
    // named property, so such a change is passed on, as is one without user info or without a
    // property name.
    if (!userInfo || mask != OVDisplayGroup::valuesMask)
        return false;
    auto* property = as<String>(userInfo->objectForKey("propertyName"));
    String* key = displayGroupKeyForAspect("value"_key);
    return property && key && !property->isEqualToString(key);
}

void FBImageAssociation::objectWillChange(Object* object, uint32_t mask, Dictionary* userInfo)
{
    // The same test guards objectDidChange, so the base class gets both messages of a change or
    // neither.
    if (!concernsOtherProperty(mask, userInfo))
        FBAssociation::objectWillChange(object, mask, userInfo);
}

void FBImageAssociation::objectDidChange(Object* object, uint32_t mask, Dictionary* userInfo)
{
    if (!concernsOtherProperty(mask, userInfo))
        FBAssociation::objectDidChange(object, mask, userInfo);
}

void FBImageAssociation::subjectChanged()
{
    auto* view = as<ImageView>(displayObject());
    OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key);
    String* key = displayGroupKeyForAspect("value"_key);
    if (!view || !displayGroup || !key)
        return;
    Object* selected = displayGroup->selectedObject();
    // The null value counts as missing, so it also leads to the derived data below.
    Ref<Object> value = selected ? nilForNull(selected->valueForKey(*key)) : nullptr;
    if (!value) {
        if (auto* object = as<OVObject>(selected)) {
            if (Ref<Data> derived = object->derivedDataForKey(*key)) {
                SRLog("Setting derived value %@ for key %@", derived.get(), key);
                // The derived data is written to the object itself, not through the display group.
                // The next refresh then finds a stored value, and this pass goes on to show it.
                object->takeValueForKey(derived.get(), key);
                value = derived;
            }
        }
    }
    if (auto* image = as<Image>(value.get())) {
        view->setImage(image);
    } else if (auto* data = as<Data>(value.get())) {
        // Decoding happens on every refresh that gets here, which is the cost the filter on other
        // properties avoids. A view that is also an FBObjectImageDisplay receives the selected
        // object along with the image.
        Ref<Image> image = Image::imageWithData(*data);
        if (!image)
            view->setImage(previewImage());
        else if (auto* display = dynamic_cast<FBObjectImageDisplay*>(view))
            display->setImage(image.get(), selected);
        else
            view->setImage(image.get());
    } else {
        view->setImage(nullptr);
    }
    // Without a selected object a drop would have nowhere to be stored.
    view->setEditable(selected != nullptr);
}

bool FBImageAssociation::shouldDisplayGroupChangeSelection(OVDisplayGroup*)
{
    auto* view = as<View>(displayObject());
    Window* window = view ? view->window() : nullptr;
    if (!window || window->firstResponder() != view)
        return true;
    // Reached only while the view itself is first responder. If it refuses to give that up, the
    // false answer goes back to the display group as a no to the change of selection.
    return window->makeFirstResponder(nullptr);
}

void FBImageAssociation::concludeDragOperation(DraggingInfo* info)
{
    OVDisplayGroup* displayGroup = displayGroupForAspect("value"_key);
    String* key = displayGroupKeyForAspect("value"_key);
    auto* selected = as<OVObject>(displayGroup ? displayGroup->selectedObject() : nullptr);
    if (!selected || !key || !selected->entity())
        return;
    OVEntity& entity = *selected->entity();
    // For the key "photo@200x200" the "@" is at 5, so the stored key is "photo" and the suffix
    // "200x200". A key without "@" is its own stored key.
    const size_t at = key->rangeOfString("@"_key).location;
    Ref<String> storedKey = at == NotFound ? Ref<String>(key) : key->substringToIndex(at);
    Ref<OVAttribute> attribute = entity.findAttributeNamed(*storedKey);

    if (hasValueClass(attribute.get(), "NSImage")) {
        auto* view = as<ImageView>(displayObject());
        // The view already shows the dropped image, so it is read back from there and the
        // pasteboard is not consulted.
        displayGroup->setSelectedObjectValue(view ? view->image() : nullptr, *key);
        return;
    }
    if (!hasValueClass(attribute.get(), "NSData"))
        return;
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    Ref<Array> types = pasteboard ? pasteboard->types() : Array::array();
    // This also covers a missing pasteboard: its type list is empty, so the method returns before
    // the pasteboard is dereferenced below.
    if (!offersUsableType(*types)) {
        SRLog("Drag types %@ do not contain NSFilenamesPboardType", types.get());
        return;
    }
    Ref<String> path;
    Ref<Data> data = droppedData(*pasteboard, *types, &path);
    if (!data)
        return;
    Ref<Object> resolutionDefault = UserDefaults::standardUserDefaults().objectForKey("DefaultImageResolution"_key);
    auto* resolution = as<String>(resolutionDefault.get());
    // Both conditions must hold: data of exactly 1,000,000 bytes is kept as it is, and so is
    // larger data when the default is unset or has no "x", unlike "800x600".
    if (data->length() > largestUnreducedImage && resolution && resolution->rangeOfString("x"_key).found())
        data = resizeImageToResolution(*data, *resolution);

    if (at != NotFound) {
        // A key with a size suffix ("photo@200x200") stores under its attribute; other suffixes
        // name derived forms that are not stored.
        if (!key->substringFromIndex(at + 1)->rangeOfString("x"_key).found() || !attribute->isDataType())
            return;
    }
    displayGroup->setSelectedObjectValue(data.get(), *storedKey);

    // Only a dropped file sets the path, so data from a web address or plain image data leaves the
    // remark alone.
    if (!path || !entity.findAttributeNamed(*"remark"_s))
        return;
    auto remark = nilForNull(selected->valueForKey(*"remark"_s));
    auto* remarkText = as<String>(remark.get());
    // A remark is filled in, not overwritten: dropping "plan.pdf" on an object with a nil, null or
    // empty remark sets it to "plan.pdf". A remark that is not a string is kept.
    if ((!remark || (remarkText && remarkText->length() == 0)) && path->pathExtension()->isEqualToString(&"pdf"_key))
        displayGroup->setSelectedObjectValue(path->lastPathComponent().get(), *"remark"_s);
}

void bindToDisplayGroup(ImageView& imageView, OVDisplayGroup* displayGroup, const String* key)
{
    auto association = FBAssociation::associationWithObject<FBImageAssociation>(&imageView);
    // The aspect is bound before the connection is established. After that the connection keeps
    // the association alive, since the local reference ends with this function.
    association->bindAspect(&"value"_key, displayGroup, key);
    association->establishConnection();
}
