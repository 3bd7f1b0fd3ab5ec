#include "runtime/report/expression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "runtime/base/text.h"
#include "runtime/report/report.h"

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

std::string lower(const std::string& s) {
    return Lower(s);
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
    std::string name;  // function or unresolved name (lower case)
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
            cur_.is_int = !dot && cur_.text.size() < 18;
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

NodeP binary(Op op, NodeP a, NodeP b) {
    auto n = node(op);
    // Long chains (1+1+1...) build deep trees without deep parsing; evaluation
    // recurses, so the depth is bounded here.
    n->depth = std::max(a->depth, b->depth) + 1;
    if (n->depth > 400) throw ParseError{0, "expression too long"};
    n->kids = {std::move(a), std::move(b)};
    return n;
}

struct FunctionInfo {
    const char* name;
    int min_args, max_args;
};

const FunctionInfo kFunctions[] = {
    {"if", 3, 3},     {"page", 0, 0},       {"pagecount", 0, 0}, {"rowcount", 0, 0},
    {"getrow", 0, 0}, {"currentrow", 0, 0}, {"today", 0, 0},     {"now", 0, 0},
    {"string", 1, 2}, {"number", 1, 1},     {"isrownew", 0, 0},  {"isnull", 1, 1},
    {"len", 1, 1},    {"upper", 1, 1},      {"lower", 1, 1},     {"mid", 2, 3},
    {"left", 2, 2},   {"right", 2, 2},      {"trim", 1, 1},      {"abs", 1, 1},
    {"round", 2, 2},  {"truncate", 2, 2},
};

bool is_aggregate(const std::string& n) {
    return n == "sum" || n == "count" || n == "avg" || n == "min" || n == "max";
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
        return t.kind == Tok::Ident && lower(t.text) == w;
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
    // Deeply nested text would exhaust the stack; no real expression nests this far.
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
            lx_.take();
            l = binary(Op::Or, l, parse_and());
        }
        return l;
    }
    NodeP parse_and() {
        NodeP l = parse_not();
        while (word("and")) {
            lx_.take();
            l = binary(Op::And, l, parse_not());
        }
        return l;
    }
    NodeP parse_not() {
        Depth guard(*this);
        if (word("not")) {
            lx_.take();
            auto n = node(Op::Not);
            n->kids = {parse_not()};
            return n;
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
                lx_.take();
                return binary(op, l, parse_add());
            }
        return l;
    }
    NodeP parse_add() {
        NodeP l = parse_mul();
        while (punct("+") || punct("-")) {
            Op op = lx_.take().text == "+" ? Op::Add : Op::Sub;
            l = binary(op, l, parse_mul());
        }
        return l;
    }
    NodeP parse_mul() {
        NodeP l = parse_pow();
        while (punct("*") || punct("/")) {
            Op op = lx_.take().text == "*" ? Op::Mul : Op::Div;
            l = binary(op, l, parse_pow());
        }
        return l;
    }
    NodeP parse_pow() {
        NodeP l = parse_unary();
        if (punct("^")) {
            lx_.take();
            return binary(Op::Pow, l, parse_pow());
        }
        return l;
    }
    NodeP parse_unary() {
        Depth guard(*this);
        if (punct("-")) {
            lx_.take();
            auto n = node(Op::Neg);
            n->kids = {parse_unary()};
            return n;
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
                n->literal =
                    t.is_int ? Value(static_cast<long long>(std::llround(t.num))) : Value(t.num);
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
                int c = std::atoi(t.text.c_str());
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
        std::string name = lower(t.text);
        if (punct("(")) return parse_call(name, t);
        if (name == "true" || name == "false") {
            auto n = node(Op::Literal);
            n->literal = make_bool(name == "true");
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
        lx_.take();  // (
        if (is_aggregate(name)) {
            auto n = node(Op::Aggregate);
            n->name = name;
            n->kids = {parse_or()};
            if (word("for")) {
                lx_.take();
                Tok scope = lx_.peek();
                std::string s = scope.kind == Tok::Ident ? lower(scope.text) : "";
                if (s != "all" && s != "crosstab")
                    throw ParseError{scope.pos, "'all' expected after 'for'"};
                lx_.take();
                if (s == "crosstab") n->literal = Value("crosstab");
            }
            expect(")");
            has_aggregate_ = true;
            return n;
        }
        const FunctionInfo* fi = nullptr;
        for (const auto& f : kFunctions)
            if (name == f.name) fi = &f;
        if (!fi) throw ParseError{at.pos, "unknown function '" + at.text + "'"};
        auto n = node(Op::Call);
        n->name = name;
        if (!punct(")")) {
            n->kids.push_back(parse_or());
            while (punct(",")) {
                lx_.take();
                n->kids.push_back(parse_or());
            }
        }
        expect(")");
        int argc = static_cast<int>(n->kids.size());
        if (argc < fi->min_args || argc > fi->max_args)
            throw ParseError{at.pos, "wrong number of arguments for " + at.text};
        return n;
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
    switch (op) {
        case Op::Add:
            return ints ? Value(static_cast<long long>(a.to_int() + b.to_int())) : Value(x + y);
        case Op::Sub:
            return ints ? Value(static_cast<long long>(a.to_int() - b.to_int())) : Value(x - y);
        case Op::Mul:
            return ints ? Value(static_cast<long long>(a.to_int() * b.to_int())) : Value(x * y);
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
    if (f == "abs") {
        if (a.kind() == ValueKind::Integer)
            return Value(static_cast<long long>(std::llabs(a.to_int())));
        return Value(std::fabs(a.to_double()));
    }
    if (f == "round") return Value(Round(a.to_double(), static_cast<int>(arg(1).to_int())));
    if (f == "truncate") return Value(Truncate(a.to_double(), static_cast<int>(arg(1).to_int())));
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
            if (v.kind() == ValueKind::Integer) return Value(static_cast<long long>(-v.to_int()));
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

int compare_for_sort(const Value& a, const Value& b) {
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

// ---------------------------------------------------------------------------
// Display formats

namespace {

const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                       "Thursday", "Friday", "Saturday"};

int weekday(int y, int m, int d) {  // 0 = Sunday
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + d) % 7;
}

bool has_date_tokens(const std::string& f) {
    std::string l = Lower(f);
    return l.find_first_of("dmyhs") != std::string::npos &&
           l.find_first_of("#0") == std::string::npos;
}

std::string format_date(const DateTime& d, const std::string& f) {
    // Tokens: runs of one letter. 'm' after an hour, or before seconds, is minutes.
    struct Run {
        char c;
        size_t n;
        std::string lit;
    };
    std::vector<Run> runs;
    bool ampm = false;
    for (size_t i = 0; i < f.size();) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
        if (Lower(f.substr(i, 5)) == "am/pm") {
            runs.push_back({'p', 5, f.substr(i, 5)});
            ampm = true;
            i += 5;
            continue;
        }
        if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's') {
            size_t j = i;
            while (j < f.size() && std::tolower(static_cast<unsigned char>(f[j])) == c) ++j;
            runs.push_back({c, j - i, ""});
            i = j;
            continue;
        }
        if (c == '\\' && i + 1 < f.size()) {
            runs.push_back({0, 0, f.substr(i + 1, 1)});
            i += 2;
            continue;
        }
        runs.push_back({0, 0, f.substr(i, 1)});
        ++i;
    }
    std::string out;
    auto two = [](int v) {
        char b[8];
        std::snprintf(b, sizeof b, "%02d", v);
        return std::string(b);
    };
    for (size_t k = 0; k < runs.size(); ++k) {
        const Run& r = runs[k];
        switch (r.c) {
            case 0:
                out += r.lit;
                break;
            case 'd':
                if (r.n == 1)
                    out += std::to_string(d.day);
                else if (r.n == 2)
                    out += two(d.day);
                else if (r.n == 3)
                    out += std::string(kDays[weekday(d.year, d.month, d.day)]).substr(0, 3);
                else
                    out += kDays[weekday(d.year, d.month, d.day)];
                break;
            case 'y':
                if (r.n <= 2)
                    out += two(d.year % 100);
                else
                    out += std::to_string(d.year);
                break;
            case 'h': {
                int h = d.hour;
                if (ampm) {
                    h %= 12;
                    if (h == 0) h = 12;
                }
                out += r.n == 1 ? std::to_string(h) : two(h);
                break;
            }
            case 's':
                out += r.n == 1 ? std::to_string(d.second) : two(d.second);
                break;
            case 'p': {
                bool upper = std::isupper(static_cast<unsigned char>(r.lit[0]));
                out += d.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
                break;
            }
            case 'm': {
                bool minutes = false;
                for (size_t b = k; b-- > 0;) {
                    if (runs[b].c == 0) continue;
                    minutes = runs[b].c == 'h';
                    break;
                }
                for (size_t a = k + 1; !minutes && a < runs.size(); ++a) {
                    if (runs[a].c == 0) continue;
                    minutes = runs[a].c == 's';
                    break;
                }
                if (minutes && r.n <= 2)
                    out += r.n == 1 ? std::to_string(d.minute) : two(d.minute);
                else if (r.n == 1)
                    out += std::to_string(d.month);
                else if (r.n == 2)
                    out += two(d.month);
                else if (r.n == 3)
                    out += std::string(kMonths[d.month - 1]).substr(0, 3);
                else
                    out += kMonths[(d.month + 11) % 12];
                break;
            }
        }
    }
    return out;
}

std::string format_number(double v, std::string f) {
    // Sections: positive;negative;zero.
    std::vector<std::string> sections;
    size_t start = 0;
    for (size_t i = 0; i <= f.size(); ++i)
        if (i == f.size() || f[i] == ';') {
            sections.push_back(f.substr(start, i - start));
            start = i + 1;
        }
    bool negative_section = false;
    std::string sec = sections[0];
    if (v < 0 && sections.size() > 1) {
        sec = sections[1];
        negative_section = true;
        v = -v;
    } else if (v == 0 && sections.size() > 2) {
        sec = sections[2];
    }
    size_t first = sec.find_first_of("#0"), last = sec.find_last_of("#0");
    if (first == std::string::npos) return sec;  // a literal section
    std::string pattern = sec.substr(first, last - first + 1);
    std::string prefix, suffix;
    for (char c : sec.substr(0, first))
        if (c != '"' && c != '\\') prefix += c;
    for (char c : sec.substr(last + 1))
        if (c != '"' && c != '\\') suffix += c;
    if (suffix.find('%') != std::string::npos || prefix.find('%') != std::string::npos) v *= 100;
    size_t dot = pattern.find('.');
    std::string ipart = pattern.substr(0, dot);
    std::string fpart = dot == std::string::npos ? "" : pattern.substr(dot + 1);
    int max_dec = 0, min_dec = 0;
    for (char c : fpart)
        if (c == '0' || c == '#') {
            ++max_dec;
            if (c == '0') min_dec = max_dec;
        }
    int min_int = 0;
    for (char c : ipart)
        if (c == '0') ++min_int;
    bool group = ipart.find(',') != std::string::npos;
    bool neg = v < 0;
    double a = std::fabs(Round(v, max_dec));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", max_dec, a);
    std::string digits = buf;
    std::string ip = digits.substr(0, digits.find('.'));
    std::string fp = max_dec > 0 ? digits.substr(digits.find('.') + 1) : "";
    while (static_cast<int>(fp.size()) > min_dec && !fp.empty() && fp.back() == '0') fp.pop_back();
    if (ip == "0" && min_int == 0) ip.clear();
    while (static_cast<int>(ip.size()) < min_int) ip = "0" + ip;
    if (group && ip.size() > 3) {
        std::string g;
        int count = 0;
        for (size_t i = ip.size(); i-- > 0;) {
            g.insert(g.begin(), ip[i]);
            if (++count % 3 == 0 && i > 0) g.insert(g.begin(), ',');
        }
        ip = g;
    }
    std::string body = ip;
    if (!fp.empty()) body += "." + fp;
    if (body.empty()) body = "0";
    bool all_zero = body.find_first_not_of("0.,") == std::string::npos;
    return (neg && !negative_section && !all_zero ? "-" : "") + prefix + body + suffix;
}

}  // namespace

std::string format_value(const Value& v, const std::string& format) {
    if (v.is_null()) return {};
    std::string f = Trim(format);
    if (f.empty() || Lower(f) == "[general]") {
        if (v.kind() == ValueKind::Date) {
            DateTime d = v.to_date();
            if (d.hour == 0 && d.minute == 0 && d.second == 0) return d.to_iso().substr(0, 10);
            return d.to_iso();
        }
        return v.to_string();
    }
    if (v.kind() == ValueKind::Date) {
        if (has_date_tokens(f)) return format_date(v.to_date(), f);
        return v.to_string();
    }
    if (v.is_number()) {
        if (f.find_first_of("#0") != std::string::npos) return format_number(v.to_double(), f);
        return v.to_string();
    }
    // A text value: a date format applies when the text is a date.
    if (v.kind() == ValueKind::Text && has_date_tokens(f)) {
        DateTime d;
        if (DateTime::from_iso(*v.text_ptr(), d)) return format_date(d, f);
    }
    if (v.kind() == ValueKind::Text && f.find_first_of("#0") != std::string::npos &&
        IsNumber(*v.text_ptr()))
        return format_number(v.to_double(), f);
    return v.to_string();
}

}  // namespace rt::report
