#pragma once
// The tables of the configuration database and their declarations in the
// three dialects the connection can speak.
//
// MySQL/MariaDB: one "CREATE TABLE IF NOT EXISTS" statement per table, in
// the order quor, quor_blob, quor_png, material, material_blob, material_png,
// layer_stack, sample, sample_position, spectrum, spectrum_blob,
// sample_state; utf8mb4 with the collation utf8mb4_general_ci (case does
// not count, "TiO₂" and "TiO2" are two names); the key
// counters start at 59 for quor, quor_blob, quor_png, layer_stack,
// material_blob, material_png and spectrum_blob. The tables are InnoDB
// (not MyISAM): a material, its blob and its picture are written in one
// transaction, and a server that stops mid-write leaves no torn table.
//
// SQL Server: one batch per table, "IF OBJECT_ID (N'<table>', N'U') IS NULL",
// "CREATE TABLE [dbo].[<table>](", one line per column, the last ending with
// ")"; column-adding batches for the later columns of `sample` and
// `parameter_name`; also the tables parameter_name, sample_action and
// sample_action_type. Lines are joined by CR LF.
//
// SQLite (the embedded database of a user without a server): the same
// tables and columns as MySQL, with SQLite's types; names compare without
// regard to case, as the MySQL collation does.

#include <string>
#include <vector>

#include "engine/sql_connection.h"

// The statements that create the missing tables of a dialect, in order.
std::vector<std::string> config_db_table_statements(sql_dialect dialect);
// The names of the tables those statements create (MySQL order).
std::vector<std::string> config_db_table_names();
// The text storage of every MySQL/MariaDB table of the program.
inline constexpr const char* mysql_table_character_set = "CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci";

// The fit-results table of SQL Server: the batch creating it when missing,
// with one float column per result column name.
std::string results_table_batch(const std::string& table_name, const std::vector<std::string>& column_names);
// The same table for the other dialects (the results table lives in the
// database the configuration was stored in, whatever its server).
std::string results_table_statement(sql_dialect dialect, const std::string& table_name,
                                    const std::vector<std::string>& column_names);

// The column of `quor` that names the sample: "sample_index" on SQL Server,
// "sample_idx" elsewhere.
const char* quor_sample_column(sql_dialect dialect);

// A table or column name the program builds itself (letters, digits, "_"):
// only such names are ever put into SQL text.
bool plain_sql_name(const std::string& name);
