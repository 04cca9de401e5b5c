#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <vector>

class OVEditingContext;
class OVModel;
class String;

// The paths of the resources a ROOT log-on imports; a nil path skips its own step only.
struct LogOnResourcePaths {
    Ref<String> model;        // "Model.xml": the application's meta rows as object XML
    Ref<String> forms;        // "GUI.plist": form or box identifier → its description as property-list text
    Ref<String> translations; // "Translation.xml": translation rows as object XML
};

// What a log-on as ROOT with a schema update does to the database after the connection is open,
// in the order the application controller calls it:
//   importResources (model, forms, translations, the default group and its entries),
//   synchronizeSchema on a copy of the model, once the log-on's own connection is given up,
//   a new connection, then forgetForceUpdate;
// and for every log-on, putUserIntoGroup. Main thread only.
class LogOnImport {
public:
    LogOnImport() = delete;

    struct Result {
        bool applicationImported = false;
        // Forms, boxes and web pages whose stored description the form resource replaced.
        int descriptionsWritten = 0;
    };
    // Imports the three resources into the context (import kind 2, found again by their
    // identification) and saves; then makes the group "All" and the menu group "Documents" when
    // there is no group, and gives the only group the forms and boxes of the document and schematic
    // modules and the web pages of the application it does not hold yet, makes the role group
    // "MailAdmin" (no members, never the default group) when missing, and saves again. Refusals are
    // reported by the import.
    static Result importResources(OVEditingContext& context, const LogOnResourcePaths& paths);
    // The same for the main bundle's resources and then each business bundle's, one after the
    // other into the same application; afterwards the digest of all of them is recorded in the
    // database (state row "importedResourcesDigest").
    static Result importResources(OVEditingContext& context, const std::vector<LogOnResourcePaths>& bundles);

    // Whether the resources differ from those the database imported last: a database made before
    // a module came (or before a resource changed) has no digest or another one.
    static bool resourcesDifferFromImported(OVEditingContext& context, const std::vector<LogOnResourcePaths>& bundles);

    // Brings the tables of the model's database up to the model (what the context's model holds,
    // read into a new model) through a context of its own, which is shut down afterwards. The
    // reason of a failure is output; the caller goes on all the same.
    static void synchronizeSchema(OVModel& model);

    // The import is done: the next log-on needs none.
    static void forgetForceUpdate();

    // A current user who is no super user and in no group joins the group "All" (made when there
    // is none), and the context saves. Answers NO only when that save fails.
    static bool putUserIntoGroup(OVEditingContext& context);
};
