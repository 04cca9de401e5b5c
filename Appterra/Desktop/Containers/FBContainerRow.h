#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class FBContainerView;
class String;

// One value row that a form's container view shows per item: the key of the value, its format and
// the formatter kind (1 numbers, 2 dates). The container view it was added to is a back link.
class FBContainerRow : public Object {
    OBJECT_CLASS(FBContainerRow)
public:
    FBContainerRow();
    explicit FBContainerRow(const String& identifier);
    ~FBContainerRow() override;

    String* identifier() const { return identifier_.get(); }
    void setFormatterForKind(int kind, const String* format);
    int kind() const { return kind_; }
    String* format() const { return format_.get(); }
    FBContainerView* containerView() const;
    void setContainerView(FBContainerView* view);

private:
    Ref<String> identifier_;
    Ref<String> format_;
    int kind_ = 0;
    WeakRef<FBContainerView> containerView_;
};
