#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <map>
#include <mutex>

class OVObject;
class String;

// The numbers of one document's numbered formulas and figures, handed out in the order they are
// first asked for and never taken back: formulas "1", "2", ...; figures "<document>.<figure>".
// Documents are numbered process-wide in the order they first ask. A document is named by its
// root's global identity, so a document file and a database document with equal keys count
// apart. Safe on any thread: the web front end converts documents on its request threads.
class SDMCountCenter : public Object {
    OBJECT_CLASS(SDMCountCenter)
public:
    // The document's number, the next one on the first request; 0 for an empty identity.
    static uint32_t documentNumberForIdentity(const String& identity);
    // NO for an empty identity.
    bool initWithIdentity(const String& identity);

    uint32_t documentNumber() const noexcept { return documentNumber_; }
    // nil for a record without primary key. Records are read on the thread that owns them.
    Ref<String> labelForFormula(OVObject& formula);
    Ref<String> labelForFigure(OVObject& figure);
    // The same by the record's key, on any thread.
    Ref<String> labelForFormulaWithKey(long long key);
    Ref<String> labelForFigureWithKey(long long key);

private:
    uint32_t documentNumber_ = 0;
    std::mutex lock_;
    std::map<long long, unsigned> formulaNumbers_;
    std::map<long long, unsigned> figureNumbers_;
};
