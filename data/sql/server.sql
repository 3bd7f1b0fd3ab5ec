-- What a Telvane database on a PostgreSQL server needs beside its tables:
-- Oracle's DUAL, ALL_TAB_COLUMNS and the Oracle functions the system's
-- statements call, with Oracle's rules (an empty text is NULL). Run once per
-- database before the schema. The program puts schema public before
-- pg_catalog on its connections, so the definitions here take the place of
-- the server's own of the same name; their bodies name the server's own
-- through pg_catalog.
SET client_min_messages = warning;
-- The server's own types first while the script runs, whatever the session's
-- path: a user's table named TEXT is also a type, and would otherwise stand
-- for text in the definitions below (the program's connections put public
-- first). Local: the session's own path comes back when the script ends.
DO $$ BEGIN PERFORM pg_catalog.set_config('search_path', 'pg_catalog, public', true); END $$;
-- Functions may name others defined further down.
SET check_function_bodies = false;

CREATE OR REPLACE VIEW public.dual AS SELECT CAST('X' AS VARCHAR(1)) AS dummy;

-- A number as text the way Oracle writes it: no trailing zeros after the
-- point, no zero before it ('1.5000' is '1.5', '0.5' is '.5').
CREATE OR REPLACE FUNCTION public.ora_number_text(t text) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT pg_catalog.regexp_replace(
       pg_catalog.regexp_replace(t, '(\.[0-9]*[1-9])0+$|\.0+$', '\1'), '^(-?)0\.', '\1.') $$;
CREATE OR REPLACE FUNCTION public.ora_text(a anynonarray) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN pg_catalog.pg_typeof(a) IN
                   (CAST('pg_catalog.numeric' AS pg_catalog.regtype),
                    CAST('pg_catalog.float8' AS pg_catalog.regtype),
                    CAST('pg_catalog.float4' AS pg_catalog.regtype))
              THEN public.ora_number_text(CAST(a AS pg_catalog.text))
              ELSE CAST(a AS pg_catalog.text) END $$;

-- a || b: a NULL operand counts as empty text, and an empty result is NULL.
CREATE OR REPLACE FUNCTION public.ora_concat(a text, b text) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT NULLIF(pg_catalog.textcat(COALESCE(a, ''), COALESCE(b, '')), '') $$;
CREATE OR REPLACE FUNCTION public.ora_concat(a anynonarray, b text) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT NULLIF(pg_catalog.textcat(COALESCE(public.ora_text(a), ''), COALESCE(b, '')), '') $$;
CREATE OR REPLACE FUNCTION public.ora_concat(a text, b anynonarray) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT NULLIF(pg_catalog.textcat(COALESCE(a, ''), COALESCE(public.ora_text(b), '')), '') $$;
-- Neither a text (1 || 2 is '12'): two families of polymorphic types, so
-- that the two sides may differ (a number and a date).
CREATE OR REPLACE FUNCTION public.ora_concat(a anynonarray, b anycompatiblenonarray) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT NULLIF(pg_catalog.textcat(COALESCE(public.ora_text(a), ''),
                                    COALESCE(public.ora_text(b), '')), '') $$;
DO $$ BEGIN
    CREATE OPERATOR public.|| (LEFTARG = anynonarray, RIGHTARG = anycompatiblenonarray,
                               FUNCTION = public.ora_concat);
EXCEPTION WHEN duplicate_function THEN NULL;
END $$;
DO $$ BEGIN
    CREATE OPERATOR public.|| (LEFTARG = text, RIGHTARG = text, FUNCTION = public.ora_concat);
    CREATE OPERATOR public.|| (LEFTARG = anynonarray, RIGHTARG = text, FUNCTION = public.ora_concat);
    CREATE OPERATOR public.|| (LEFTARG = text, RIGHTARG = anynonarray, FUNCTION = public.ora_concat);
EXCEPTION WHEN duplicate_function THEN NULL;
END $$;

CREATE OR REPLACE FUNCTION public.nvl(a anycompatible, b anycompatible) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS $$ SELECT COALESCE(a, b) $$;
-- NVL2 and DECODE become CASE expressions in the statement itself.

-- MOD(a, 0) is a, as in Oracle.
CREATE OR REPLACE FUNCTION public.mod(a integer, b integer) RETURNS integer
    LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN b = 0 THEN a ELSE pg_catalog.mod(a, b) END $$;
CREATE OR REPLACE FUNCTION public.mod(a bigint, b bigint) RETURNS bigint
    LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN b = 0 THEN a ELSE pg_catalog.mod(a, b) END $$;
CREATE OR REPLACE FUNCTION public.mod(a numeric, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN b = 0 THEN a ELSE pg_catalog.mod(a, b) END $$;

-- SUBSTR: position 0 is 1, a negative one counts from the end, a length
-- below 1 gives NULL.
CREATE OR REPLACE FUNCTION public.substr(s text, p numeric, l numeric DEFAULT NULL) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE
       WHEN s IS NULL OR p IS NULL OR (l IS NOT NULL AND pg_catalog.trunc(l) < 1) THEN NULL
       ELSE NULLIF(pg_catalog.substr(s,
                CASE WHEN pg_catalog.trunc(p) = 0 THEN 1
                     WHEN p < 0 THEN pg_catalog.length(s) + CAST(pg_catalog.trunc(p) AS int) + 1
                     ELSE CAST(pg_catalog.trunc(p) AS int) END,
                CASE WHEN l IS NULL THEN pg_catalog.length(s) + 1
                     ELSE CAST(pg_catalog.trunc(l) AS int) END), '')
   END $$;
-- The same for whole-number positions, in place of the server's own.
CREATE OR REPLACE FUNCTION public.substr(s text, p integer) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.substr(s, CAST(p AS numeric), NULL) $$;
CREATE OR REPLACE FUNCTION public.substr(s text, p integer, l integer) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT public.substr(s, CAST(p AS numeric), CAST(l AS numeric)) $$;
CREATE OR REPLACE FUNCTION public.substr(s numeric, p numeric, l numeric DEFAULT NULL)
    RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT public.substr(public.to_char(s), p, l) $$;

-- INSTR: the position of the occ-th occurrence from pos (negative: searching
-- backwards from the end), 0 when there is none.
CREATE OR REPLACE FUNCTION public.instr(s text, sub text, pos numeric DEFAULT 1,
                                        occ numeric DEFAULT 1) RETURNS integer
    LANGUAGE plpgsql IMMUTABLE AS
$$
DECLARE
    n int := pg_catalog.length(s);
    m int := pg_catalog.length(sub);
    p int := CAST(pg_catalog.trunc(pos) AS int);
    k int := CAST(pg_catalog.trunc(occ) AS int);
    found int := 0;
    i int;
BEGIN
    IF s IS NULL OR sub IS NULL OR pos IS NULL OR occ IS NULL THEN RETURN NULL; END IF;
    IF k < 1 THEN
        RAISE EXCEPTION 'ORA-01428: argument ''%'' is out of range', occ
            USING ERRCODE = '22023';
    END IF;
    IF p = 0 THEN RETURN 0; END IF;
    IF p > 0 THEN
        i := p;
        WHILE i + m - 1 <= n LOOP
            IF pg_catalog.substr(s, i, m) = sub THEN
                found := found + 1;
                IF found = k THEN RETURN i; END IF;
            END IF;
            i := i + 1;
        END LOOP;
    ELSE
        i := n + p + 1;
        IF i + m - 1 > n THEN i := n - m + 1; END IF;
        WHILE i >= 1 LOOP
            IF pg_catalog.substr(s, i, m) = sub THEN
                found := found + 1;
                IF found = k THEN RETURN i; END IF;
            END IF;
            i := i - 1;
        END LOOP;
    END IF;
    RETURN 0;
END
$$;

-- TO_NUMBER takes Oracle's number syntax only (no 'inf', 'NaN' or hex).
CREATE OR REPLACE FUNCTION public.to_number(s text) RETURNS numeric
    LANGUAGE plpgsql IMMUTABLE AS
$$
BEGIN
    IF s IS NULL THEN RETURN NULL; END IF;
    IF s !~ '^\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*$' THEN
        RAISE EXCEPTION 'ORA-01722: invalid number' USING ERRCODE = '22P02';
    END IF;
    RETURN CAST(s AS numeric);
END
$$;
CREATE OR REPLACE FUNCTION public.to_number(n numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT n $$;
CREATE OR REPLACE FUNCTION public.to_number(n double precision) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT CAST(n AS numeric) $$;

-- TO_DATE as Oracle reads a date: what the format leaves out is the current
-- year and month and day 1; separators match any separator; a day, month or
-- time out of range fails with Oracle's number for it.
CREATE OR REPLACE FUNCTION public.to_date(s text, fmt text) RETURNS timestamp(0)
    LANGUAGE plpgsql STABLE AS
$$
DECLARE
    f pg_catalog.text := pg_catalog.upper(fmt);
    i int := 1;
    p int := 1;
    n int := pg_catalog.length(s);
    y int;
    mo int;
    d int := 1;
    h int := 0;
    mi int := 0;
    sec int := 0;
    pm boolean := false;
    h12 boolean := false;
    el pg_catalog.text;
    v pg_catalog.text;
    m int;
    maxd int;
    months pg_catalog.text[] := ARRAY['JANUARY', 'FEBRUARY', 'MARCH', 'APRIL', 'MAY', 'JUNE', 'JULY',
                           'AUGUST', 'SEPTEMBER', 'OCTOBER', 'NOVEMBER', 'DECEMBER'];
BEGIN
    IF s IS NULL OR fmt IS NULL THEN RETURN NULL; END IF;
    WHILE i <= pg_catalog.length(f) LOOP
        IF pg_catalog.substr(f, i, 2) = 'FM' THEN i := i + 2; CONTINUE; END IF;
        el := substring(pg_catalog.substr(f, i)
                  FROM '^(YYYY|RRRR|YY|RR|MONTH|MON|MM|DD|HH24|HH12|HH|MI|SS|AM|PM)');
        IF el IS NULL THEN
            IF pg_catalog.substr(f, i, 1) ~ '[A-Z0-9]' THEN
                RAISE EXCEPTION 'ORA-01821: date format not recognized';
            END IF;
            IF p <= n AND pg_catalog.substr(s, p, 1) !~ '[A-Za-z0-9]' THEN p := p + 1; END IF;
            i := i + 1;
            CONTINUE;
        END IF;
        WHILE p <= n AND pg_catalog.substr(s, p, 1) = ' ' LOOP p := p + 1; END LOOP;
        IF el IN ('MON', 'MONTH') THEN
            m := 0;
            FOR k IN 1 .. 12 LOOP
                IF el = 'MONTH' AND pg_catalog.upper(pg_catalog.substr(s, p,
                        pg_catalog.length(months[k]))) = months[k] THEN
                    m := k;
                    p := p + pg_catalog.length(months[k]);
                    EXIT;
                ELSIF pg_catalog.upper(pg_catalog.substr(s, p, 3)) =
                        pg_catalog.substr(months[k], 1, 3) THEN
                    m := k;
                    p := p + 3;
                    EXIT;
                END IF;
            END LOOP;
            IF m = 0 THEN RAISE EXCEPTION 'ORA-01843: not a valid month'; END IF;
            mo := m;
        ELSIF el IN ('AM', 'PM') THEN
            IF pg_catalog.upper(pg_catalog.substr(s, p, 2)) = 'PM' THEN pm := true; END IF;
            p := p + 2;
        ELSE
            v := substring(pg_catalog.substr(s, p) FROM
                     CASE WHEN el IN ('YYYY', 'RRRR') THEN '^[0-9]{1,4}' ELSE '^[0-9]{1,2}' END);
            IF v IS NULL THEN
                RAISE EXCEPTION 'ORA-01861: literal does not match format string';
            END IF;
            p := p + pg_catalog.length(v);
            m := CAST(v AS int);
            CASE el
                WHEN 'YYYY', 'RRRR' THEN y := m;
                WHEN 'YY' THEN y := 2000 + m;
                WHEN 'RR' THEN y := CASE WHEN m < 50 THEN 2000 + m ELSE 1900 + m END;
                WHEN 'MM' THEN mo := m;
                WHEN 'DD' THEN d := m;
                WHEN 'HH24' THEN h := m;
                WHEN 'MI' THEN mi := m;
                WHEN 'SS' THEN sec := m;
                ELSE h := m % 12; h12 := true;
            END CASE;
        END IF;
        i := i + pg_catalog.length(el);
    END LOOP;
    WHILE p <= n AND pg_catalog.substr(s, p, 1) = ' ' LOOP p := p + 1; END LOOP;
    IF p <= n THEN
        RAISE EXCEPTION
            'ORA-01830: date format picture ends before converting entire input string';
    END IF;
    IF h12 AND pm THEN h := h + 12; END IF;
    IF y IS NULL OR y = 0 THEN y := CAST(pg_catalog.date_part('year', LOCALTIMESTAMP) AS int); END IF;
    IF mo IS NULL THEN mo := CAST(pg_catalog.date_part('month', LOCALTIMESTAMP) AS int); END IF;
    IF mo < 1 OR mo > 12 THEN RAISE EXCEPTION 'ORA-01843: not a valid month'; END IF;
    maxd := CAST(pg_catalog.date_part('day', pg_catalog.make_date(y, mo, 1)
                 + interval '1 month' - interval '1 day') AS int);
    IF d BETWEEN 1 AND 31 AND d > maxd THEN
        RAISE EXCEPTION 'ORA-01839: date not valid for month specified';
    END IF;
    IF d < 1 OR d > maxd THEN
        RAISE EXCEPTION 'ORA-01847: day of month must be between 1 and last day of month';
    END IF;
    IF h > 23 OR mi > 59 OR sec > 59 THEN
        RAISE EXCEPTION 'ORA-01850: hour must be between 0 and 23';
    END IF;
    RETURN pg_catalog.make_timestamp(y, mo, d, h, mi, sec);
END
$$;
-- Oracle's default date format.
CREATE OR REPLACE FUNCTION public.to_date(s text) RETURNS timestamp(0)
    LANGUAGE sql STABLE AS $$ SELECT public.to_date(s, 'DD-MON-YYYY') $$;
-- A number as Oracle writes it: no trailing zeros, no zero before the point.
CREATE OR REPLACE FUNCTION public.to_char(n numeric) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT pg_catalog.regexp_replace(CAST(pg_catalog.trim_scale(n) AS pg_catalog.text), '^(-?)0\.', '\1.') $$;
CREATE OR REPLACE FUNCTION public.to_char(s text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT s $$;
CREATE OR REPLACE FUNCTION public.to_char(d timestamp) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.to_char(d, 'DD-MON-YY') $$;
-- The server's date formats are Oracle's but for RR and RRRR, the year, and
-- FM: Oracle's FM holds for every element after it (up to the next FM), the
-- server's for the one element it stands before, so each gets its own.
CREATE OR REPLACE FUNCTION public.to_char(d timestamp, fmt text) RETURNS text
    LANGUAGE plpgsql IMMUTABLE AS
$$
DECLARE
    f pg_catalog.text := pg_catalog.regexp_replace(fmt, 'RR', 'YY', 'gi');
    n int := pg_catalog.length(f);
    i int := 1;
    e int;
    fm boolean := false;
    el pg_catalog.text;
    server pg_catalog.text := '';
BEGIN
    IF d IS NULL OR fmt IS NULL THEN RETURN NULL; END IF;
    IF pg_catalog.strpos(pg_catalog.upper(f), 'FM') = 0 THEN
        RETURN NULLIF(pg_catalog.to_char(d, f), '');
    END IF;
    WHILE i <= n LOOP
        IF pg_catalog.upper(pg_catalog.substr(f, i, 2)) = 'FM' THEN
            fm := NOT fm;
            i := i + 2;
            CONTINUE;
        END IF;
        IF pg_catalog.substr(f, i, 1) = '"' THEN  -- quoted text, as it stands
            e := pg_catalog.strpos(pg_catalog.substr(f, i + 1), '"');
            e := CASE WHEN e = 0 THEN n - i + 1 ELSE e + 1 END;
            server := pg_catalog.textcat(server, pg_catalog.substr(f, i, e));
            i := i + e;
            CONTINUE;
        END IF;
        el := substring(pg_catalog.upper(pg_catalog.substr(f, i)) FROM
                  '^(YYYY|IYYY|YYY|YY|Y|MONTH|MON|MM|MI|DDD|DAY|DY|DD|D|HH24|HH12|HH|SS|WW|IW|W|Q|J|CC)');
        IF el IS NULL THEN
            server := pg_catalog.textcat(server, pg_catalog.substr(f, i, 1));
            i := i + 1;
            CONTINUE;
        END IF;
        server := pg_catalog.textcat(server, pg_catalog.textcat(CASE WHEN fm THEN 'FM' ELSE '' END,
                                         pg_catalog.substr(f, i, pg_catalog.length(el))));
        i := i + pg_catalog.length(el);
    END LOOP;
    RETURN NULLIF(pg_catalog.to_char(d, server), '');
END
$$;
-- Number formats: 9 0 , G . D, a leading $ and S, a trailing MI or S, FM. A
-- format of other letters is ORA-01481; a value that does not fit is '#'s,
-- two more than the format's digit and group positions.
CREATE OR REPLACE FUNCTION public.to_char(n numeric, fmt text) RETURNS text
    LANGUAGE plpgsql IMMUTABLE AS
$$
DECLARE
    body pg_catalog.text := pg_catalog.upper(fmt);
    r pg_catalog.text;
BEGIN
    IF n IS NULL OR fmt IS NULL THEN RETURN NULL; END IF;
    IF body !~ '^(FM)?\$?(S?[90,G]*([.D][90,G]*)?(MI)?|[90,G]*([.D][90,G]*)?S)$' THEN
        RAISE EXCEPTION 'ORA-01481: invalid number format model' USING ERRCODE = '22023';
    END IF;
    -- Oracle's $ goes right before the digits (' $1,234.50'), the server's
    -- where the format has it ('$ 1,234.50').
    r := pg_catalog.to_char(n, pg_catalog.replace(fmt, '$', ''));
    IF pg_catalog.strpos(r, '#') > 0 THEN
        body := pg_catalog.regexp_replace(body, '^(FM)?\$?S?', '');
        body := pg_catalog.regexp_replace(body, '(MI|S)$', '');
        RETURN pg_catalog.repeat('#', pg_catalog.length(body) + 2);
    END IF;
    IF pg_catalog.strpos(body, '$') > 0 THEN
        r := pg_catalog.regexp_replace(r, '([0-9.])', '$\1');
    END IF;
    RETURN NULLIF(r, '');
END
$$;
-- Whole numbers and reals take the same way (the server's own would be an
-- exact match for them).
CREATE OR REPLACE FUNCTION public.to_char(n bigint, fmt text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.to_char(CAST(n AS numeric), fmt) $$;
CREATE OR REPLACE FUNCTION public.to_char(n integer, fmt text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.to_char(CAST(n AS numeric), fmt) $$;
CREATE OR REPLACE FUNCTION public.to_char(n double precision, fmt text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.to_char(CAST(n AS numeric), fmt) $$;

-- LENGTH of a number counts the characters Oracle writes for it.
CREATE OR REPLACE FUNCTION public.length(n numeric) RETURNS integer
    LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.length(public.to_char(n)) $$;
-- Full case mapping, as the embedded file has it: 'ß' is 'SS' in upper case.
CREATE OR REPLACE FUNCTION public.upper(s text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.replace(pg_catalog.upper(s), 'ß', 'SS') $$;

-- Text beside a number converts to a number, as in Oracle: a text column
-- compared with, or added to, a number column or literal (a text literal
-- there the statement's translation passes through TO_NUMBER itself).
DO $$
DECLARE
    ops pg_catalog.text[] := ARRAY['=', '<>', '<', '>', '<=', '>=', '+', '-', '*', '/'];
    names pg_catalog.text[] := ARRAY['eq', 'ne', 'lt', 'gt', 'le', 'ge', 'add', 'sub', 'mul', 'div'];
    result pg_catalog.text;
BEGIN
    FOR k IN 1 .. pg_catalog.array_length(ops, 1) LOOP
        result := CASE WHEN k <= 6 THEN 'boolean' ELSE 'numeric' END;
        EXECUTE pg_catalog.format('CREATE OR REPLACE FUNCTION public.ora_tn_%s(a text, b numeric) '
            'RETURNS %s LANGUAGE sql IMMUTABLE AS $f$ SELECT public.to_number(a) %s b $f$',
            names[k], result, ops[k]);
        EXECUTE pg_catalog.format('CREATE OR REPLACE FUNCTION public.ora_nt_%s(a numeric, b text) '
            'RETURNS %s LANGUAGE sql IMMUTABLE AS $f$ SELECT a %s public.to_number(b) $f$',
            names[k], result, ops[k]);
        BEGIN
            EXECUTE pg_catalog.format('CREATE OPERATOR public.%s (LEFTARG = text, '
                'RIGHTARG = numeric, FUNCTION = public.ora_tn_%s)', ops[k], names[k]);
            EXECUTE pg_catalog.format('CREATE OPERATOR public.%s (LEFTARG = numeric, '
                'RIGHTARG = text, FUNCTION = public.ora_nt_%s)', ops[k], names[k]);
        EXCEPTION WHEN duplicate_function THEN NULL;
        END;
    END LOOP;
END $$;

-- A quotient keeps only its own digits, as Oracle's numbers do: the server's
-- numeric division pads to at least sixteen decimals (5 / 2 is 2.5000000000000000),
-- which would not fit a short text column it is written into.
CREATE OR REPLACE FUNCTION public.ora_div(a numeric, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trim_scale(a OPERATOR(pg_catalog./) b) $$;
DO $$ BEGIN
    CREATE OPERATOR public./ (LEFTARG = numeric, RIGHTARG = numeric, FUNCTION = public.ora_div);
EXCEPTION WHEN duplicate_function THEN NULL;
END $$;

-- TRUNC and ROUND of a date: to the day, or to the unit the format names.
CREATE OR REPLACE FUNCTION public.ora_date_unit(fmt text) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE pg_catalog.upper(fmt)
       WHEN 'YYYY' THEN 'year' WHEN 'YEAR' THEN 'year' WHEN 'YY' THEN 'year'
       WHEN 'RR' THEN 'year' WHEN 'Y' THEN 'year'
       WHEN 'MM' THEN 'month' WHEN 'MON' THEN 'month' WHEN 'MONTH' THEN 'month'
       WHEN 'Q' THEN 'quarter' WHEN 'HH' THEN 'hour' WHEN 'HH24' THEN 'hour'
       WHEN 'MI' THEN 'minute' ELSE 'day' END $$;
CREATE OR REPLACE FUNCTION public.trunc(d timestamp, fmt text DEFAULT 'DD')
    RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS
$$ SELECT CAST(pg_catalog.date_trunc(public.ora_date_unit(fmt), d) AS timestamp(0)) $$;
-- A year rounds up from 1 July, a month from the 16th, a quarter from the
-- 16th of its second month.
CREATE OR REPLACE FUNCTION public.round(d timestamp, fmt text DEFAULT 'DD')
    RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS
$$ SELECT CAST(CASE public.ora_date_unit(fmt)
           WHEN 'year' THEN pg_catalog.date_trunc('year', d) +
               CASE WHEN pg_catalog.date_part('month', d) >= 7
                    THEN interval '1 year' ELSE interval '0' END
           WHEN 'month' THEN pg_catalog.date_trunc('month', d) +
               CASE WHEN pg_catalog.date_part('day', d) >= 16
                    THEN interval '1 month' ELSE interval '0' END
           WHEN 'quarter' THEN pg_catalog.date_trunc('quarter', d) +
               CASE WHEN pg_catalog.date_trunc('month', d) - pg_catalog.date_trunc('quarter', d)
                             >= interval '2 months'
                         OR (pg_catalog.date_trunc('month', d) - pg_catalog.date_trunc('quarter', d)
                                 >= interval '1 month' AND pg_catalog.date_part('day', d) >= 16)
                    THEN interval '3 months' ELSE interval '0' END
           ELSE pg_catalog.date_trunc(public.ora_date_unit(fmt),
                    d + CASE public.ora_date_unit(fmt)
                            WHEN 'day' THEN interval '12 hours'
                            WHEN 'hour' THEN interval '30 minutes'
                            WHEN 'minute' THEN interval '30 seconds'
                            ELSE interval '0' END) END AS timestamp(0)) $$;
-- Numbers round half away from zero, reals too.
CREATE OR REPLACE FUNCTION public.round(x double precision, n integer DEFAULT 0) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(CAST(x AS numeric), n) $$;
CREATE OR REPLACE FUNCTION public.trunc(x double precision, n integer DEFAULT 0) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(CAST(x AS numeric), n) $$;

-- Text functions give NULL where their result is empty.
CREATE OR REPLACE FUNCTION public.ora_trim(s text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(pg_catalog.btrim(s, ' '), '') $$;
CREATE OR REPLACE FUNCTION public.ltrim(s text, set text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(pg_catalog.ltrim(s, set), '') $$;
CREATE OR REPLACE FUNCTION public.rtrim(s text, set text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(pg_catalog.rtrim(s, set), '') $$;
CREATE OR REPLACE FUNCTION public.replace(s text, old text, new text DEFAULT NULL) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN old IS NULL THEN s
              ELSE NULLIF(pg_catalog.replace(s, old, COALESCE(new, '')), '') END $$;
CREATE OR REPLACE FUNCTION public.lpad(s text, n integer, pad text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(pg_catalog.lpad(s, n, pad), '') $$;
CREATE OR REPLACE FUNCTION public.rpad(s text, n integer, pad text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(pg_catalog.rpad(s, n, pad), '') $$;
CREATE OR REPLACE FUNCTION public.concat(a text, b text) RETURNS text
    LANGUAGE sql IMMUTABLE AS
$$ SELECT NULLIF(pg_catalog.textcat(COALESCE(a, ''), COALESCE(b, '')), '') $$;
-- A number where a text function wants a text is the text Oracle writes
-- for it (LPAD(5, 3, '0') is '005', UPPER(0.5) '.5').
CREATE OR REPLACE FUNCTION public.lpad(s numeric, n integer, pad text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.lpad(public.to_char(s), n, pad) $$;
CREATE OR REPLACE FUNCTION public.rpad(s numeric, n integer, pad text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.rpad(public.to_char(s), n, pad) $$;
CREATE OR REPLACE FUNCTION public.upper(s numeric) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.to_char(s) $$;
CREATE OR REPLACE FUNCTION public.lower(s numeric) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.to_char(s) $$;
CREATE OR REPLACE FUNCTION public.initcap(s numeric) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.to_char(s) $$;
CREATE OR REPLACE FUNCTION public.ora_trim(s numeric) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_trim(public.to_char(s)) $$;
CREATE OR REPLACE FUNCTION public.ltrim(s numeric, set text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ltrim(public.to_char(s), set) $$;
CREATE OR REPLACE FUNCTION public.rtrim(s numeric, set text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.rtrim(public.to_char(s), set) $$;
CREATE OR REPLACE FUNCTION public.replace(s numeric, old text, new text DEFAULT NULL)
    RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT public.replace(public.to_char(s), old, new) $$;
CREATE OR REPLACE FUNCTION public.concat(a numeric, b text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.concat(public.to_char(a), b) $$;
CREATE OR REPLACE FUNCTION public.concat(a text, b numeric) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.concat(a, public.to_char(b)) $$;
CREATE OR REPLACE FUNCTION public.instr(s numeric, sub text, pos numeric DEFAULT 1,
                                        occ numeric DEFAULT 1) RETURNS integer
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.instr(public.to_char(s), sub, pos, occ) $$;
CREATE OR REPLACE FUNCTION public.instr(s text, sub numeric, pos numeric DEFAULT 1,
                                        occ numeric DEFAULT 1) RETURNS integer
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.instr(s, public.to_char(sub), pos, occ) $$;
CREATE OR REPLACE FUNCTION public.instr(s numeric, sub numeric, pos numeric DEFAULT 1,
                                        occ numeric DEFAULT 1) RETURNS integer
    LANGUAGE sql IMMUTABLE AS
$$ SELECT public.instr(public.to_char(s), public.to_char(sub), pos, occ) $$;
-- And a text where a number function wants a number is that number.
CREATE OR REPLACE FUNCTION public.round(s text, n integer DEFAULT 0) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(public.to_number(s), n) $$;
CREATE OR REPLACE FUNCTION public.trunc(s text, n integer DEFAULT 0) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.trunc(public.to_number(s), n) $$;

-- GREATEST and LEAST are NULL when any argument is.
CREATE OR REPLACE FUNCTION public.ora_greatest(VARIADIC a anycompatiblearray)
    RETURNS anycompatible LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN pg_catalog.array_position(a, NULL) IS NOT NULL THEN NULL
              ELSE (SELECT max(x) FROM pg_catalog.unnest(a) x) END $$;
CREATE OR REPLACE FUNCTION public.ora_least(VARIADIC a anycompatiblearray)
    RETURNS anycompatible LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN pg_catalog.array_position(a, NULL) IS NOT NULL THEN NULL
              ELSE (SELECT min(x) FROM pg_catalog.unnest(a) x) END $$;

-- The catalogue with Oracle's upper-case names and type names: the user's
-- tables and views, without the two views of this script.
CREATE OR REPLACE VIEW public.all_tab_columns AS
SELECT CAST(pg_catalog.upper(current_user) AS varchar(128)) AS owner,
       CAST(pg_catalog.upper(c.table_name) AS varchar(128)) AS table_name,
       CAST(pg_catalog.upper(c.column_name) AS varchar(128)) AS column_name,
       CAST(CASE c.data_type
                WHEN 'character varying' THEN 'VARCHAR2'
                WHEN 'character' THEN 'CHAR'
                WHEN 'numeric' THEN 'NUMBER'
                WHEN 'integer' THEN 'NUMBER'
                WHEN 'bigint' THEN 'NUMBER'
                WHEN 'smallint' THEN 'NUMBER'
                WHEN 'double precision' THEN 'FLOAT'
                WHEN 'real' THEN 'FLOAT'
                WHEN 'timestamp without time zone' THEN 'DATE'
                WHEN 'date' THEN 'DATE'
                WHEN 'text' THEN 'LONG'
                ELSE pg_catalog.upper(c.data_type) END AS varchar(128)) AS data_type,
       CAST(CASE WHEN c.character_maximum_length IS NOT NULL THEN c.character_maximum_length
                 WHEN c.data_type LIKE 'timestamp%' OR c.data_type = 'date' THEN 7
                 WHEN c.data_type = 'text' THEN 0
                 ELSE 22 END AS numeric) AS data_length,
       CAST(CASE WHEN c.data_type = 'numeric' THEN c.numeric_precision END AS numeric)
           AS data_precision,
       CAST(CASE WHEN c.data_type = 'numeric' THEN c.numeric_scale
                 WHEN c.data_type IN ('integer', 'bigint', 'smallint') THEN 0 END AS numeric)
           AS data_scale,
       CAST(CASE c.is_nullable WHEN 'YES' THEN 'Y' ELSE 'N' END AS varchar(1)) AS nullable,
       CAST(c.ordinal_position AS numeric) AS column_id
FROM information_schema.columns c
WHERE c.table_schema = 'public' AND c.table_name NOT IN ('dual', 'all_tab_columns');
