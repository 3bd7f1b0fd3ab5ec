#include "runtime/report/expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/report/detail/sort_order.h"
#include "runtime/report/format.h"
#include "runtime/report/report.h"
#include "runtime/report/store.h"

namespace rt::report {

namespace {

Value make_bool(bool b) {
    return Value(b ? 1 : 0);
}

bool truthy(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Integer:
            return v.to_int() != 0;
        case ValueKind::Real:
            return v.to_double() != 0;
        case ValueKind::Text: {
            std::string t = Lower(Trim(*v.text_ptr()));
            return t == "true" || t == "yes";
        }
        default:
            return false;
    }
}

// Orders two non-null values: numbers numerically, texts byte by byte (case
// counts), dates by time; a number against a text compares numerically when
// the text is a number, else as texts.
int compare_values(const Value& a, const Value& b) {
    auto num_cmp = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (a.is_number() && b.is_number()) return num_cmp(a.to_double(), b.to_double());
    if (a.kind() == ValueKind::Date || b.kind() == ValueKind::Date) {
        DateTime x = a.to_date(), y = b.to_date();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.is_number() && b.kind() == ValueKind::Text && IsNumber(*b.text_ptr()))
        return num_cmp(a.to_double(), b.to_double());
    if (b.is_number() && a.kind() == ValueKind::Text && IsNumber(*a.text_ptr()))
        return num_cmp(a.to_double(), b.to_double());
    std::string x = a.to_string(), y = b.to_string();
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Syntax tree

enum class Op {
    Literal,
    Column,
    Unresolved,
    Neg,
    Not,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    And,
    Or,
    Call,
    Aggregate
};

struct ExprNode {
    Op op = Op::Literal;
    Value literal;
    int column = -1;   // 0-based, for Op::Column
    std::string name;  // function or aggregate as the tables below spell it; unresolved name
    std::vector<std::shared_ptr<ExprNode>> kids;
    int depth = 1;  // levels below and including this node
    // Aggregates: the value over all rows, cached per data generation.
    mutable std::mutex cache_mutex;
    mutable const Report* cache_report = nullptr;
    mutable uint64_t cache_generation = 0;
    mutable Value cache_value;
};

namespace {

struct ParseError {
    size_t pos;
    std::string what;
};

struct Tok {
    enum Kind { Num, Str, Ident, ColNum, Punct, End } kind = End;
    std::string text;
    double num = 0;
    long long whole = 0;
    bool is_int = false;
    size_t pos = 0;
};

class ExprLexer {
  public:
    explicit ExprLexer(const std::string& s) : s_(s) { advance(); }
    const Tok& peek() const { return cur_; }
    Tok take() {
        Tok t = cur_;
        advance();
        return t;
    }

  private:
    void advance() {
        while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
        cur_ = Tok();
        cur_.pos = p_;
        if (p_ >= s_.size()) return;
        char c = s_[p_];
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && p_ + 1 < s_.size() &&
             std::isdigit(static_cast<unsigned char>(s_[p_ + 1])))) {
            size_t start = p_;
            bool dot = false;
            while (p_ < s_.size() &&
                   (std::isdigit(static_cast<unsigned char>(s_[p_])) || (s_[p_] == '.' && !dot))) {
                if (s_[p_] == '.') dot = true;
                ++p_;
            }
            cur_.kind = Tok::Num;
            cur_.text = s_.substr(start, p_ - start);
            cur_.num = std::strtod(cur_.text.c_str(), nullptr);
            // Whole numbers that fit in 64 bits are read exactly, not through a double.
            const char* end = cur_.text.data() + cur_.text.size();
            cur_.is_int = !dot && std::from_chars(cur_.text.data(), end, cur_.whole).ptr == end;
            return;
        }
        if (c == '\'' || c == '"') {
            size_t start = p_++;
            std::string out;
            while (true) {
                if (p_ >= s_.size()) throw ParseError{start, "text without its closing quote"};
                char ch = s_[p_];
                if (ch == '~' && p_ + 1 < s_.size()) {
                    char e = s_[p_ + 1];
                    out += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                    p_ += 2;
                    continue;
                }
                if (ch == c) {
                    if (p_ + 1 < s_.size() && s_[p_ + 1] == c) {  // doubled quote
                        out += c;
                        p_ += 2;
                        continue;
                    }
                    ++p_;
                    break;
                }
                out += ch;
                ++p_;
            }
            cur_.kind = Tok::Str;
            cur_.text = out;
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = p_;
            while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) ||
                                      s_[p_] == '_' || s_[p_] == '$' || s_[p_] == '#'))
                ++p_;
            cur_.kind = Tok::Ident;
            cur_.text = s_.substr(start, p_ - start);
            return;
        }
        if (c == '#') {
            size_t start = p_++;
            while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) ++p_;
            if (p_ == start + 1) throw ParseError{start, "column number expected after #"};
            cur_.kind = Tok::ColNum;
            cur_.text = s_.substr(start + 1, p_ - start - 1);
            return;
        }
        static const char* two[] = {"<>", "<=", ">=", "!="};
        for (const char* t : two)
            if (s_.compare(p_, 2, t) == 0) {
                cur_.kind = Tok::Punct;
                cur_.text = t;
                p_ += 2;
                return;
            }
        if (std::string("+-*/^=<>(),").find(c) != std::string::npos) {
            cur_.kind = Tok::Punct;
            cur_.text = std::string(1, c);
            ++p_;
            return;
        }
        throw ParseError{p_, std::string("unexpected character '") + c + "'"};
    }
    const std::string& s_;
    size_t p_ = 0;
    Tok cur_;
};

using NodeP = std::shared_ptr<ExprNode>;

NodeP node(Op op) {
    auto n = std::make_shared<ExprNode>();
    n->op = op;
    return n;
}

// Evaluation recurses once per level of the tree, whatever the node: an
// operator, a function call or an aggregate. Long chains (1+1+1...) build deep
// trees without deep parsing, so the whole tree's depth is bounded here, as
// each node takes its operands.
constexpr int kMaxTreeDepth = 400;

NodeP with_kids(NodeP n, std::vector<NodeP> kids, size_t pos) {
    int depth = 0;
    for (const auto& k : kids) depth = std::max(depth, k->depth);
    n->depth = depth + 1;
    if (n->depth > kMaxTreeDepth) throw ParseError{pos, "expression too long"};
    n->kids = std::move(kids);
    return n;
}

NodeP binary(Op op, NodeP a, NodeP b, size_t pos) {
    return with_kids(node(op), {std::move(a), std::move(b)}, pos);
}

struct FunctionInfo {
    const char* name;
    int min_args, max_args;
};

const FunctionInfo kFunctions[] = {
    {"if", 3, 3},     {"page", 0, 0},       {"pagecount", 0, 0},   {"rowcount", 0, 0},
    {"getrow", 0, 0}, {"currentrow", 0, 0}, {"today", 0, 0},       {"now", 0, 0},
    {"string", 1, 2}, {"number", 1, 1},     {"isrownew", 0, 0},    {"isnull", 1, 1},
    {"len", 1, 1},    {"upper", 1, 1},      {"lower", 1, 1},       {"mid", 2, 3},
    {"left", 2, 2},   {"right", 2, 2},      {"trim", 1, 1},        {"abs", 1, 1},
    {"round", 2, 2},  {"truncate", 2, 2},   {"crosstabsum", 1, 1},
};

const char* const kAggregates[] = {"sum", "count", "avg", "min", "max"};

// The aggregate's own spelling of a name written in any case, or null.
const char* find_aggregate(const std::string& name) {
    for (const char* a : kAggregates)
        if (rt::same_name(name, a)) return a;
    return nullptr;
}

class Parser {
  public:
    Parser(const std::string& text, const Report* report, bool& has_aggregate)
        : lx_(text), report_(report), has_aggregate_(has_aggregate) {}

    NodeP parse_all() {
        NodeP n = parse_or();
        if (lx_.peek().kind != Tok::End)
            throw ParseError{lx_.peek().pos, "unexpected '" + lx_.peek().text + "'"};
        return n;
    }

  private:
    bool word(const char* w) {
        const Tok& t = lx_.peek();
        return t.kind == Tok::Ident && rt::same_name(t.text, w);
    }
    bool punct(const char* p) {
        const Tok& t = lx_.peek();
        return t.kind == Tok::Punct && t.text == p;
    }
    void expect(const char* p) {
        if (!punct(p)) {
            const Tok& t = lx_.peek();
            throw ParseError{t.pos, t.kind == Tok::End
                                        ? std::string("'") + p + "' expected at the end"
                                        : std::string("'") + p + "' expected"};
        }
        lx_.take();
    }
    // Deeply nested text would exhaust the stack; no real expression nests this
    // far. Every rule that recurses takes a guard before it does.
    struct Depth {
        explicit Depth(Parser& p) : p_(p) {
            if (++p_.depth_ > 200)
                throw ParseError{p_.lx_.peek().pos, "expression nested too deeply"};
        }
        ~Depth() { --p_.depth_; }
        Parser& p_;
    };
    NodeP parse_or() {
        Depth guard(*this);
        NodeP l = parse_and();
        while (word("or")) {
            size_t at = lx_.take().pos;
            l = binary(Op::Or, l, parse_and(), at);
        }
        return l;
    }
    NodeP parse_and() {
        NodeP l = parse_not();
        while (word("and")) {
            size_t at = lx_.take().pos;
            l = binary(Op::And, l, parse_not(), at);
        }
        return l;
    }
    NodeP parse_not() {
        Depth guard(*this);
        if (word("not")) {
            size_t at = lx_.take().pos;
            return with_kids(node(Op::Not), {parse_not()}, at);
        }
        return parse_cmp();
    }
    NodeP parse_cmp() {
        NodeP l = parse_add();
        static const std::pair<const char*, Op> ops[] = {
            {"=", Op::Eq},  {"<>", Op::Ne}, {"!=", Op::Ne}, {"<=", Op::Le},
            {">=", Op::Ge}, {"<", Op::Lt},  {">", Op::Gt}};
        for (auto& [t, op] : ops)
            if (punct(t)) {
                size_t at = lx_.take().pos;
                return binary(op, l, parse_add(), at);
            }
        return l;
    }
    NodeP parse_add() {
        NodeP l = parse_mul();
        while (punct("+") || punct("-")) {
            Tok t = lx_.take();
            l = binary(t.text == "+" ? Op::Add : Op::Sub, l, parse_mul(), t.pos);
        }
        return l;
    }
    NodeP parse_mul() {
        NodeP l = parse_pow();
        while (punct("*") || punct("/")) {
            Tok t = lx_.take();
            l = binary(t.text == "*" ? Op::Mul : Op::Div, l, parse_pow(), t.pos);
        }
        return l;
    }
    NodeP parse_pow() {
        Depth guard(*this);  // right-associative: 1^1^1... recurses here
        NodeP l = parse_unary();
        if (punct("^")) {
            size_t at = lx_.take().pos;
            return binary(Op::Pow, l, parse_pow(), at);
        }
        return l;
    }
    NodeP parse_unary() {
        Depth guard(*this);
        if (punct("-")) {
            size_t at = lx_.take().pos;
            return with_kids(node(Op::Neg), {parse_unary()}, at);
        }
        if (punct("+")) {
            lx_.take();
            return parse_unary();
        }
        return parse_primary();
    }
    NodeP parse_primary() {
        Tok t = lx_.peek();
        switch (t.kind) {
            case Tok::End:
                throw ParseError{t.pos, "value expected at the end"};
            case Tok::Num: {
                lx_.take();
                auto n = node(Op::Literal);
                n->literal = t.is_int ? Value(t.whole) : Value(t.num);
                return n;
            }
            case Tok::Str: {
                lx_.take();
                auto n = node(Op::Literal);
                n->literal = Value(t.text);
                return n;
            }
            case Tok::ColNum: {
                lx_.take();
                // No report has more than a few thousand columns; longer digit
                // runs would overflow the conversion.
                int c = t.text.size() > 6 ? 0 : std::atoi(t.text.c_str());
                if (report_ && (c < 1 || c > report_->ColumnCount()))
                    throw ParseError{t.pos, "no column #" + t.text};
                auto n = node(Op::Column);
                n->column = c - 1;
                return n;
            }
            case Tok::Punct:
                if (t.text == "(") {
                    lx_.take();
                    NodeP n = parse_or();
                    expect(")");
                    return n;
                }
                throw ParseError{t.pos, "unexpected '" + t.text + "'"};
            case Tok::Ident:
                break;
        }
        lx_.take();
        const std::string& name = t.text;
        if (punct("(")) return parse_call(name, t);
        if (rt::same_name(name, "true") || rt::same_name(name, "false")) {
            auto n = node(Op::Literal);
            n->literal = make_bool(rt::same_name(name, "true"));
            return n;
        }
        if (report_) {
            int c = report_->definition().column_index(name);
            if (c >= 0) {
                auto n = node(Op::Column);
                n->column = c;
                return n;
            }
            throw ParseError{t.pos, "unknown column '" + t.text + "'"};
        }
        auto n = node(Op::Unresolved);
        n->name = name;
        return n;
    }
    NodeP parse_call(const std::string& name, const Tok& at) {
        Depth guard(*this);
        lx_.take();  // (
        if (const char* aggregate = find_aggregate(name)) {
            auto n = node(Op::Aggregate);
            n->name = aggregate;
            NodeP arg = parse_or();
            if (word("for")) {
                lx_.take();
                Tok scope = lx_.peek();
                bool ident = scope.kind == Tok::Ident;
                bool crosstab = ident && rt::same_name(scope.text, "crosstab");
                if (!crosstab && !(ident && rt::same_name(scope.text, "all")))
                    throw ParseError{scope.pos, "'all' expected after 'for'"};
                lx_.take();
                if (crosstab) n->literal = Value("crosstab");
            }
            expect(")");
            has_aggregate_ = true;
            return with_kids(std::move(n), {std::move(arg)}, at.pos);
        }
        const FunctionInfo* fi = nullptr;
        for (const auto& f : kFunctions)
            if (rt::same_name(name, f.name)) fi = &f;
        if (!fi) throw ParseError{at.pos, "unknown function '" + at.text + "'"};
        auto n = node(Op::Call);
        n->name = fi->name;
        std::vector<NodeP> args;
        if (!punct(")")) {
            args.push_back(parse_or());
            while (punct(",")) {
                lx_.take();
                args.push_back(parse_or());
            }
        }
        expect(")");
        int argc = static_cast<int>(args.size());
        if (argc < fi->min_args || argc > fi->max_args)
            throw ParseError{at.pos, "wrong number of arguments for " + at.text};
        return with_kids(std::move(n), std::move(args), at.pos);
    }

    ExprLexer lx_;
    const Report* report_;
    bool& has_aggregate_;
    int depth_ = 0;
};

// ---------------------------------------------------------------------------
// Evaluation

Value eval(const ExprNode& n, const EvalContext& ctx);

Value arith(Op op, const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return Value();
    if (op == Op::Add && (a.kind() == ValueKind::Text || b.kind() == ValueKind::Text))
        return Value(a.to_string() + b.to_string());
    bool ints = a.kind() == ValueKind::Integer && b.kind() == ValueKind::Integer;
    double x = a.to_double(), y = b.to_double();
    // Whole numbers stay whole while they fit in 64 bits; past that the
    // result is the real number rather than a wrapped one.
    long long i = 0, j = ints ? a.to_int() : 0, k = ints ? b.to_int() : 0;
    switch (op) {
        case Op::Add:
            return ints && !__builtin_add_overflow(j, k, &i) ? Value(i) : Value(x + y);
        case Op::Sub:
            return ints && !__builtin_sub_overflow(j, k, &i) ? Value(i) : Value(x - y);
        case Op::Mul:
            return ints && !__builtin_mul_overflow(j, k, &i) ? Value(i) : Value(x * y);
        case Op::Div:
            if (y == 0) return Value();  // a report shows an empty field, not an error
            return Value(x / y);
        case Op::Pow:
            return Value(std::pow(x, y));
        default:
            return Value();
    }
}

Value aggregate(const ExprNode& n, const EvalContext& ctx) {
    const Report* r = ctx.report;
    if (!r) return Value();
    if (n.literal.kind() == ValueKind::Text)
        return Value();  // crosstab cells: computed by the crosstab
    std::lock_guard lock(n.cache_mutex);
    if (n.cache_report == r && n.cache_generation == r->data_generation()) return n.cache_value;
    const ExprNode& arg = *n.kids[0];
    long count = 0;
    double sum = 0;
    Value best;
    bool numeric_sum = true;
    EvalContext row_ctx = ctx;
    for (long row = 1; row <= r->RowCount(); ++row) {
        row_ctx.row = row;
        Value v = eval(arg, row_ctx);
        if (v.is_null()) continue;
        ++count;
        if (v.is_number())
            sum += v.to_double();
        else
            numeric_sum = false;
        if (n.name == "min" || n.name == "max") {
            if (best.is_null())
                best = v;
            else {
                int c = compare_values(v, best);
                if ((n.name == "min" && c < 0) || (n.name == "max" && c > 0)) best = v;
            }
        }
    }
    Value out;
    if (n.name == "count")
        out = Value(count);
    else if (n.name == "sum")
        out = count && numeric_sum ? Value(sum) : Value();
    else if (n.name == "avg")
        out = count && numeric_sum ? Value(sum / count) : Value();
    else
        out = best;
    n.cache_report = r;
    n.cache_generation = r->data_generation();
    n.cache_value = out;
    return out;
}

Value call(const ExprNode& n, const EvalContext& ctx) {
    const std::string& f = n.name;
    auto arg = [&](size_t i) { return eval(*n.kids[i], ctx); };
    if (f == "if") return truthy(arg(0)) ? arg(1) : arg(2);
    if (f == "page") return Value(ctx.page);
    if (f == "pagecount") return Value(ctx.page_count);
    if (f == "rowcount") return Value(ctx.report ? ctx.report->RowCount() : 0L);
    if (f == "getrow" || f == "currentrow") return Value(ctx.row);
    if (f == "today" || f == "now") {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        DateTime d{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0};
        if (f == "now") {
            d.hour = tm.tm_hour;
            d.minute = tm.tm_min;
            d.second = tm.tm_sec;
        }
        return Value(d);
    }
    if (f == "isrownew")
        return make_bool(ctx.report && ctx.row > 0 && ctx.report->IsRowNew(ctx.row));
    if (f == "isnull") return make_bool(arg(0).is_null());
    Value a = arg(0);
    if (f == "string") {
        if (a.is_null()) return Value();
        return Value(format_value(a, n.kids.size() > 1 ? arg(1).to_string() : std::string()));
    }
    if (a.is_null()) return Value();
    if (f == "number") {
        if (a.is_number()) return a;
        if (a.kind() == ValueKind::Text && IsNumber(*a.text_ptr())) return Value(a.to_double());
        return Value();
    }
    if (f == "len") return Value(Len(a.to_string()));
    if (f == "upper") return Value(Upper(a.to_string()));
    if (f == "lower") return Value(Lower(a.to_string()));
    if (f == "trim") return Value(Trim(a.to_string()));
    if (f == "mid") {
        Value s = arg(1);
        if (s.is_null()) return Value();
        long len = n.kids.size() > 2 ? static_cast<long>(arg(2).to_int()) : -1;
        return Value(Mid(a.to_string(), static_cast<long>(s.to_int()), len));
    }
    if (f == "left") return Value(Left(a.to_string(), static_cast<long>(arg(1).to_int())));
    if (f == "right") return Value(Right(a.to_string(), static_cast<long>(arg(1).to_int())));
    if (f == "crosstabsum") {
        Value k = arg(0);
        if (!ctx.report || k.is_null()) return Value();
        return ctx.report->crosstab_sum(ctx.row, static_cast<int>(k.to_int()));
    }
    if (f == "abs") {
        if (a.kind() == ValueKind::Integer && a.to_int() != INT64_MIN)
            return Value(static_cast<long long>(std::llabs(a.to_int())));
        return Value(std::fabs(a.to_double()));
    }
    // Digits beyond a double's range all give the same result; clamping first
    // keeps a huge count from wrapping around to a small one.
    auto places = [&] { return static_cast<int>(std::clamp<int64_t>(arg(1).to_int(), -400, 400)); };
    if (f == "round") return Value(Round(a.to_double(), places()));
    if (f == "truncate") return Value(Truncate(a.to_double(), places()));
    return Value();
}

Value eval(const ExprNode& n, const EvalContext& ctx) {
    switch (n.op) {
        case Op::Literal:
            return n.literal;
        case Op::Column:
            if (!ctx.report || ctx.row < 1) return Value();
            return ctx.report->GetItem(ctx.row, n.column + 1);
        case Op::Unresolved:
            return Value();
        case Op::Neg: {
            Value v = eval(*n.kids[0], ctx);
            if (v.is_null()) return v;
            if (v.kind() == ValueKind::Integer && v.to_int() != INT64_MIN)
                return Value(static_cast<long long>(-v.to_int()));
            return Value(-v.to_double());
        }
        case Op::Not: {
            Value v = eval(*n.kids[0], ctx);
            if (v.is_null()) return v;
            return make_bool(!truthy(v));
        }
        case Op::And: {
            Value a = eval(*n.kids[0], ctx);
            if (!a.is_null() && !truthy(a)) return make_bool(false);
            Value b = eval(*n.kids[1], ctx);
            if (!b.is_null() && !truthy(b)) return make_bool(false);
            if (a.is_null() || b.is_null()) return Value();
            return make_bool(true);
        }
        case Op::Or: {
            Value a = eval(*n.kids[0], ctx);
            if (!a.is_null() && truthy(a)) return make_bool(true);
            Value b = eval(*n.kids[1], ctx);
            if (!b.is_null() && truthy(b)) return make_bool(true);
            if (a.is_null() || b.is_null()) return Value();
            return make_bool(false);
        }
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Div:
        case Op::Pow:
            return arith(n.op, eval(*n.kids[0], ctx), eval(*n.kids[1], ctx));
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge: {
            Value a = eval(*n.kids[0], ctx), b = eval(*n.kids[1], ctx);
            if (a.is_null() || b.is_null()) return Value();
            int c = compare_values(a, b);
            switch (n.op) {
                case Op::Eq:
                    return make_bool(c == 0);
                case Op::Ne:
                    return make_bool(c != 0);
                case Op::Lt:
                    return make_bool(c < 0);
                case Op::Gt:
                    return make_bool(c > 0);
                case Op::Le:
                    return make_bool(c <= 0);
                default:
                    return make_bool(c >= 0);
            }
        }
        case Op::Call:
            return call(n, ctx);
        case Op::Aggregate:
            return aggregate(n, ctx);
    }
    return Value();
}

}  // namespace

namespace {

// Column-at-a-time evaluation: one byte a row, false, true or null, with the
// same three-valued logic as eval and truthy.
enum : uint8_t { kFalse = 0, kTrue = 1, kNull = 2 };

bool is_numeric(ColumnKind k) {
    return k == ColumnKind::Integer || k == ColumnKind::Real;
}

template <class Test>
void compare_rows(const ColumnStore& st, size_t col, const std::vector<uint32_t>& rows,
                  std::vector<uint8_t>& out, Test test) {
    out.resize(rows.size());
    const ColumnKind kind = st.kind(col);
    for (size_t i = 0; i < rows.size(); ++i) {
        uint32_t idx = rows[i];
        if (st.is_null(idx, col)) {
            out[i] = kNull;
            continue;
        }
        int c;
        if (kind == ColumnKind::Text) {
            int r = st.get_text(idx, col).compare(test.text);
            c = r < 0 ? -1 : (r > 0 ? 1 : 0);
        } else {
            double x = kind == ColumnKind::Integer ? static_cast<double>(st.get_int(idx, col))
                                                   : st.get_real(idx, col);
            c = x < test.number ? -1 : (x > test.number ? 1 : 0);
        }
        out[i] = test(c) ? kTrue : kFalse;
    }
}

struct CompareTo {
    Op op;
    double number = 0;
    std::string_view text;
    bool operator()(int c) const {
        switch (op) {
            case Op::Eq:
                return c == 0;
            case Op::Ne:
                return c != 0;
            case Op::Lt:
                return c < 0;
            case Op::Gt:
                return c > 0;
            case Op::Le:
                return c <= 0;
            default:
                return c >= 0;
        }
    }
};

// The comparison with the column on the left: `5 < x` is `x > 5`.
Op mirrored(Op op) {
    switch (op) {
        case Op::Lt:
            return Op::Gt;
        case Op::Gt:
            return Op::Lt;
        case Op::Le:
            return Op::Ge;
        case Op::Ge:
            return Op::Le;
        default:
            return op;
    }
}

bool eval_rows(const ExprNode& n, const ColumnStore& st, const std::vector<uint32_t>& rows,
               std::vector<uint8_t>& out) {
    auto valid_column = [&](const ExprNode& c) {
        return c.op == Op::Column && c.column >= 0 &&
               static_cast<size_t>(c.column) < st.column_count();
    };
    switch (n.op) {
        case Op::Literal:
            out.assign(rows.size(),
                       n.literal.is_null() ? kNull : (truthy(n.literal) ? kTrue : kFalse));
            return true;
        case Op::Column: {
            if (!valid_column(n) || !is_numeric(st.kind(n.column))) return false;
            const size_t col = static_cast<size_t>(n.column);
            const bool whole = st.kind(col) == ColumnKind::Integer;
            out.resize(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                uint32_t idx = rows[i];
                if (st.is_null(idx, col))
                    out[i] = kNull;
                else
                    out[i] = (whole ? st.get_int(idx, col) != 0 : st.get_real(idx, col) != 0)
                                 ? kTrue
                                 : kFalse;
            }
            return true;
        }
        case Op::Not:
            if (!eval_rows(*n.kids[0], st, rows, out)) return false;
            for (uint8_t& v : out)
                if (v != kNull) v = v == kTrue ? kFalse : kTrue;
            return true;
        case Op::And:
        case Op::Or: {
            // and: false wins, then null; or: true wins, then null. The right
            // side is evaluated only for the rows the left side does not decide.
            if (!eval_rows(*n.kids[0], st, rows, out)) return false;
            const uint8_t wins = n.op == Op::And ? kFalse : kTrue;
            std::vector<uint32_t> open_rows;
            std::vector<size_t> at;
            for (size_t i = 0; i < out.size(); ++i)
                if (out[i] != wins) {
                    open_rows.push_back(rows[i]);
                    at.push_back(i);
                }
            std::vector<uint8_t> b;
            if (!eval_rows(*n.kids[1], st, open_rows, b)) return false;
            for (size_t k = 0; k < at.size(); ++k) {
                uint8_t& x = out[at[k]];
                uint8_t y = b[k];
                x = y == wins ? wins : (x == kNull || y == kNull ? uint8_t{kNull} : x);
            }
            return true;
        }
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge: {
            const ExprNode* col = n.kids[0].get();
            const ExprNode* lit = n.kids[1].get();
            Op op = n.op;
            if (lit->op == Op::Column && col->op == Op::Literal) {
                std::swap(col, lit);
                op = mirrored(op);
            }
            if (!valid_column(*col) || lit->op != Op::Literal) return false;
            if (lit->literal.is_null()) {
                out.assign(rows.size(), kNull);
                return true;
            }
            const ColumnKind kind = st.kind(static_cast<size_t>(col->column));
            CompareTo test{op, 0, {}};
            // Numbers against numbers and texts against texts only: mixed
            // kinds compare through texts or dates, row by row.
            if (is_numeric(kind) && lit->literal.is_number())
                test.number = lit->literal.to_double();
            else if (kind == ColumnKind::Text && lit->literal.kind() == ValueKind::Text)
                test.text = *lit->literal.text_ptr();
            else
                return false;
            compare_rows(st, static_cast<size_t>(col->column), rows, out, test);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool Expression::evaluate_rows(const ColumnStore& store, const std::vector<uint32_t>& rows,
                               std::vector<uint8_t>& pass) const {
    if (!root_ || has_aggregate_) return false;
    std::vector<uint8_t> v;
    if (!eval_rows(*root_, store, rows, v)) return false;
    pass = std::move(v);
    return true;
}

int detail::compare_for_sort(const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return a.is_null() == b.is_null() ? 0 : (a.is_null() ? -1 : 1);
    return compare_values(a, b);
}

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

bool Expression::parse(const std::string& text, const Report* report, std::string& error) {
    bool agg = false;
    try {
        Parser p(text, report, agg);
        NodeP root = p.parse_all();
        root_ = std::move(root);
        text_ = text;
        has_aggregate_ = agg;
        error.clear();
        return true;
    } catch (const ParseError& e) {
        error = "Expression is not valid: " + e.what + " (at character " +
                std::to_string(e.pos + 1) + ")";
        return false;
    }
}

Value Expression::evaluate(const EvalContext& ctx) const {
    if (!root_) return Value();
    return eval(*root_, ctx);
}

bool Expression::evaluate_bool(const EvalContext& ctx) const {
    Value v = evaluate(ctx);
    return !v.is_null() && truthy(v);
}

int Expression::single_column() const {
    return root_ && root_->op == Op::Column ? root_->column : -1;
}

}  // namespace rt::report
