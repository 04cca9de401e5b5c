#pragma once

#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Objekto/Converter/OVDatabaseChannelObjektoExtension.h"

#include <cstdint>

class Data;
class OBModel;

// What the FrontBase channel does above its connection. The data path (OVFrontBaseChannelValues.cpp):
// the rows of a query read batch by batch and each column turned into its attribute's value, and
// values turned into what the server stores, by the internal type of the attribute's external type
// (FrontBaseTypes); large objects (CLOB, BLOB) stay on the server and travel as the client
// library's blob handles, a NULL column is its null object (FBNull). The schema operations
// (OVFrontBaseChannelSchema.cpp): the meta tables, the synchronisation with a class model and the
// removal of indexes and constraints.
//
// The channel of the adaptor derives from this class and gives it its connection: the batches of
// the latest result, the large objects and the session's user. Without a connection there are no
// rows and no large objects, so the conversions of other values work offline.
class OVFrontBaseChannelBase : public OVDatabaseChannel, public OVClassModelSynchronization {
    OBJECT_CLASS(OVFrontBaseChannelBase)
public:
    // Rows are fetched in batches of this many.
    static constexpr int32_t FetchBatchSize = 1000000;

    OVFrontBaseChannelBase() = default;

    // Every remaining row of the latest result, each cut to the columns of the select list's last
    // entity and converted (readValue without handles). A row of one value (a key drawn, a count)
    // ends the conversion for the rest of the fetch; a row of any other wrong length is a
    // programming error: logged, then InternalInconsistencyException.
    Ref<Array> fetchRowsWithSQLExpression(OVSQLExpression& expression) override;
    // Each raw column straight into its value (readValue without handles).
    void readRowDictionaries(OVSQLExpression& select, OVRowDictionaries& dictionaries) override;

    // FBNull becomes nil; with `convertHandle` a CLOB or BLOB handle becomes its value; TIME texts
    // become dates ("%H:%M:%S"); a NUMERIC that is no decimal becomes a two-digit decimal (logged);
    // texts of "NSString" attributes get "'", the double quote and "ß" back.
    Ref<Object> readValue(Object* value, OVAttribute& attribute, bool convertHandle) override;
    // The base's conversion (texts of character columns are left to the literal writer, which
    // cuts and then escapes them), then CLOB texts and BLOB data written to the server: the answer
    // is their handle. BLOB data the server refuses stays data (logged).
    Ref<Object> writeValue(Object* value, OVAttribute& attribute) override;
    bool isBlobHandle(Object* value) override;

    // The connection's part; without one there is nothing (nil).
    // The next batch of at most `count` raw rows of the latest result; nil when none are left.
    virtual Ref<Object> fetch(int32_t count);
    // The raw rows as arrays of column values.
    virtual Ref<Array> buildRowsFrom(Object* rawRows);
    // Large objects, written in the current transaction (which they open); nil when refused.
    virtual Ref<Object> writeBLOB(const Data& data);
    virtual Ref<Object> writeCLOB(const String& text);
    virtual Ref<Object> readBLOB(Object& handle);
    virtual Ref<Object> readCLOB(Object& handle);
    // Switches the session to the user (and its schema), creating both when missing; raises when
    // that fails. Without a connection it raises.
    virtual void setSessionAuthorization(const String& user, const String* superPassword);

    // Schema (OVFrontBaseChannelSchema.cpp). The tables, views and constraints of the editing
    // context's model in the schema "META", run without asking and committed; NO (logged) when
    // anything fails.
    bool secureExistenceOfMetaTablesWithEditingContext(OVEditingContext& editingContext) override;
    // Drops every explicit index, unique and foreign key and then every primary key of the
    // model's tables after the user confirmed the statements, and commits; NO (the reason output)
    // when the user refused or anything failed.
    bool removeIndexesForModel(OVModel& model) override;
    // Brings the schema "ROOT" in line with the class model converted into an object model (each
    // entity taking part as a help entity): constraint drops, schema statements (destruction as
    // allowed) and constraint creations, run after the user confirmed them; then the class
    // model's property list and the date go into the "_Model_" row named "ROOT" (made when
    // missing) and the editing context is saved, all in one transaction. NO, the editing context
    // rolled back and nothing changed, when the user refused; failures raise, nothing changed
    // and the editing context refetched; without editing context it raises
    // InvalidArgumentException.
    bool synchronizeSchemaForModel(OBModel& obmodel, OVEditingContext* editingContext, bool allowDestruction) override;
    // "You are about to perform the following statements: ..." with the statements joined by
    // ";\n", cut after 1000 characters (then ending " ...").
    static Ref<String> confirmationMessageForStatements(const Array& statements);
    // The meta entities of groups, members, tables and default row privileges become views on the
    // server's own lists, which keep them.
    static void useServerViewsForGroupsAndPrivileges(OVModel& model);

    // The password the channel's statements present for its users: the log-on password, or the
    // one set since (for a fresh database, or by a change of the user's own password).
    Ref<String> userPassword() const { return changedPassword_ ? changedPassword_ : password(); }

protected:
    void setUserPassword(const String& password);

private:
    Ref<String> changedPassword_;
};
