#pragma once

// The connector texts that form markup writes for the connections of one form part. Only the
// form's markup files include it.

#include "Desivo/Connections/UIConnection.h"

class MutableArray;
class String;
class UIComponent;

// Appends a connector text as an entry of the connectors list (a dictionary with "markup").
void appendConnectorText(MutableArray& connectors, const String& text);

// Appends to the connectors list what each connection to write stands for: the connection itself
// (its own markup) or a dictionary whose "markup" is a connector text built here. The argument
// connections supply action arguments, the selected values of pop-ups and combo boxes, further
// match keys and the items of combo columns; `doubleAction` writes actions as double actions.
void appendConnectorsOfPart(MutableArray& connectors, const UIComponent& part, const UIConnection::Connections& toWrite,
    const UIConnection::Connections& arguments, bool doubleAction);
