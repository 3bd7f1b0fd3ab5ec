#pragma once
// The files under data/sql, carried inside the library (see embed.cmake).

namespace telvane_data::embedded {

extern const char* const schema_sql;
extern const char* const indexes_sql;
extern const char* const system_rows_sql;
extern const char* const dictionary_tsv;
extern const char* const qrycol_tsv;
extern const char* const server_sql;

}  // namespace telvane_data::embedded
