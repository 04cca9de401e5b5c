#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The SQLite file of one service program. Every failure raises an Exception named
// "ServiceDatabaseException" with SQLite's message, which a served call hands to its client.
// Each distinct statement is prepared once and kept for the connection's life, since preparing
// costs more than running the short statements of a service.
class ServiceDatabase {
public:
    explicit ServiceDatabase(const std::string& path);
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase&) = delete;
    ServiceDatabase& operator=(const ServiceDatabase&) = delete;

    // One prepared statement; parameters are numbered from 1, columns from 0. The connection's
    // statement of the same SQL, reset when this one ends; a statement of its own while that one is
    // in use (a nested query).
    class Statement {
    public:
        Statement(ServiceDatabase& database, std::string_view sql);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        Statement& bind(int index, int64_t value);
        Statement& bind(int index, double value);
        Statement& bind(int index, std::string_view text);
        Statement& bindBlob(int index, const void* bytes, size_t length);
        Statement& bindNull(int index);
        // true while a row is there.
        bool step();
        void reset();
        bool isNull(int column) const;
        int64_t integer(int column) const;
        double real(int column) const;
        std::string text(int column) const;
        std::vector<uint8_t> blob(int column) const;

    private:
        ServiceDatabase& database_;
        sqlite3_stmt* statement_ = nullptr;
        // The kept statement's mark; nullptr for a statement of its own.
        bool* inUse_ = nullptr;
    };

    // Statements without results, separated by ";".
    void execute(std::string_view sql);
    int64_t lastInsertRowId() const;
    int changes() const;

    // BEGIN IMMEDIATE: the transaction is the file's writer from its start. Rolled back unless
    // committed.
    class Transaction {
    public:
        explicit Transaction(ServiceDatabase& database);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        ServiceDatabase& database_;
        bool open_ = true;
    };

private:
    struct KeptStatements;

    [[noreturn]] void fail(std::string_view what) const;

    sqlite3* connection_ = nullptr;
    std::unique_ptr<KeptStatements> kept_;
};
