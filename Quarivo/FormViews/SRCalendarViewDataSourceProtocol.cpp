/*
 * Default answers for a calendar's data source: with no date and no day dictionary, nothing is
 * drawn.
 */
#include "Quarivo/FormViews/SRCalendarViewDataSourceProtocol.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Date.h"

Ref<Date> SRCalendarViewDataSourceProtocol::currentDate() { return nullptr; }

Ref<Dictionary> SRCalendarViewDataSourceProtocol::cellDicForDate(Date*) { return nullptr; }
