#include "Appterra/Desktop/Interface/NSCellExtension.h"

#include "Baserik/Formatters/FBDateFormatter.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Platform/Core/Formatters/DateFormatter.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Cell.h"

void setFormatterForKind(Cell& cell, int kind, const String* format)
{
    if (kind == 1 && format) {
        auto formatter = make<FBFormatter>();
        formatter->setNumberFormat(*format);
        cell.setFormatter(formatter.get());
        return;
    }
    if (kind == 2 && format) {
        cell.setFormatter(make<FBDateFormatter>(*format, false).get());
        return;
    }
    cell.setFormatter(nullptr);
}

void setOldFormatterForKind(Cell& cell, int kind, const String* format)
{
    if (kind == 2 && format) {
        cell.setFormatter(make<DateFormatter>(*format, false).get());
        return;
    }
    // The platform has no number formatter of its own: the registry's formatter reads the same
    // number format texts, "Time" among them.
    setFormatterForKind(cell, kind == 1 ? 1 : 0, format);
}
