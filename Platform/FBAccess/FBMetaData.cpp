/*
 * Keeps out of line the members that release or replace an FBErrorMetaData, because the header
 * only forward-declares that class.
 */
#include "Platform/FBAccess/FBMetaData.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/FBAccess/FBErrorMetaData.h"

DEFINE_CLASS(FBMetaData, Object);

FBMetaData::~FBMetaData() = default;

Ref<FBMetaData> FBMetaData::withError(Ref<FBErrorMetaData> error)
{
    auto record = make<FBMetaData>();
    record->setErrorMetaData(std::move(error));
    return record;
}

void FBMetaData::setErrorMetaData(Ref<FBErrorMetaData> error) { error_ = std::move(error); }
