#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

#include <cstddef>

class Image;
class ImageView;

// Binds an image view to one key ("value") of a group's selected object that holds an image or
// image data. Data that is no readable image shows the preview image; a missing value is taken
// from the object's derived data and stored. A drop on the view stores the dropped image, or the
// data of a dropped file, of a dropped http or https address or of PNG or TIFF data, reduced to
// the user default "DefaultImageResolution" when it is over 1,000,000 bytes. Changes of other
// properties of the selected object do not redisplay (and so do not decode) the image. The view
// passes its drops on to the association, its dragging destination.
class FBImageAssociation : public FBAssociation, public DraggingDestination {
    OBJECT_CLASS(FBImageAssociation)
public:
    using FBAssociation::FBAssociation;

    const Array& aspects() const override;
    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;
    bool shouldDisplayGroupChangeSelection(OVDisplayGroup* displayGroup) override;

    using FBAssociation::objectDidChange;
    using FBAssociation::objectWillChange;
    void objectWillChange(Object* object, uint32_t mask, Dictionary* userInfo) override;
    void objectDidChange(Object* object, uint32_t mask, Dictionary* userInfo) override;

    // Stores what was dropped on the view (which shows a dropped image already).
    void concludeDragOperation(DraggingInfo* info) override;

    // The longest answer read from a dropped web address.
    static constexpr size_t largestDroppedAddressAnswer = 32u * 1024 * 1024;

    // The image shown for stored data that is no readable image.
    static Image* previewImage();

private:
    bool concernsOtherProperty(uint32_t mask, Dictionary* userInfo) const;
};

// Creates an image association, binds "value", establishes it; no refresh at once.
void bindToDisplayGroup(ImageView& imageView, OVDisplayGroup* displayGroup, const String* key);
