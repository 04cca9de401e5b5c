/*
 * Hands out the numbers shown for formulas and figures, in the order in which they are first asked
 * for. Document numbers come from one table shared by the whole process, formula and figure
 * numbers from tables of each center, each guarded by a lock. Initialization has to come before
 * figure labels, which start with the document number.
 */
#include "Docuvane/Documents/SDMCountCenter.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <optional>
#include <string>

DEFINE_CLASS(SDMCountCenter, Object);

namespace {

std::optional<long long> countedRecordKey(OVObject& record)
{
    auto* key = as<Number>(record.primaryKey().get());
    return key ? std::optional<long long>(key->longLongValue()) : std::nullopt;
}

// The number of the key, the next one of the table when it has none.
unsigned numberInTable(std::map<long long, unsigned>& table, long long key)
{
    // The size is taken before the insertion, so the keys 40, 7, 40 get 1, 2 and 1 again. This
    // holds only as long as no key is removed: a smaller table would give a number out twice.
    auto [entry, added] = table.try_emplace(key, static_cast<unsigned>(table.size() + 1));
    return entry->second;
}

} // namespace

uint32_t SDMCountCenter::documentNumberForIdentity(const String& identity)
{
    // 0 is kept for "no identity", which makes initWithIdentity fail; real numbers start at 1.
    if (identity.length() == 0)
        return 0;
    static std::mutex documentsLock;
    static std::map<std::string, uint32_t> documentNumbers;
    std::lock_guard guard(documentsLock);
    auto [entry, added] = documentNumbers.try_emplace(identity.utf8(), static_cast<uint32_t>(documentNumbers.size() + 1));
    return entry->second;
}

bool SDMCountCenter::initWithIdentity(const String& identity)
{
    documentNumber_ = documentNumberForIdentity(identity);
    return documentNumber_ != 0;
}

Ref<String> SDMCountCenter::labelForFormula(OVObject& formula)
{
    auto key = countedRecordKey(formula);
    return key ? labelForFormulaWithKey(*key) : nullptr;
}

Ref<String> SDMCountCenter::labelForFigure(OVObject& figure)
{
    auto key = countedRecordKey(figure);
    return key ? labelForFigureWithKey(*key) : nullptr;
}

Ref<String> SDMCountCenter::labelForFormulaWithKey(long long key)
{
    std::lock_guard guard(lock_);
    return String::withUTF8(std::to_string(numberInTable(formulaNumbers_, key)));
}

Ref<String> SDMCountCenter::labelForFigureWithKey(long long key)
{
    std::lock_guard guard(lock_);
    // The third figure asked for in document 2 is labelled `2.3`, while a formula's label is its
    // bare number.
    return String::withUTF8(std::to_string(documentNumber_) + "." + std::to_string(numberInTable(figureNumbers_, key)));
}
