#include "Entavo/MetaObjects/TXPlainMetaRows.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(TXController, TXBase);
DEFINE_CLASS(TXDepartment, TXBase);
DEFINE_CLASS(TXFileShot, TXBase);
DEFINE_CLASS(TXJoin, TXBase);
DEFINE_CLASS(TXLanguage, TXBase);
DEFINE_CLASS(TXLocalizedString, TXBase);
