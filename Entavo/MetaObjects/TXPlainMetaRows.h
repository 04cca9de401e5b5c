#pragma once

#include "Entavo/MetaObjects/TXBase.h"

// Meta rows with no behaviour beyond TXBase's: controllers, departments, file snapshots,
// application joins, languages and localized strings.
class TXController : public TXBase {
    OBJECT_CLASS(TXController)
};

class TXDepartment : public TXBase {
    OBJECT_CLASS(TXDepartment)
};

class TXFileShot : public TXBase {
    OBJECT_CLASS(TXFileShot)
};

class TXJoin : public TXBase {
    OBJECT_CLASS(TXJoin)
};

class TXLanguage : public TXBase {
    OBJECT_CLASS(TXLanguage)
};

class TXLocalizedString : public TXBase {
    OBJECT_CLASS(TXLocalizedString)
};
