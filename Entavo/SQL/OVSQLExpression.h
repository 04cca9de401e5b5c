#pragma once

#include "Entavo/Model/OVEntity.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Selector.h"

#include <string>
#include <utility>
#include <vector>

class MutableString;
class OVDatabaseChannel;
class OVFetchSpecification;
class OVModel;
class OVObject;
class OVQualifier;
class OVKeyValueQualifier;
class OVKeyComparisonQualifier;
class OVInQualifier;
class OVNotInQualifier;
class OVKeyIsNullQualifier;
class OVKeyIsNotNullQualifier;
class OVSQLQualifier;
class OVAndQualifier;
class OVKeyArrayQualifier;
class OVIntermediateQualifier;

// The columns one entity contributes to a SELECT list: the rows a channel fetches are read back
// through the last record (its attributes, and the slice of the row given by location and length).
struct OVSelectListRecord {
    OVAttributeList attributes;
    OVEntity* entity = nullptr;
    size_t location = 0;
    size_t length = 0;
    // -1 when the record belongs to no owner.
    int ownerIndex = -1;
    Ref<String> detailKey;
};

// Builds one SQL statement for one entity. Tables are quoted and aliased t0, t1, ... in the order
// they are first met; joins go into the WHERE clause. Everything that depends on the database is
// a virtual hook for an adaptor's subclass; above all `formatValue`, the one place where values are
// quoted and escaped: every value that reaches the statement text passes it.
//
// A branch is one set of aliases (table → aliases, relationship path → alias, entities joined to
// their parent by primary key); a new branch opens when one statement must reach the same table
// along two relationship paths. The FROM list and the join conditions take all branches together.
class OVSQLExpression : public Object {
    OBJECT_CLASS(OVSQLExpression)
public:
    OVSQLExpression() = default;
    explicit OVSQLExpression(OVEntity* entity);
    static Ref<OVSQLExpression> expressionForString(const String& statement);

    const Ref<String>& statement() const noexcept { return statement_; }
    void setStatement(const String* statement);
    OVEntity* entity() const noexcept { return entity_.get(); }
    Ref<String> listString() const;
    Ref<String> joinClauseString() const;
    const Ref<String>& whereClauseString() const noexcept { return whereClauseString_; }
    const std::vector<OVSelectListRecord>& entityAttributesArray() const noexcept { return records_; }
    bool useAliases() const noexcept { return useAliases_ > 0; }
    void setUseAliases(bool flag) { useAliases_ = flag ? 1 : 0; }

    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    Ref<String> description() const override;

    // Statements; each leaves its text in `statement`.
    void prepareSelectExpressionWithFetchSpecification(const OVFetchSpecification& fetchSpecification);
    void prepareSelectExpressionWithoutTXObjectJoinWithFetchSpecification(const OVFetchSpecification& fetchSpecification);
    // SELECT of the given attributes (of the entity and its ancestors); `lock` is for subclasses.
    void prepareSelectExpressionWithAttributes(const OVAttributeList& attributes, bool lock,
        const OVFetchSpecification& fetchSpecification);
    // Plain SELECTs without aliases: A of the root entity's concrete attributes from its table,
    // B of the table entity's table attributes from its own table.
    void prepareSelectExpressionAWithFetchSpecification(const OVFetchSpecification& fetchSpecification);
    void prepareSelectExpressionBWithFetchSpecification(const OVFetchSpecification& fetchSpecification);
    void prepareCountExpressionWithFetchSpecification(const OVFetchSpecification& fetchSpecification);
    void prepareMinExpressionForKey(const String& key, const OVFetchSpecification& fetchSpecification);
    void prepareMaxExpressionForKey(const String& key, const OVFetchSpecification& fetchSpecification);
    void prepareInsertExpressionWithRow(const Dictionary& row);
    void prepareUpdateExpressionWithRow(const Dictionary& row, OVQualifier& qualifier);
    void prepareDeleteExpressionForQualifier(OVQualifier& qualifier);

    // A new expression of the class (an adaptor's subclass, whose hooks then apply) for the
    // entity; raises InvalidArgumentException for a class that makes no expression.
    static Ref<OVSQLExpression> expressionOfClass(const Class& expressionClass, OVEntity* entity);
    // Factories; they reject nil arguments with invalid-argument exceptions. The statements are
    // expressions of the given class.
    static Ref<OVSQLExpression> insertStatementForRow(const Dictionary* row, OVEntity* entity,
        const Class& expressionClass = staticClass());
    static Ref<OVSQLExpression> updateStatementForRow(const Dictionary* row, OVQualifier* qualifier, OVEntity* entity,
        const Class& expressionClass = staticClass());
    static Ref<OVSQLExpression> deleteStatementWithQualifier(OVQualifier* qualifier, OVEntity* entity,
        const Class& expressionClass = staticClass());
    // A DELETE for the entity's table entity and, when that is not its own root, one for the root.
    static Ref<Array> deleteStatementsWithQualifier(OVQualifier* qualifier, OVEntity* entity,
        const Class& expressionClass = staticClass());

    // Cascading deletes (OVSQLCascadingDeletes.cpp): every DELETE the delete rules of the object's
    // relationships demand, worked out on the database alone with sub-selects keyed by the
    // object's own key values, children before their owners and the object's own rows last.
    // Relationships with delete rule cascade are followed (a relationship occurring more than
    // `recursions` times on the path stops the descent and hands its SELECT back through
    // `expression`); deny raises InternalInconsistencyException "Deletion denied (entity::name)".
    // `selectStatements` collects, by entity name, one SELECT per cascaded path of the primary
    // keys its DELETEs remove.
    static Ref<Array> deleteStatementsForObject(OVObject& object, MutableDictionary& selectStatements, unsigned recursions,
        Ref<OVSQLExpression>* expression, const Class& expressionClass = staticClass());
    static Ref<Array> deleteStatementsForObject(OVObject& object, const OVRelationshipList& path, MutableDictionary& selectStatements,
        unsigned recursions, Ref<OVSQLExpression>* expression, const Class& expressionClass = staticClass());
    // The DELETEs of the rows at the path's end: the family of the destination's root entity,
    // sub-entities before their parents, the destination itself last.
    static Ref<Array> deleteStatementsForPath(const OVRelationshipList& path, long long key,
        const Class& expressionClass = staticClass());
    static Ref<Array> deleteStatementsForPath(const OVRelationshipList& path, OVEntity& anchor, OVEntity& entity, long long key,
        const Class& expressionClass = staticClass());
    static Ref<OVSQLExpression> selectStatementForPath(const OVRelationshipList& path, long long key,
        const Class& expressionClass = staticClass());
    void prepareDeleteExpressionForPath(const OVRelationshipList& path, long long key);
    void prepareSelectExpressionForPath(const OVRelationshipList& path, long long key);

    // The format with its first "%P" replaced by the text; the text itself for a nil format.
    static Ref<String> formatSQLString(const String* text, const String* format);

    // Adaptor hooks. The base `formatValue` writes texts as string literals
    // (`sqlLiteralForString`) and finite numbers in decimal, and answers nil for nil and the null
    // value (a nil value text makes a condition test for NULL); for other values, whose form
    // depends on the database, it logs that the adaptor should write them and answers nil. A
    // number that is not finite raises: SQL has no literal for it.
    virtual Ref<String> formatValue(Object* value, OVAttribute* attribute);
    virtual Ref<String> sqlStringForValue(Object* value, OVAttribute* attribute) { return formatValue(value, attribute); }
    // Takes the value as sqlStringForValue takes it, for a statement whose text is already written.
    virtual void addBoundValue(Object* value, OVAttribute* attribute) { sqlStringForValue(value, attribute); }
    // The values an adaptor binds as parameters instead of writing them into the text, with their
    // attributes, in the order sqlStringForValue took them; none for the base, which writes every
    // value. Out of range: nils.
    virtual size_t boundValueCount() const { return 0; }
    virtual std::pair<const Object*, const OVAttribute*> boundValue(size_t index) const { return {nullptr, nullptr}; }
    // Replaces the bound value at the index (out of range: NO); NO where the adaptor writes values
    // into the text (the base). The text stays: only for a value of the same kind.
    virtual bool replaceBoundValue(size_t index, Object* value) { return false; }
    // Starts one more row of bound values for the same text: the `valueCount` values addBoundValue
    // takes next are the new row's, in the order of the first row's, and the statement runs once
    // per row, in order. NO where the adaptor writes values into the text (the base) or the rows
    // so far do not bind `valueCount` values each. Only for statements that may run row after row
    // (a kept INSERT or UPDATE).
    virtual bool startBoundRow(size_t valueCount) { return false; }
    // The bound values of `row`, a single-row expression with the very same statement text object
    // (the one a kept INSERT or UPDATE shares), as one more row; NO, adding nothing, otherwise.
    bool addBoundRowOf(const OVSQLExpression& row);
    virtual Ref<String> columnTypeStringForAttribute(const OVAttribute& attribute);
    virtual Ref<String> allowsNullClauseForConstraint(bool allowsNull);
    // An expression whose single row holds the entity's next primary key in its first column.
    virtual Ref<OVSQLExpression> selectStatementForPrimaryKey(const OVEntity& entity);
    // An expression that sets the root table's key generator past the keys in the table.
    virtual Ref<OVSQLExpression> fixStatementForPrimaryKeyCounter(const OVEntity& entity);
    // The statements that bring the database (the schema, or the default one for nil) in line
    // with the model; nil when the adaptor cannot tell.
    virtual Ref<Array> statementsToUpdateSchema(const String* schema, const OVModel& model, OVDatabaseChannel* channel,
        bool allowDestruction, bool setMetaPrivileges);
    Ref<Array> statementsToUpdateSchemaForModel(const OVModel& model, OVDatabaseChannel* channel, bool allowDestruction);
    Ref<Array> statementsToUpdateSchemaForModelDatabaseChannelSetMetaPrivileges(const String* schema, const OVModel& model,
        OVDatabaseChannel* channel, bool setMetaPrivileges);
    virtual Ref<Array> statementsToDestroyConstraintsForModel(const OVModel& model, OVDatabaseChannel* channel);
    virtual Ref<Array> statementsToUpdateConstraintsForModel(const OVModel& model, OVDatabaseChannel* channel);
    virtual Ref<Array> createViewStatementsForEntity(const OVEntity& entity);
    // Appends one column definition of a CREATE TABLE to the list: quoted column, type, null clause.
    virtual void addCreateClauseForAttribute(const OVAttribute& attribute);
    Ref<String> createClauseForAttribute(const OVAttribute& attribute);
    // The common naming rule of OVSQLNames.h unless an adaptor knows better.
    virtual Ref<String> fullyQualifiedNameForTable(const String& name, const String* schema);
    virtual Ref<String> joinClauseForBranchIndex(int branchIndex);
    virtual Ref<String> assembleJoinClause(const String& leftName, const String& rightName, int joinSemantic);
    // "SELECT list FROM tables[ WHERE ...][ ORDER BY ...];"
    virtual Ref<String> assembleSelectStatement(bool lock, const String& columnList, const String& tableList,
        const String* whereClause, const String* joinClause, const String* orderByClause);

    // The text as an SQL string literal: in single quotes, each single quote inside doubled.
    static Ref<String> sqlLiteralForString(const String& text);
    // Operator text of a qualifier's selector ("=", "<>", "like", ...); nil for an unknown one.
    static Ref<String> sqlStringForSelector(const Selector& selector);

    // The condition of a qualifier tree; nil for no qualifier or no condition. Each qualifier
    // writes its own condition (`OVQualifier::sqlStringForSQLExpression`) by calling back the
    // builder of its kind below; a kind without an SQL form raises rather than dropping the
    // condition.
    Ref<String> whereClauseForQualifier(const OVQualifier* qualifier);
    // Condition texts of the qualifier kinds; an adaptor overrides those its database writes
    // differently.
    virtual Ref<String> sqlStringForKeyValueQualifier(const OVKeyValueQualifier& qualifier);
    virtual Ref<String> sqlStringForKeyComparisonQualifier(const OVKeyComparisonQualifier& qualifier);
    virtual Ref<String> sqlStringForInQualifier(const OVInQualifier& qualifier);
    virtual Ref<String> sqlStringForNotInQualifier(const OVNotInQualifier& qualifier);
    virtual Ref<String> sqlStringForKeyIsNullQualifier(const OVKeyIsNullQualifier& qualifier);
    virtual Ref<String> sqlStringForKeyIsNotNullQualifier(const OVKeyIsNotNullQualifier& qualifier);
    virtual Ref<String> sqlStringForSQLQualifier(const OVSQLQualifier& qualifier);
    // A flattened to-many relationship over one intermediate entity holds all (or any) of the
    // objects: one sub-select on the intermediate table per object.
    virtual Ref<String> sqlStringForKeyArrayQualifier(const OVKeyArrayQualifier& qualifier);
    // The destinations of one owner along a flattened relationship: nested sub-selects from the
    // last relationship back to the owner's values.
    virtual Ref<String> sqlStringForIntermediateQualifier(const OVIntermediateQualifier& qualifier);
    virtual Ref<String> sqlStringForConjoinedQualifiers(const Array& qualifiers);
    virtual Ref<String> sqlStringForDisjoinedQualifiers(const Array& qualifiers);
    // The condition that confines the rows of a table shared by several classes to a class and its
    // subclasses, beside a fetch's own conditions. It holds for most rows of the table, so an index
    // of the fetch's own conditions finds fewer; an adaptor whose database takes such a hint
    // writes it here. As it stands here.
    virtual Ref<String> sqlStringForClassIdCondition(Ref<String> condition) { return condition; }

    // Columns and aliases.
    Ref<String> sqlStringForAttribute(const OVAttribute& attribute);
    Ref<String> sqlStringForAttributeNamed(const String& name, Ref<OVAttribute>* attribute = nullptr);
    bool registerTableName(const String& tableName);
    Ref<String> registerEntity(const OVEntity& entity, bool forceNewAlias = false);
    void registerEntityWithSuper(OVEntity& entity, bool suppressTXObject = false);
    Ref<String> aliasForEntity(const OVEntity& entity);
    Ref<String> aliasForTableName(const String& tableName);
    // The alias in the given branch only; nil when the branch has none. A table with several
    // aliases there is reported and answers its last one.
    Ref<String> aliasForEntity(const OVEntity& entity, int branchIndex);
    Ref<String> aliasForTableName(const String& tableName, int branchIndex);
    // Alias → table name over all branches.
    Ref<Dictionary> aliasToTableNameDic() const;
    // Of the current branch: table name → alias, or → array of aliases for a table met more than
    // once; relationship path → alias of the path's destination table.
    Ref<Dictionary> aliasesByTableNameDic();
    Ref<Dictionary> aliasesByRelationshipPath();
    // The entities of the last branch that are joined to their parent's table by primary key.
    std::vector<OVEntity*> inheritanceSet() const;
    // Registers the aliases along a dotted path of relationships as a column path would, without
    // a column; a path of one relationship is left alone.
    void registerKeyPath(const String& path);
    // Whether a destination table along the relationships already belongs to another path in the
    // current branch, so that the path needs a branch of its own.
    bool shouldCreateNewBranchForAttributePath(const OVRelationshipList& relationships);
    // "<table> as t<n>" for the entity and each of its ancestors upward, numbered from the index.
    Ref<Array> joinEntriesForEntity(const OVEntity& entity, int startIndex);
    int currentBranchIndex() const { return static_cast<int>(branches_.size()) - 1; }
    void newBranch();
    void setBranchIndex(int index) { branchIndex_ = index; }
    int indexForRelationshipPath(const String& path) const;
    Ref<String> tableListWithRootEntity(const OVEntity& entity);
    void joinExpression();
    void addJoinClause(const String& leftName, const String& rightName, int joinSemantic);
    void addSelectListAttributesForEntity(OVEntity& entity, const String* keyPath, int ownerIndex,
        const String* detailKey, bool suppressTXObject = false);
    void addSelectListAttribute(const OVAttribute& attribute);
    void appendItemToListString(const String& item);
    static void appendItem(const String& item, MutableString& list);
    size_t startIndexForNextAttributes() const;

protected:
    Ref<String> tableNameForEntity(const OVEntity& entity);
    // A value the hook renders as no text is written as NULL.
    static Ref<String> valueTextOrNull(Ref<String> text);

private:
    friend class OVWriteStatementCache;

    struct TableAliases {
        std::u16string tableName;
        std::vector<std::u16string> aliases;
    };
    struct Branch {
        std::vector<TableAliases> tables;
        std::vector<std::pair<std::u16string, std::u16string>> aliasesByRelationshipPath;
        std::vector<OVEntity*> inheritanceEntities;
        // "path@Entity" → alias of that ancestor's table for the row reached along the path.
        std::vector<std::pair<std::u16string, std::u16string>> ancestorAliasesByPath;
    };

    Branch& currentBranch();
    TableAliases* findTable(Branch& branch, const std::u16string& tableName);
    std::u16string nextAlias();
    void addToInheritanceSet(OVEntity* entity);
    Ref<String> sqlStringForAttributePath(const OVEntity& root, const Array& components, Ref<OVAttribute>* found);
    void openBranchIfNeeded(const OVRelationshipList& relationships, const String& path);
    std::u16string registerRelationshipPath(const OVRelationshipList& relationships, const OVAttribute* final);
    std::u16string aliasOfRelationshipPath(const std::u16string& path);
    std::u16string inheritedTableAlias(const std::u16string& path, OVEntity& destination, const OVEntity& owner);
    Ref<String> aliasedColumn(const OVEntity& entity, const String& columnName);
    Ref<String> columnTextForKey(const String& key, bool allowPaths, Ref<OVAttribute>* attribute);
    Ref<String> withBranchJoinClause(Ref<String> condition);
    Ref<String> inCondition(const OVInQualifier& qualifier, bool negated);
    Ref<String> joinedConditions(const Array& qualifiers, const char* separator);
    // The fetch's condition after the class id condition, when there is one.
    Ref<String> whereClauseWithClassIdCondition(const OVFetchSpecification& fetchSpecification);
    void prepareSelectCommon(const OVFetchSpecification& fetchSpecification, bool suppressTXObject);
    // Appends each ordering's column to the select list and to ORDER BY; with `skipUnselectable`
    // orderings on meta-object columns or on keys without a column are left out.
    void addSortOrderings(const Array& sortOrderings, bool skipUnselectable);
    void preparePlainSelect(const OVFetchSpecification& fetchSpecification, const OVEntity& tableOwner, const OVAttributeList& attributes);
    Ref<String> hookNotOverwritten(const char* selector) const;
    void prepareAggregate(const OVFetchSpecification& fetchSpecification, const String& selectList);
    Ref<String> singleTableCondition(OVQualifier& qualifier);

    Ref<OVEntity> entity_;
    Ref<String> statement_;
    std::u16string listString_;
    std::u16string valueString_;
    std::u16string orderByString_;
    std::u16string joinClauseString_;
    Ref<String> whereClauseString_;
    std::vector<Branch> branches_;
    std::vector<OVSelectListRecord> records_;
    int useAliases_ = 0;
    int aliasCounter_ = 0;
    int branchIndex_ = -1;
};
