// A loadable module for the bundle tests: loading it registers the class below.

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

class SampleBundlePrincipal : public Object {
    OBJECT_CLASS(SampleBundlePrincipal)
public:
    Ref<String> greeting() const { return "hello from the module"_s; }
};

DEFINE_CLASS(SampleBundlePrincipal, Object, c.keyAccessor("greeting", &SampleBundlePrincipal::greeting););
