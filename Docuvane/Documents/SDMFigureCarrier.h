#pragma once

#include "Docuvane/Documents/SDMTextAttachment.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/WeakRef.h"

class String;

// The base of the carriers that show a figure record (images, plug-ins, function graphs,
// simulations): its caption and LaTeX figure options live in the record, where it is placed and
// how wide its caption is in the carrier. The exports read them.
//
// Ownership: the carrier keeps its record; the observer (the text view showing it) is not
// retained.
class SDMFigureCarrier : public SDMTextAttachment {
    OBJECT_CLASS(SDMFigureCarrier)
public:
    using SDMTextAttachment::SDMTextAttachment;

    Object* observer() const { return observer_.get(); }
    void setObserver(Object* observer) { observer_ = observer; }

    // The record's `caption` and `figureOptions`, written straight into it.
    Ref<String> caption() const;
    void setCaption(const String* caption);
    Ref<String> figureOptions() const;
    void setFigureOptions(const String* options);
    // The record's options; without any "width=12cm" for a picture wider than 300 points, else
    // "scale=0.7".
    Ref<String> figureOptionsOrDefault() const;
    // "H" while none is set. A copy is kept.
    Ref<String> placementOptions() const;
    void setPlacementOptions(const String* options);
    int captionPosition() const { return captionPosition_; }
    void setCaptionPosition(int position) { captionPosition_ = position; }
    // nil while none is set. A copy is kept.
    String* captionWidth() const { return captionWidth_.get(); }
    void setCaptionWidth(const String* width);

    OVObject* figure() const { return figure_.get(); }
    OVObject* object() const { return figure_.get(); }
    OVObject* textObject() const override { return figure_.get(); }
    // The natural size of the picture shown; none here.
    virtual Size imageSize() const { return Size {}; }

protected:
    void setFigure(Ref<OVObject> figure) { figure_ = std::move(figure); }

private:
    WeakRef<Object> observer_;
    Ref<OVObject> figure_;
    Ref<String> placementOptions_;
    int captionPosition_ = 0;
    Ref<String> captionWidth_;
};
