#include "engine/config_db_schema.h"

#include <cctype>

namespace {

// One column in the three dialects; an empty declaration leaves the column
// out of that dialect.
struct column {
  const char* name;
  const char* sql_server;
  const char* mysql;
  const char* sqlite;
};

struct table {
  const char* name;
  std::vector<column> columns;
  int mysql_start = 1;  // first key of the MySQL counter
};

constexpr const char* key_sqlite = "INTEGER PRIMARY KEY AUTOINCREMENT";
constexpr const char* key_sql_server = "[int] IDENTITY(1,1) NOT NULL";

std::vector<table> tables() {
  const column idx11{"idx", key_sql_server, "int(11) NOT NULL AUTO_INCREMENT", key_sqlite};
  auto blob_table = [&](const char* name, const char* ref, const char* data) {
    return table{name,
                 {idx11,
                  {ref, "[int] NOT NULL", "int(11) NOT NULL DEFAULT 0", "INTEGER NOT NULL DEFAULT 0"},
                  {data, "[varbinary](max) NULL", "longblob", "BLOB"}},
                 59};
  };
  return {
      {"quor",
       {idx11,
        {"filename", "[nvarchar](100) NULL", "varchar(100) NOT NULL DEFAULT ''", "TEXT NOT NULL DEFAULT ''"},
        {"description", "[nvarchar](255) NULL", "varchar(255) DEFAULT NULL", "TEXT"},
        {"tag", "[nvarchar](255) NULL", "varchar(200) DEFAULT NULL", "TEXT"},
        {"date", "[datetime] NULL", "datetime DEFAULT NULL", "TEXT"},
        {"material", "[nvarchar](255) NULL", "varchar(100) DEFAULT NULL", "TEXT"},
        {"generation", "[float] NOT NULL", "float NOT NULL DEFAULT 0", "REAL NOT NULL DEFAULT 0"},
        {"size", "[int] NULL", "int(11) NOT NULL DEFAULT 0", "INTEGER NOT NULL DEFAULT 0"},
        {"sample_index", "[int] NULL", "", ""},
        {"sample_idx", "", "int(11) NOT NULL DEFAULT 0", "INTEGER NOT NULL DEFAULT 0"}},
       59},
      {"parameter_name",
       {{"idx", key_sql_server, "", ""},
        {"configuration_idx", "[int] NULL", "", ""},
        {"column_name", "[nvarchar](100) NULL", "", ""},
        {"parameter_name", "[nvarchar](100) NULL", "", ""}}},
      blob_table("quor_blob", "configuration_idx", "data"),
      blob_table("quor_png", "configuration_idx", "png"),
      {"material",
       {{"idx", "[int] IDENTITY(1,1) NOT NULL", "int(10) unsigned NOT NULL AUTO_INCREMENT", key_sqlite},
        {"name", "[nvarchar](50) NOT NULL", "varchar(50) NOT NULL", "TEXT NOT NULL UNIQUE COLLATE NOCASE"},
        {"type", "[nvarchar](50) NULL", "varchar(50) NOT NULL", "TEXT NOT NULL"},
        {"minimum", "[float] NOT NULL", "float NOT NULL", "REAL NOT NULL"},
        {"maximum", "[float] NOT NULL", "float NOT NULL", "REAL NOT NULL"},
        {"unit", "[nvarchar](20) NULL", "varchar(20) NOT NULL", "TEXT NOT NULL"},
        {"author", "[nvarchar](50) NULL", "varchar(50) NOT NULL", "TEXT NOT NULL"},
        {"tag", "[nvarchar](255) NULL", "varchar(255) DEFAULT NULL", "TEXT"},
        {"date", "[datetime] NULL", "datetime DEFAULT NULL", "TEXT"},
        {"comment", "text", "text DEFAULT NULL", "TEXT"},
        {"object_generation", "[float] NOT NULL", "float NOT NULL DEFAULT 4.11", "REAL NOT NULL DEFAULT 4.11"},
        {"object_notes", "text NULL", "text DEFAULT NULL", "TEXT"}}},
      blob_table("material_blob", "material_idx", "data"),
      blob_table("material_png", "material_idx", "png"),
      {"layer_stack",
       {idx11,
        {"description", "[nvarchar](255) NULL", "varchar(255) DEFAULT NULL", "TEXT"},
        {"tag", "[nvarchar](255) NULL", "varchar(200) DEFAULT NULL", "TEXT"},
        {"data", "[varbinary](max) NULL", "longblob", "BLOB"}},
       59},
      {"sample",
       {idx11,
        {"name", "[nvarchar](100) NOT NULL", "varchar(100) NOT NULL DEFAULT ''", "TEXT NOT NULL DEFAULT ''"},
        {"description", "[nvarchar](255) NULL", "varchar(255) DEFAULT NULL", "TEXT"},
        {"parameter1", "[float] NULL", "float NULL DEFAULT 0", "REAL DEFAULT 0"},
        {"parameter2", "[float] NULL", "float NULL DEFAULT 0", "REAL DEFAULT 0"},
        {"parameter3", "[float] NULL", "float NULL DEFAULT 0", "REAL DEFAULT 0"}}},
      {"sample_position",
       {idx11,
        {"sample_idx", "[int] NOT NULL", "int(11) NOT NULL DEFAULT 0", "INTEGER NOT NULL DEFAULT 0"},
        {"position_x", "[float] NULL", "float NOT NULL DEFAULT 0", "REAL NOT NULL DEFAULT 0"},
        {"position_y", "[float] NULL", "float NOT NULL DEFAULT 0", "REAL NOT NULL DEFAULT 0"},
        {"position_z", "[float] NULL", "float NOT NULL DEFAULT 0", "REAL NOT NULL DEFAULT 0"}}},
      {"sample_state",
       {{"idx", key_sql_server, "INT NOT NULL", "INTEGER NOT NULL DEFAULT 0"},
        {"state", "[int] NOT NULL", "INT NOT NULL AUTO_INCREMENT", key_sqlite},
        {"description", "[nvarchar](45) NULL", "VARCHAR(45) NULL", "TEXT"}}},
      {"sample_action",
       {{"idx", key_sql_server, "", ""},
        {"timestamp", "[datetime] NULL", "", ""},
        {"action_idx", "[int] NOT NULL", "", ""},
        {"sample_1_id", "[nvarchar](100) NULL", "", ""},
        {"sample_2_id", "[nvarchar](100) NULL", "", ""},
        {"sample_3_id", "[nvarchar](100) NULL", "", ""},
        {"position_1", "[float] NULL", "", ""},
        {"position_2", "[float] NULL", "", ""},
        {"position_3", "[float] NULL", "", ""},
        {"parameter_1", "[float] NULL", "", ""},
        {"parameter_2", "[float] NULL", "", ""},
        {"parameter_3", "[float] NULL", "", ""},
        {"info", "[nvarchar](255) NULL", "", ""}}},
      {"sample_action_type",
       {{"idx", key_sql_server, "", ""},
        {"sample_1_label", "[nvarchar](50) NULL", "", ""},
        {"sample_2_label", "[nvarchar](50) NULL", "", ""},
        {"sample_3_label", "[nvarchar](50) NULL", "", ""},
        {"position_1_label", "[nvarchar](50) NULL", "", ""},
        {"position_2_label", "[nvarchar](50) NULL", "", ""},
        {"position_3_label", "[nvarchar](50) NULL", "", ""},
        {"parameter_1_label", "[nvarchar](50) NULL", "", ""},
        {"parameter_2_label", "[nvarchar](50) NULL", "", ""},
        {"parameter_3_label", "[nvarchar](50) NULL", "", ""},
        {"info_label", "[nvarchar](50) NULL", "", ""}}},
      {"spectrum",
       {idx11,
        {"probehead", "[nvarchar](50) NOT NULL", "varchar(50) NOT NULL DEFAULT ''", "TEXT NOT NULL DEFAULT ''"},
        {"date", "[datetime] NULL", "datetime DEFAULT NULL", "TEXT"},
        {"sample_position_idx", "[int]", "int(11) NOT NULL DEFAULT 0", "INTEGER NOT NULL DEFAULT 0"},
        {"sample_state", "[int]", "int(11) NULL DEFAULT 1", "INTEGER DEFAULT 1"},
        {"parameter1", "[float] NULL", "float NULL DEFAULT 0", "REAL DEFAULT 0"},
        {"parameter2", "[float] NULL", "float NULL DEFAULT 0", "REAL DEFAULT 0"},
        {"parameter3", "[float] NULL", "float NULL DEFAULT 0", "REAL DEFAULT 0"},
        {"unit", "[nvarchar](20) NULL", "varchar(50) NOT NULL DEFAULT ''", "TEXT NOT NULL DEFAULT ''"},
        {"no_points", "[int] not null", "int(11) NOT NULL DEFAULT 0", "INTEGER NOT NULL DEFAULT 0"},
        {"minimum", "[float] NOT NULL", "float NOT NULL DEFAULT 0", "REAL NOT NULL DEFAULT 0"},
        {"maximum", "[float] NOT NULL", "float NOT NULL DEFAULT 0", "REAL NOT NULL DEFAULT 0"},
        {"tag", "[nvarchar](255) NULL", "varchar(255) DEFAULT NULL", "TEXT"},
        {"data", "varbinary(max) NULL", "longblob", "BLOB"}}},
      blob_table("spectrum_blob", "spectrum_idx", "data"),
  };
}

// The order of the MySQL statements differs from the declaration order.
const std::vector<std::string> mysql_order = {"quor",          "quor_blob",       "quor_png", "material",
                                              "material_blob", "material_png",    "layer_stack", "sample",
                                              "sample_position", "spectrum", "spectrum_blob", "sample_state"};
const std::vector<std::string> sql_server_order = {
    "quor",         "parameter_name", "quor_blob",     "quor_png",           "material", "material_blob",
    "material_png", "layer_stack",    "sample",        "sample_position",    "sample_state", "sample_action",
    "sample_action_type", "spectrum", "spectrum_blob"};

const table* find_table(const std::vector<table>& all, const std::string& name) {
  for (const table& t : all)
    if (name == t.name) return &t;
  return nullptr;
}

std::string sql_server_batch(const table& t) {
  std::string s = std::string("IF OBJECT_ID (N'") + t.name + "', N'U') IS NULL\r\nCREATE TABLE [dbo].[" + t.name + "](";
  std::vector<const column*> cols;
  for (const column& c : t.columns)
    if (*c.sql_server) cols.push_back(&c);
  for (std::size_t i = 0; i < cols.size(); ++i)
    s += std::string("\r\n[") + cols[i]->name + "] " + cols[i]->sql_server + (i + 1 < cols.size() ? "," : ")");
  return s;
}

std::string add_column_batch(const char* table_name, const char* column_name, const char* declaration) {
  return std::string("IF NOT EXISTS(select * from syscolumns where Name = N'") + column_name +
         "' and id = OBJECT_ID('" + table_name + "','U'))\r\nALTER TABLE " + table_name + " ADD [" + column_name +
         "] " + declaration;
}

std::string mysql_statement(const table& t) {
  std::string s = std::string("CREATE TABLE IF NOT EXISTS `") + t.name + "` (";
  for (const column& c : t.columns)
    if (*c.mysql) s += std::string("`") + c.name + "` " + c.mysql + ", ";
  const std::string name = t.name;
  if (name == "sample_state") {
    s += "PRIMARY KEY (`idx`), UNIQUE KEY `idx_UNIQUE` (`idx`), UNIQUE KEY `state_UNIQUE` (`state`)"
         ") ENGINE=InnoDB DEFAULT " + std::string(mysql_table_character_set);
    return s;
  }
  s += "PRIMARY KEY (`idx`)";
  if (name == "material") s += ", UNIQUE KEY `name` (`name`)";
  s += ") ENGINE=InnoDB";
  if (t.mysql_start != 1) s += " AUTO_INCREMENT=" + std::to_string(t.mysql_start);
  s += " DEFAULT " + std::string(mysql_table_character_set);
  return s;
}

std::string sqlite_statement(const table& t) {
  std::string s = std::string("CREATE TABLE IF NOT EXISTS \"") + t.name + "\" (";
  bool first = true;
  for (const column& c : t.columns) {
    if (!*c.sqlite) continue;
    if (!first) s += ", ";
    first = false;
    s += std::string("\"") + c.name + "\" " + c.sqlite;
  }
  return s + ")";
}

}  // namespace

std::vector<std::string> config_db_table_statements(sql_dialect dialect) {
  const std::vector<table> all = tables();
  std::vector<std::string> out;
  if (dialect == sql_dialect::sql_server) {
    for (const std::string& name : sql_server_order) {
      out.push_back(sql_server_batch(*find_table(all, name)));
      if (name == "parameter_name") {
        out.push_back(add_column_batch("parameter_name", "display_format", "[nvarchar](20) NULL"));
        out.push_back(add_column_batch("parameter_name", "display_width", "[int] NULL"));
      }
      if (name == "sample") {
        for (const char* c : {"length", "width", "thickness"}) out.push_back(add_column_batch("sample", c, "[float] NULL"));
        for (const char* c : {"parent_id", "orientation"}) out.push_back(add_column_batch("sample", c, "[integer] NULL"));
        for (const char* c : {"material", "location"}) out.push_back(add_column_batch("sample", c, "[nvarchar](50) NULL"));
      }
    }
    return out;
  }
  for (const std::string& name : mysql_order) {
    const table& t = *find_table(all, name);
    out.push_back(dialect == sql_dialect::mysql ? mysql_statement(t) : sqlite_statement(t));
  }
  return out;
}

std::vector<std::string> config_db_table_names() {
  std::vector<std::string> out;
  for (const table& t : tables()) out.push_back(t.name);
  return out;
}

namespace {
const char* const results_fixed_sql_server[] = {
    "[idx] [int] IDENTITY(1,1) NOT NULL,", "[quor_idx] [int] NULL,",       "[sample] [nvarchar](100) NULL,",
    "[position_x] [int] NULL,",             "[position_y] [int] NULL,",     "[position_z] [int] NULL,",
    "[position_index] [int] NULL,",         "[sample_state] [int] NULL,",   "[operator] [nvarchar](100) NULL,",
    "[tag] [nvarchar](255) NULL,",          "[time] [datetime] NULL,",      "[deviation] [float] NOT NULL,",
    "[fit_quality] [nvarchar] (30) NOT NULL,"};
}

std::string results_table_batch(const std::string& table_name, const std::vector<std::string>& column_names) {
  std::string s = "IF OBJECT_ID (N'" + table_name + "', N'U') IS NULL\r\nCREATE TABLE [dbo].[" + table_name + "](";
  for (const char* line : results_fixed_sql_server) s += std::string("\r\n") + line;
  for (const std::string& c : column_names) s += "\r\n[" + c + "] [float] NOT NULL,";
  return s + "\r\n)";
}

std::string results_table_statement(sql_dialect dialect, const std::string& table_name,
                                    const std::vector<std::string>& column_names) {
  if (dialect == sql_dialect::sql_server) return results_table_batch(table_name, column_names);
  const bool my = dialect == sql_dialect::mysql;
  const std::string q = my ? "`" : "\"";
  std::string s = "CREATE TABLE IF NOT EXISTS " + q + table_name + q + " (";
  s += my ? "`idx` int(11) NOT NULL AUTO_INCREMENT" : "\"idx\" INTEGER PRIMARY KEY AUTOINCREMENT";
  const char* integer = my ? "int(11) NULL" : "INTEGER";
  const char* real = my ? "double NOT NULL" : "REAL NOT NULL";
  auto col = [&](const std::string& name, const std::string& decl) { s += ", " + q + name + q + " " + decl; };
  col("quor_idx", integer);
  col("sample", my ? "varchar(100) NULL" : "TEXT");
  for (const char* c : {"position_x", "position_y", "position_z", "position_index", "sample_state"}) col(c, integer);
  col("operator", my ? "varchar(100) NULL" : "TEXT");
  col("tag", my ? "varchar(255) NULL" : "TEXT");
  col("time", my ? "datetime NULL" : "TEXT");
  col("deviation", real);
  col("fit_quality", my ? "varchar(30) NOT NULL" : "TEXT NOT NULL");
  for (const std::string& c : column_names) col(c, real);
  if (my) s += ", PRIMARY KEY (`idx`)) ENGINE=InnoDB DEFAULT " + std::string(mysql_table_character_set);
  else s += ")";
  return s;
}

const char* quor_sample_column(sql_dialect dialect) {
  return dialect == sql_dialect::sql_server ? "sample_index" : "sample_idx";
}

bool plain_sql_name(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_') return false;
  return true;
}
