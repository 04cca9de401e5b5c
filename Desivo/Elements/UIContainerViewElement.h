#pragma once

#include "Desivo/Elements/UITableViewElement.h"

class Data;

// A table view element that shows each object as a tile with an image and a name instead of a row.
class UIContainerViewElement : public UITableViewElement {
    OBJECT_CLASS(UIContainerViewElement)
public:
    UIContainerViewElement();
    ~UIContainerViewElement() override;

    int kind() const override { return 4; }
    // The table view element's record and the keys of the image, the stored file and the name.
    // A stored "imageData" is held but not written back.
    // The plain fields of the kind's records (UIRecordFields.h).
    static std::span<const UIRecordField<UIContainerViewElement>> recordFields();
    bool initWithPropertyList(const Dictionary& record) override;
    Ref<MutableDictionary> propertyList() const override;
    Ref<String> markup() const override;

    Data* imageData() const { return imageData_.get(); }
    void setImageData(Data* data);
    String* imageKey() const { return imageKey_.get(); }
    void setImageKey(const String* key);
    String* blobKey() const { return blobKey_.get(); }
    void setBlobKey(const String* key);
    String* nameKey() const { return nameKey_.get(); }
    void setNameKey(const String* key);
    bool usesCustomImage() const noexcept { return customImage_; }
    void setUsesCustomImage(bool flag) { customImage_ = flag; }

private:
    Ref<Data> imageData_;
    Ref<String> imageKey_;
    Ref<String> blobKey_;
    Ref<String> nameKey_;
    bool customImage_ = false;
};
