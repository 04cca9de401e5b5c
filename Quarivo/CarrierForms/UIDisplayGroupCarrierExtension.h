#pragma once

// How a carrier form makes the running display group of a display group description. The carrier
// of a description comes from the carrier registry (createDisplayGroupCarrier).

class FBFormContentView;
class OVEditingContext;
class OVEntity;
class OVModel;
class UIDisplayGroup;

// The entity the description shows: the model's entity of its name, or for a description without
// one, the destination of the relationship its master-detail connection names in the master's
// entity. nil when none can be told, also for a master chain that returns to a description met on
// the way (logged).
OVEntity* entityWithModel(const UIDisplayGroup& displayGroup, OVModel* model);

// Builds the running group of the description's carrier in the view's content, once: a group over
// the description's entity, or the detail group of its master (built first), or a group without
// data source. A description whose master chain returns to itself is built as a group without data
// source, with a log line. The description's qualifier text is parsed against the entity; its
// constants reach the database as bound values, and a text that does not parse leaves the group
// unqualified (logged).
void createDisplayGroupWithEditingContext(UIDisplayGroup& displayGroup, OVEditingContext* editingContext, FBFormContentView* formContentView);

// Whether following the master-detail connections from the description returns to a description
// met on the way, or reaches the one given as owner (a connection from the owner to this
// description would then close a cycle).
bool masterChainReturns(const UIDisplayGroup& displayGroup, const UIDisplayGroup* owner = nullptr);
