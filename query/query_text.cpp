#include "query/query_text.h"

#include "runtime/base/error.h"
#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/db/sql_fragment.h"
#include "runtime/db/transaction.h"
#include "runtime/ui/registry.h"

namespace telv_qry {

std::string quote_literal(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    out += '\'';
    return out;
}

std::string condition_display_line(const std::string& label, const std::string& op,
                                   const std::string& value) {
    return rt::Trim(label) + "  " + op + "  " + value;
}

std::string condition_sql_line(const std::string& table, const std::string& column,
                               const std::string& type, const std::string& op,
                               const std::string& value) {
    std::string line = rt::Trim(table) + "." + rt::Trim(column) + "  " + op + "  ";
    line += rt::Trim(type) == "C" ? quote_literal(value) : value;
    return line;
}

bool ends_in_connector(const std::string& last_sql_line) {
    // The connector fragments are five characters long (" And ", "  Or ",
    // " Not "), so the last five characters tell.
    const std::string tail = rt::Trim(rt::Right(last_sql_line, 5));
    return tail == "And" || tail == "Or" || tail == "Not";
}

std::string join_fragment(const std::string& table) {
    const std::string key = rt::name_key(rt::Trim(table));
    if (key == "KAVO2K_BLOCK")
        return " SubStr( Kavo2k_VMstrSch.SchCode, 1, 2 ) = Kavo2k_Block.BlkCd And ";
    if (key == "KAVO2K_VILLAGE")
        return " SubStr( Kavo2k_VMstrSch.SchCode, 1, 5 ) = Kavo2k_Village.VilCode And ";
    if (key == "KAVO2K_CLUSTER") return " Kavo2k_Master.ClCode = Kavo2k_Cluster.Cl_Code And ";
    return " Kavo2k_VMstrSch.SchCode = " + table + "." + "SchCode And ";
}

bool year_filter_excludes(const std::string& table) {
    const std::string key = rt::name_key(rt::Trim(table));
    return key == "KAVO2K_BLOCK" || key == "KAVO2K_VILLAGE" || key == "KAVO2K_SCHOOL";
}

std::string year_filter_fragment(const std::string& table, const std::string& year) {
    // The year is what the user typed: it stays one literal.
    return " And " + table + "." + "Ac_Year = " + quote_literal(year) + " ";
}

namespace {

bool holds_table(const std::vector<std::string>& tables, const std::string& table) {
    const std::string name = rt::Trim(table);
    for (const std::string& entry : tables)
        if (rt::same_name(rt::Trim(entry), name)) return true;
    return false;
}

}  // namespace

std::string generated_select(const SelectParts& p) {
    std::string text = "Select Distinct ";
    for (size_t i = 0; i < p.fields.size(); ++i) {
        text += p.fields[i];
        if (i + 1 < p.fields.size()) text += ", ";
    }

    std::string from_str = " From ";
    for (const std::string& name : p.tables) {
        from_str += name + ", ";
        // The cluster table is joined through the master's cluster code.
        if (rt::same_name(rt::Trim(name), "KAVO2K_CLUSTER") &&
            !holds_table(p.tables, "Kavo2k_Master"))
            from_str += "Kavo2k_Master, ";
    }
    from_str += " Kavo2k_VMstrSch ";
    text += from_str;

    std::string where_str = " Where ";
    for (const std::string& name : p.tables) where_str += join_fragment(name);
    if (!p.conditions.empty()) {
        for (const std::string& line : p.conditions) where_str += line;
    } else {
        where_str = rt::Left(where_str, rt::Len(where_str) - 4);  // the last join's "And "
    }
    if (p.year)
        for (const std::string& name : p.tables)
            if (!year_filter_excludes(name)) where_str += year_filter_fragment(name, p.year_value);

    std::string sort_by_str;
    if (!p.order_by.empty())
        sort_by_str = " Order By " + p.order_by + (p.ascending ? " Asc " : " Desc ");
    return text + where_str + " " + sort_by_str;
}

namespace {

// The 1-based position of `word` in `text` outside single-quoted literals
// ('Holy Order%' holds no clause word), 0 when there is none.
long pos_outside_quotes(const std::string& text, const std::string& word) {
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'')
            quoted = !quoted;  // a doubled quote toggles twice
        else if (!quoted && text.compare(i, word.size(), word) == 0)
            return static_cast<long>(i) + 1;
    }
    return 0;
}

}  // namespace

std::string pasted_value_error(const std::string& value) {
    // Each value must be complete in itself: a quote or a parenthesis that
    // one value opens and a later one closes would turn the text between,
    // the connectors and other conditions, into the user's SQL.
    const rt::db::FragmentFault fault = rt::db::fragment_fault(value);
    switch (fault) {
        case rt::db::FragmentFault::None:
            return {};
        case rt::db::FragmentFault::Comment:
        case rt::db::FragmentFault::StatementEnd:
            return "This value can't hold a comment (-- or /*) or a statement end (;): it goes "
                   "into the query as written.";
        default:
            return "This value goes into the query as written and must be complete in itself: " +
                   rt::db::fragment_fault_text(fault);
    }
}

QueryParts split_query(const std::string& text) {
    const long where = pos_outside_quotes(text, "Where");
    const long order = pos_outside_quotes(text, "Order");
    if (where == 0) return {text, std::string()};  // nothing to split: keep it whole
    QueryParts parts;
    parts.statement = rt::Left(text, where - 1);
    if (order == 0 || order < where)
        parts.condition = rt::Mid(text, where);
    else
        parts.condition = rt::Mid(text, where, order - where - 1);
    return parts;
}

}  // namespace telv_qry
