#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SDMExpressionPart, SDMParentPart);

SDMPart* SDMExpressionPart::singlePart()
{
    if (parts_.size() == 1)
        return parts_.front().get();
    return SDMParentPart::singlePart();
}
