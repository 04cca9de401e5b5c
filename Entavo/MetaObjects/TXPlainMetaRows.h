#pragma once

#include "Entavo/MetaObjects/TXBase.h"

// Meta rows with no behaviour beyond TXBase's: controllers, departments, file snapshots,
// application joins and languages; and localized strings, which need a language.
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
public:
    // One rule, shared by all rows: no save while "languageId" is not set.
    Ref<Array> saveObjectRules() const override;
};
