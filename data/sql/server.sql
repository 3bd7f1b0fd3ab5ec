-- What a Telvane database on a PostgreSQL server needs beside its tables:
-- Oracle's DUAL and the Oracle functions the system's statements call.
-- Run once per database, before the schema.

CREATE OR REPLACE VIEW dual AS SELECT CAST('X' AS VARCHAR(1)) AS dummy;
