/*
 * Turns expression text into a syntax tree and computes its value, either for one row or for many
 * rows at once. ExprLexer cuts the text into tokens, and Parser, a recursive-descent parser with
 * one token of lookahead, builds the ExprNode tree that Expression::parse stores once the whole
 * text is accepted. Expression::evaluate walks the tree through eval for a single row, while
 * evaluate_rows goes through eval_batch, which fills a ColumnValues for a chunk of rows. Both
 * paths have to agree on conversions, nulls and results, so a change to one usually needs its twin
 * in the other. covered decides whether a tree can take the batch path; when it says no, the
 * caller is left to evaluate row by row. Aggregates run over the report's rows and keep their
 * result in their own node, behind a mutex.
 */
#include "runtime/report/expression.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <span>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/detail/sort_order.h"
#include "runtime/report/format.h"
#include "runtime/report/report.h"
#include "runtime/report/store.h"

namespace rt::report {

namespace {

// Expressions have no boolean kind of their own: a condition yields the integer 1 or 0, so its
// result can go on into arithmetic, and (3 > 2) + 1 gives 2.
Value make_bool(bool b) {
    return Value(b ? 1 : 0);
}

// Decides a condition by the kind of its value. A text counts as true only when it reads "true" or
// "yes" after trimming and lowering, so the text "1" is false although the number 1 is true. Null
// and dates are false; callers that must tell null from false test for null first.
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
    // Gives only -1, 0 or 1, never a difference, because subtracting could overflow or lose a
    // small fraction. Neither test holds for a NaN, which therefore compares as equal to any
    // number.
    auto num_cmp = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (a.is_number() && b.is_number()) return num_cmp(a.to_double(), b.to_double());
    // Has to come before the text rules: a date against a text is then compared as two moments in
    // time, not as two spellings. One date is enough to pull the other side through to_date.
    if (a.kind() == ValueKind::Date || b.kind() == ValueKind::Date) {
        DateTime x = a.to_date(), y = b.to_date();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.is_number() && b.kind() == ValueKind::Text && IsNumber(*b.text_ptr()))
        return num_cmp(a.to_double(), b.to_double());
    if (b.is_number() && a.kind() == ValueKind::Text && IsNumber(*a.text_ptr()))
        return num_cmp(a.to_double(), b.to_double());
    // What is left is text against text, or a number against a text that is no number. Both are
    // spelled out and compared as text, so 10 against "9x" orders by the characters '1' and '9'
    // and comes out smaller.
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
    // The six comparisons from Eq to Ge must stay next to each other: compare_column recognises
    // them by testing that an operator lies within this range.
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

// One node of the parsed tree. Which fields mean something depends on op: literal holds the value
// of a Literal, but on an Aggregate a text there marks the crosstab scope. After parsing only the
// cache fields change, which is why they alone are mutable and guarded by the mutex.
struct ExprNode {
    Op op = Op::Literal;
    Value literal;
    int column = -1;   // 0-based, for Op::Column
    std::string name;  // function or aggregate as the tables below spell it; unresolved name
    std::vector<std::shared_ptr<ExprNode>> kids;
    int depth = 1;              // levels below and including this node
    bool reads_column = false;  // this node or one below is a column
    // Aggregates: the value over all rows, cached per data generation.
    mutable std::mutex cache_mutex;
    // The cached value counts only for this report at this generation. Both are compared, since
    // two reports may well have reached the same generation number.
    mutable const Report* cache_report = nullptr;
    mutable uint64_t cache_generation = 0;
    mutable Value cache_value;
};

namespace {

// Thrown by the lexer and the parser, and caught in Expression::parse. pos is a 0-based offset
// into the text, turned into a 1-based character number only when the message is made.
struct ParseError {
    size_t pos;
    std::string what;
};

// One token with its starting offset for error messages. For Str the text is the content with
// quotes and escapes already resolved, and for ColNum it is the digits without the #. num, whole
// and is_int are filled in for Num alone.
struct Tok {
    enum Kind { Num, Str, Ident, ColNum, Punct, End } kind = End;
    std::string text;
    double num = 0;
    long long whole = 0;
    bool is_int = false;
    size_t pos = 0;
};

// Holds exactly one token ahead in cur_. It keeps a reference to the text rather than a copy, so
// the string passed in must outlive the lexer.
class ExprLexer {
  public:
    // The first token is read at once, so peek is valid from the start. It also means that
    // constructing a lexer can already throw a ParseError.
    explicit ExprLexer(const std::string& s) : s_(s) { advance(); }
    const Tok& peek() const { return cur_; }
    Tok take() {
        Tok t = cur_;
        advance();
        return t;
    }

  private:
    // Reads the next token into cur_. At the end of the text cur_ stays a fresh token of kind End,
    // and further calls leave it so; the grammar can peek there as often as it likes.
    void advance() {
        while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
        cur_ = Tok();
        cur_.pos = p_;
        if (p_ >= s_.size()) return;
        char c = s_[p_];
        // A number may begin with a dot only if a digit follows, so .5 is a number while a lone
        // dot falls through to the error at the bottom.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && p_ + 1 < s_.size() &&
             std::isdigit(static_cast<unsigned char>(s_[p_ + 1])))) {
            size_t start = p_;
            bool dot = false;
            // Only the first dot belongs to the number: 1.2.3 gives the tokens 1.2 and .3, which
            // the parser then rejects as unexpected. Exponents are not read, so 1e5 becomes the
            // number 1 followed by the name e5. A trailing dot is accepted and makes the number
            // real: 5 is an integer, 5. is not.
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
        // Either quote character opens a text and only the same one closes it, so the other can
        // appear inside unescaped.
        if (c == '\'' || c == '"') {
            size_t start = p_++;
            std::string out;
            while (true) {
                // The error points at the opening quote, since the end of the text would say
                // little about where the mistake began.
                if (p_ >= s_.size()) throw ParseError{start, "text without its closing quote"};
                char ch = s_[p_];
                // The tilde is handled before the closing quote is looked for, so ~' puts a quote
                // into the text without ending it. ~t, ~n and ~r become tab, line feed and
                // carriage return; any other character after a tilde stands for itself, which
                // makes ~~ a single tilde.
                if (ch == '~' && p_ + 1 < s_.size()) {
                    char e = s_[p_ + 1];
                    out += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                    p_ += 2;
                    continue;
                }
                if (ch == c) {
                    // Two quotes in a row are one quote of content: 'it''s' reads as it's.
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
        // After the first character a name may also contain $ and #. A # at the start is a column
        // number instead, handled next.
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
        // Tried before the single characters below, otherwise <= would be split into < and =. Near
        // the end of the text compare sees just the one remaining character, which matches none of
        // these.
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

// Attaches operands to a node and derives depth and reads_column from them. Because both are
// worked out bottom up, kids must be finished nodes, and nothing may be added to them later. A
// chain of additions grows by one level per operand: 400 ones added together reach depth 400 and
// pass, one more is refused at the position of its operator.
NodeP with_kids(NodeP n, std::vector<NodeP> kids, size_t pos) {
    int depth = 0;
    for (const auto& k : kids) depth = std::max(depth, k->depth);
    n->depth = depth + 1;
    for (const auto& k : kids) n->reads_column = n->reads_column || k->reads_column;
    if (n->depth > kMaxTreeDepth) throw ParseError{pos, "expression too long"};
    n->kids = std::move(kids);
    return n;
}

NodeP binary(Op op, NodeP a, NodeP b, size_t pos) {
    return with_kids(node(op), {std::move(a), std::move(b)}, pos);
}

// The lowest and highest number of arguments a function accepts, both inclusive. Parser checks
// them, so call can index its kids up to min_args without testing.
struct FunctionInfo {
    const char* name;
    int min_args, max_args;
};

// These spellings are copied into the node and later compared exactly, so they must match the
// strings tested in call and call_batch letter for letter. A function added here also needs a
// branch in call; being in kBatchFunctions is optional and only decides whether it can run in
// batches.
const FunctionInfo kFunctions[] = {
    {"if", 3, 3},     {"page", 0, 0},       {"pagecount", 0, 0},   {"rowcount", 0, 0},
    {"getrow", 0, 0}, {"currentrow", 0, 0}, {"today", 0, 0},       {"now", 0, 0},
    {"string", 1, 2}, {"number", 1, 1},     {"isrownew", 0, 0},    {"isnull", 1, 1},
    {"len", 1, 1},    {"upper", 1, 1},      {"lower", 1, 1},       {"mid", 2, 3},
    {"left", 2, 2},   {"right", 2, 2},      {"trim", 1, 1},        {"abs", 1, 1},
    {"round", 2, 2},  {"truncate", 2, 2},   {"crosstabsum", 1, 1},
};

// Looked up before kFunctions, so a function sharing one of these names would never be reached.
const char* const kAggregates[] = {"sum", "count", "avg", "min", "max"};

// The aggregate's own spelling of a name written in any case, or null.
const char* find_aggregate(const std::string& name) {
    for (const char* a : kAggregates)
        if (rt::same_name(name, a)) return a;
    return nullptr;
}

// Each grammar rule is a method that calls the next tighter one. From loosest to tightest these
// are or, and, not, comparison, + and -, * and /, ^, the unary signs and finally the primary
// values. With a report, names are bound to its columns at once and unknown ones rejected; with a
// null report they stay unresolved.
class Parser {
  public:
    // has_aggregate belongs to the caller and is only ever set to true here, so it has to start
    // out false.
    Parser(const std::string& text, const Report* report, bool& has_aggregate)
        : lx_(text), report_(report), has_aggregate_(has_aggregate) {}

    // Requires the text to be used up: without the check for End, an input such as 1 2 would
    // quietly count as 1.
    NodeP parse_all() {
        NodeP n = parse_or();
        if (lx_.peek().kind != Tok::End)
            throw ParseError{lx_.peek().pos, "unexpected '" + lx_.peek().text + "'"};
        return n;
    }

  private:
    // Operator words are plain names to the lexer and are recognised here in any case, so AND and
    // And work as well as and.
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
        // The guard counts rules, not parentheses. One pair of parentheses passes through
        // parse_or, parse_not, parse_pow and parse_unary and so takes four of the 200, which
        // leaves room for 49 pairs around a number; a function call takes a fifth.
        explicit Depth(Parser& p) : p_(p) {
            if (++p_.depth_ > 200)
                throw ParseError{p_.lx_.peek().pos, "expression nested too deeply"};
        }
        ~Depth() { --p_.depth_; }
        Parser& p_;
    };
    // Collects operands in a loop, so a or b or c becomes (a or b) or c. The loop returns to the
    // same stack level each time, which is why long chains need the separate bound on tree depth.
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
    // Stands between and and the comparisons, so not a = b negates the whole comparison, while not
    // a and b negates only a.
    NodeP parse_not() {
        Depth guard(*this);
        if (word("not")) {
            size_t at = lx_.take().pos;
            return with_kids(node(Op::Not), {parse_not()}, at);
        }
        return parse_cmp();
    }
    // Takes at most one comparison: in a < b < c the second < is left over and ends up as an
    // unexpected token. Parentheses are needed to compare the result of a comparison.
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
    // Left-associative through the loop: 10 - 4 - 3 builds (10 - 4) - 3 and gives 3.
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
        // The base is read by parse_unary, so a sign binds tighter than the power: -2^2 is (-2)^2
        // and gives 4. The exponent comes from parse_pow, so 2^3^2 is 2^9, and it may carry a sign
        // of its own, as in 2^-1.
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
        // A plus sign leaves no node behind; +x is the same tree as x, and does not turn a text
        // into a number.
        if (punct("+")) {
            lx_.take();
            return parse_unary();
        }
        return parse_primary();
    }
    NodeP parse_primary() {
        // Copied, not referenced: the lexer overwrites its current token on take, while t is still
        // needed for names and error positions, also inside parse_call.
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
                // Column numbers are written from 1, so #0 is refused here, and so is a number set
                // to 0 for being too long. Without a report no range can be checked, and column
                // may become -1; covered keeps such a node out of the batch path.
                if (report_ && (c < 1 || c > report_->ColumnCount()))
                    throw ParseError{t.pos, "no column #" + t.text};
                auto n = node(Op::Column);
                n->column = c - 1;
                n->reads_column = true;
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
        // The parenthesis decides before anything else about a name: left(x, 2) is a call, while
        // left alone is looked up as a column.
        if (punct("(")) return parse_call(name, t);
        // Checked before the columns, so a column called true or false can be reached only by its
        // number.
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
                n->reads_column = true;
                return n;
            }
            throw ParseError{t.pos, "unknown column '" + t.text + "'"};
        }
        // Accepted because there is no report to look the name up in. eval gives null for it, and
        // it does not set reads_column.
        auto n = node(Op::Unresolved);
        n->name = name;
        return n;
    }
    // name and at both refer to the token copy held by parse_primary. The opening parenthesis has
    // been seen but not yet taken.
    NodeP parse_call(const std::string& name, const Tok& at) {
        Depth guard(*this);
        lx_.take();  // (
        if (const char* aggregate = find_aggregate(name)) {
            auto n = node(Op::Aggregate);
            n->name = aggregate;
            // An aggregate takes exactly one argument, so no list is read: count() fails on the
            // parenthesis where a value should be, and sum(a, b) on the comma.
            NodeP arg = parse_or();
            if (word("for")) {
                lx_.take();
                Tok scope = lx_.peek();
                bool ident = scope.kind == Tok::Ident;
                bool crosstab = ident && rt::same_name(scope.text, "crosstab");
                if (!crosstab && !(ident && rt::same_name(scope.text, "all")))
                    throw ParseError{scope.pos, "'all' expected after 'for'"};
                lx_.take();
                // The scope all is the default and leaves no trace in the node. Only crosstab is
                // recorded, and aggregate looks for that text.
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
        // The test for ) comes first so that functions without arguments parse; the count itself
        // is checked after the list is complete.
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
// Declared ahead because aggregate tries it first, while its definition needs the batch code
// further down.
bool aggregate_batch(const ExprNode& n, const Report& r, Value& result);

// Null on either side gives null before anything else is looked at, even for texts. Only + joins
// texts, and one text is enough: 1 + "a" is "1a", and 1 + "2" is "12". The other operators convert
// texts to numbers, so "2" * "3" is 6.
Value arith(Op op, const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return Value();
    if (op == Op::Add && (a.kind() == ValueKind::Text || b.kind() == ValueKind::Text))
        return Value(a.to_string() + b.to_string());
    bool ints = a.kind() == ValueKind::Integer && b.kind() == ValueKind::Integer;
    double x = a.to_double(), y = b.to_double();
    // Whole numbers stay whole while they fit in 64 bits; past that the
    // result is the real number rather than a wrapped one.
    long long i = 0, j = ints ? a.to_int() : 0, k = ints ? b.to_int() : 0;
    // The builtins report overflow instead of wrapping, and the double result then takes over: the
    // largest 64-bit integer plus 1 becomes a real of about 9.22e18. Division and power give a
    // real even for whole operands, so 6 / 2 is the real 3.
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

// An aggregate's value from its count of non-null values, their sum (null
// when one is no number) and the least or greatest of them.
Value aggregate_result(const std::string& name, long count, const double* sum, Value best) {
    if (name == "count") return Value(count);
    if (name == "sum") return count && sum ? Value(*sum) : Value();
    if (name == "avg") return count && sum ? Value(*sum / count) : Value();
    return best;
}

// Returns the cached value if it still fits, else tries the batch path, else walks the rows
// through eval. The row in ctx plays no part, as the loop sets its own, so the same total can be
// shown on any row.
Value aggregate(const ExprNode& n, const EvalContext& ctx) {
    const Report* r = ctx.report;
    if (!r) return Value();
    if (n.literal.kind() == ValueKind::Text)
        return Value();  // crosstab cells: computed by the crosstab
    // Held through the whole computation, so a second thread waits for the result rather than
    // computing it again. An aggregate inside the argument locks its own node, so sum(x / sum(x))
    // does not lock one mutex twice, which std::mutex would not allow.
    std::lock_guard lock(n.cache_mutex);
    if (n.cache_report == r && n.cache_generation == r->data_generation()) return n.cache_value;
    Value out;
    if (aggregate_batch(n, *r, out)) {
        n.cache_report = r;
        n.cache_generation = r->data_generation();
        n.cache_value = out;
        return out;
    }
    const ExprNode& arg = *n.kids[0];
    long count = 0;
    double sum = 0;
    Value best;
    bool numeric_sum = true;
    EvalContext row_ctx = ctx;
    for (long row = 1; row <= r->RowCount(); ++row) {
        row_ctx.row = row;
        Value v = eval(arg, row_ctx);
        // Nulls are skipped before counting, so count(x) is the number of rows where x has a
        // value, not the number of rows.
        if (v.is_null()) continue;
        ++count;
        if (v.is_number())
            sum += v.to_double();
        else
            numeric_sum = false;
        // Only a strictly smaller or greater value replaces best, so among equal values the first
        // one stays. Any kind of value takes part, with the order given by compare_values.
        if (n.name == "min" || n.name == "max") {
            if (best.is_null())
                best = v;
            else {
                int c = compare_values(v, best);
                if ((n.name == "min" && c < 0) || (n.name == "max" && c > 0)) best = v;
            }
        }
    }
    out = aggregate_result(n.name, count, numeric_sum ? &sum : nullptr, std::move(best));
    n.cache_report = r;
    n.cache_generation = r->data_generation();
    n.cache_value = out;
    return out;
}

// Arguments are evaluated on demand through the lambda, not up front. The functions without
// arguments and those with their own rule for null come first; below them a null first argument
// gives null.
Value call(const ExprNode& n, const EvalContext& ctx) {
    const std::string& f = n.name;
    auto arg = [&](size_t i) { return eval(*n.kids[i], ctx); };
    // Only the chosen branch is evaluated. A null condition is not true and so selects the third
    // argument.
    if (f == "if") return truthy(arg(0)) ? arg(1) : arg(2);
    if (f == "page") return Value(ctx.page);
    if (f == "pagecount") return Value(ctx.page_count);
    if (f == "rowcount") return Value(ctx.report ? ctx.report->RowCount() : 0L);
    if (f == "getrow" || f == "currentrow") return Value(ctx.row);
    // The time is read at each evaluation, so rows evaluated one after another can show different
    // times. today leaves the clock part at zero, which lets it equal a date without a time.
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
    // Must stand above the general null check, which would otherwise answer null to the very
    // question asked.
    if (f == "isnull") return make_bool(arg(0).is_null());
    Value a = arg(0);
    if (f == "string") {
        if (a.is_null()) return Value();
        return Value(format_value(a, n.kids.size() > 1 ? arg(1).to_string() : std::string()));
    }
    if (a.is_null()) return Value();
    if (f == "number") {
        if (a.is_number()) return a;
        // A numeric text becomes a real even when it is whole, so number("5") is real while
        // number(5) stays an integer. A text that is no number gives null, not 0.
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
        // An omitted length is handed to Mid as -1.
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
        // The smallest 64-bit integer has no positive counterpart in the type, and llabs on it is
        // undefined, so it goes through the double below. Neg makes the same exception.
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

// Computes one node for the row in ctx by evaluating its kids first. It changes nothing in the
// tree apart from the aggregate caches.
Value eval(const ExprNode& n, const EvalContext& ctx) {
    switch (n.op) {
        case Op::Literal:
            return n.literal;
        case Op::Column:
            // Rows count from 1, so a context without a row, such as the default one, reads each
            // column as null. The stored column index counts from 0 and is raised by one for
            // GetItem.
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
        // Three-valued logic: one false side settles the result even if the other is null, so null
        // and false is false, but null and true is null. The right side is not evaluated once the
        // left is false.
        case Op::And: {
            Value a = eval(*n.kids[0], ctx);
            if (!a.is_null() && !truthy(a)) return make_bool(false);
            Value b = eval(*n.kids[1], ctx);
            if (!b.is_null() && !truthy(b)) return make_bool(false);
            if (a.is_null() || b.is_null()) return Value();
            return make_bool(true);
        }
        // The mirror image of And: one true side settles it, null or true is true, and null or
        // false is null.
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
            // A comparison with null is null, also for <> and also for null against null, so a
            // missing value has to be tested with isnull.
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

// ---------------------------------------------------------------------------
// Column-at-a-time evaluation: each node over a whole batch of rows, one
// loop an operator instead of a walk of the tree a row, with the values and
// the three-valued logic of eval above. Aggregates and the functions of the
// page, the row or the clock are left to eval.

using Rows = std::span<const uint32_t>;

// Rows evaluated together: their intermediate values stay in the cache.
constexpr size_t kChunkRows = 2048;

// The kinds as single bytes, so that a batch keeps them in a flat array the loops can scan
// quickly. They are taken from ValueKind, so the numbering follows the enum.
constexpr uint8_t kNullCell = static_cast<uint8_t>(ValueKind::Null);
constexpr uint8_t kIntCell = static_cast<uint8_t>(ValueKind::Integer);
constexpr uint8_t kRealCell = static_cast<uint8_t>(ValueKind::Real);
constexpr uint8_t kTextCell = static_cast<uint8_t>(ValueKind::Text);
constexpr uint8_t kDateCell = static_cast<uint8_t>(ValueKind::Date);  // packed as the store has it

bool is_num(uint8_t k) {
    return k == kIntCell || k == kRealCell;
}

// Functions whose result depends only on their arguments. eval_batch may therefore evaluate a call
// without columns once and with an empty context; a function that needs the row, page or report
// must not be listed.
const char* const kBatchFunctions[] = {"if",     "isnull", "len",   "upper",    "lower",
                                       "trim",   "abs",    "round", "truncate", "number",
                                       "string", "mid",    "left",  "right"};

// The gate to the batch path: one unsuitable node anywhere rejects the whole tree, there is no
// mixing. The column check also makes the unchecked indexing in read_column and compare_column
// valid, so both rely on this having been called with the same store.
bool covered(const ExprNode& n, const ColumnStore& st) {
    switch (n.op) {
        case Op::Literal:
            return true;
        case Op::Column:
            return n.column >= 0 && static_cast<size_t>(n.column) < st.column_count();
        case Op::Unresolved:
            return true;
        case Op::Aggregate:
            return false;
        case Op::Call:
            if (std::find_if(std::begin(kBatchFunctions), std::end(kBatchFunctions),
                             [&](const char* f) { return n.name == f; }) ==
                std::end(kBatchFunctions))
                return false;
            break;
        default:
            break;
    }
    for (const auto& k : n.kids)
        if (!covered(*k, st)) return false;
    return true;
}

// Prepares a batch of n rows with each of them null, so the loops that follow write only the rows
// that have a value and simply skip the rest. text stays empty until a text turns up. assign
// reuses the vectors' memory from one chunk to the next.
void start(ColumnValues& o, size_t n) {
    o.kind.assign(n, kNullCell);
    o.num.assign(n, 0);
    o.text.clear();
    o.keep.clear();
    // All bits set: k & mask is k, so each row has its own cell. constant sets the mask to 0
    // instead, which sends any row to cell 0.
    o.mask = ~size_t(0);
}

void set_int(ColumnValues& o, size_t k, int64_t v) {
    o.kind[k] = kIntCell;
    o.num[k] = v;
}

// num holds 64 bits for every kind: an integer as it is, a double by its bit pattern, a date
// packed. kind has to be looked at before num can be read correctly.
void set_real(ColumnValues& o, size_t k, double v) {
    o.kind[k] = kRealCell;
    o.num[k] = std::bit_cast<int64_t>(v);
}

// A batch of one cell that stands for any number of rows. Readers must mask the row number before
// indexing kind or num, or they would run past that cell.
ColumnValues constant(const Value& v) {
    ColumnValues o;
    start(o, 1);
    o.mask = 0;
    switch (v.kind()) {
        case ValueKind::Integer:
            set_int(o, 0, v.to_int());
            break;
        case ValueKind::Real:
            set_real(o, 0, v.to_double());
            break;
        case ValueKind::Text: {
            // The text is copied into a string owned by the batch, because v is often a temporary.
            // The view points into that string, and keep holds it for as long as the batch lives.
            auto held = std::make_shared<const std::string>(*v.text_ptr());
            o.kind[0] = kTextCell;
            o.text.assign(1, std::string_view(*held));
            o.keep.push_back(std::move(held));
            break;
        }
        case ValueKind::Date:
            o.kind[0] = kDateCell;
            o.num[0] = pack_date(v.to_date());
            break;
        default:
            break;
    }
    return o;
}

// Value's conversions, on a row of a batch.
inline double number_at(const ColumnValues& v, size_t k) {
    switch (v.kind[k & v.mask]) {
        case kIntCell:
            return static_cast<double>(v.whole(k));
        case kRealCell:
            return v.real(k);
        case kTextCell:
            return text_to_double(v.text_at(k));
        default:
            return 0;
    }
}

// Reals and texts both go through to_int64 on a double, so a text holding a whole number takes the
// detour through a double too. Null and dates count as 0.
int64_t to_int(const ColumnValues& v, size_t k) {
    switch (v.kind[k & v.mask]) {
        case kIntCell:
            return v.whole(k);
        case kRealCell:
            return to_int64(v.real(k));
        case kTextCell:
            return to_int64(text_to_double(v.text_at(k)));
        default:
            return 0;
    }
}

// Appends rather than returns, so that a concatenation can write both operands straight into the
// arena of TextOut. A null adds nothing.
void append_text(std::string& out, const ColumnValues& v, size_t k) {
    switch (v.kind[k & v.mask]) {
        case kIntCell: {
            // The longest 64-bit integer has 19 digits and a sign, so 24 characters are enough and
            // the result of to_chars needs no check.
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, v.whole(k));
            out.append(buf, r.ptr);
            break;
        }
        case kRealCell:
            out += number_to_text(v.real(k));
            break;
        case kTextCell:
            out += v.text_at(k);
            break;
        case kDateCell:
            out += unpack_date(v.whole(k)).to_iso();
            break;
        default:
            break;
    }
}

std::string to_text(const ColumnValues& v, size_t k) {
    std::string s;
    append_text(s, v, k);
    return s;
}

bool truthy_at(const ColumnValues& v, size_t k) {
    switch (v.kind[k & v.mask]) {
        case kIntCell:
            return v.whole(k) != 0;
        case kRealCell:
            return v.real(k) != 0;
        case kTextCell: {
            std::string t = Lower(Trim(v.text_at(k)));
            return t == "true" || t == "yes";
        }
        default:
            return false;
    }
}

// Value::to_date of a row.
DateTime date_at(const ColumnValues& v, size_t k) {
    DateTime d;
    const uint8_t kind = v.kind[k & v.mask];
    if (kind == kDateCell) return unpack_date(v.whole(k));
    if (kind == kTextCell) DateTime::from_iso(std::string(v.text_at(k)), d);
    return d;
}

// compare_values on two non-null rows.
int compare_at(const ColumnValues& a, size_t i, const ColumnValues& b, size_t j) {
    auto num_cmp = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    const uint8_t ka = a.kind[i & a.mask], kb = b.kind[j & b.mask];
    if (is_num(ka) && is_num(kb)) return num_cmp(number_at(a, i), number_at(b, j));
    if (ka == kDateCell || kb == kDateCell) {
        const DateTime x = date_at(a, i), y = date_at(b, j);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (is_num(ka) && kb == kTextCell && IsNumber(b.text_at(j)))
        return num_cmp(number_at(a, i), number_at(b, j));
    if (is_num(kb) && ka == kTextCell && IsNumber(a.text_at(i)))
        return num_cmp(number_at(a, i), number_at(b, j));
    // Two texts are compared through their views without making strings; only a mixed pair has to
    // be spelled out.
    int c = ka == kTextCell && kb == kTextCell ? a.text_at(i).compare(b.text_at(j))
                                               : to_text(a, i).compare(to_text(b, j));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Texts made for a batch: appended to one arena, made views once it is whole.
class TextOut {
  public:
    // Records where the next text begins, so the text must be closed before another is opened. The
    // caller may append in several steps, as arith_batch does for its two operands.
    std::string& open() {
        from_ = arena_.size();
        return arena_;
    }
    void close(ColumnValues& o, size_t k) {
        o.kind[k] = kTextCell;
        spans_.push_back({k, from_, arena_.size() - from_});
    }
    void put(ColumnValues& o, size_t k, std::string_view s) {
        open().append(s);
        close(o, k);
    }
    void finish(ColumnValues& o) {
        if (spans_.empty()) return;
        // The views are made only after the move, from the string in its final place: a short
        // std::string keeps its characters inside the object, so views taken earlier would point
        // at the old one.
        auto held = std::make_shared<const std::string>(std::move(arena_));
        if (o.text.size() < o.kind.size()) o.text.resize(o.kind.size());
        for (const Span& s : spans_) o.text[s.row] = std::string_view(held->data() + s.at, s.len);
        o.keep.push_back(std::move(held));
    }

  private:
    struct Span {
        size_t row, at, len;
    };
    std::string arena_;
    std::vector<Span> spans_;
    size_t from_ = 0;
};

void eval_batch(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out);

// Raw views of batches for the inner loops: a byte stored through a vector
// would make the compiler load every vector's data pointer again.
struct In {
    // Taken from the vectors once, so an In or Out must be created after start and is stale as
    // soon as kind or num is resized. TextOut::finish resizes text alone and does not disturb
    // them.
    const uint8_t* kind;
    const int64_t* num;
    size_t mask;
    explicit In(const ColumnValues& v) : kind(v.kind.data()), num(v.num.data()), mask(v.mask) {}
    [[gnu::always_inline]] uint8_t at(size_t k) const { return kind[k & mask]; }
    [[gnu::always_inline]] int64_t whole(size_t k) const { return num[k & mask]; }
    [[gnu::always_inline]] double real(size_t k) const {
        return std::bit_cast<double>(num[k & mask]);
    }
    // Valid only for a row already known to be an integer or a real: any other kind would have its
    // 64 bits read as a whole number.
    [[gnu::always_inline]] double numeric(size_t k) const {  // a row that is a number
        return at(k) == kRealCell ? real(k) : static_cast<double>(whole(k));
    }
};

// Has no mask, since results are written to a full batch with one cell a row.
struct Out {
    uint8_t* kind;
    int64_t* num;
    explicit Out(ColumnValues& v) : kind(v.kind.data()), num(v.num.data()) {}
    [[gnu::always_inline]] void set_int(size_t k, int64_t v) {
        kind[k] = kIntCell;
        num[k] = v;
    }
    [[gnu::always_inline]] void set_real(size_t k, double v) {
        kind[k] = kRealCell;
        num[k] = std::bit_cast<int64_t>(v);
    }
};

// Loads one column for the given rows. start has made each row null, so only cells with a value
// are written. Runs of neighbouring rows take the bulk reads of the store, the rest goes cell by
// cell.
void read_column(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    const size_t col = static_cast<size_t>(n.column), size = rows.size();
    start(out, size);
    Out o(out);
    // Rows in storage order (a report neither sorted nor filtered) are read
    // a run at a time, each segment's form looked at once.
    const ColumnKind kind = st.kind(col);
    // A cheap test first: in a run such as 7, 8, 9 the last minus the first is the size less one.
    // That alone proves little, as 7, 3, 9 passes as well, so the loop below checks each row
    // before the bulk read is used.
    if ((kind == ColumnKind::Integer || kind == ColumnKind::Real) && size > 0 &&
        rows[size - 1] - rows[0] == size - 1) {
        bool run = true;
        for (size_t k = 1; k < size && run; ++k) run = rows[k] == rows[0] + k;
        if (run) {
            uint8_t nulls[kChunkRows];
            const uint32_t n = static_cast<uint32_t>(size);
            // The buffers on the stack hold kChunkRows cells, so a longer run is read in pieces
            // and never overruns them.
            for (uint32_t done = 0; done < n; done += kChunkRows) {
                const uint32_t m = std::min<uint32_t>(kChunkRows, n - done);
                if (kind == ColumnKind::Integer) {
                    int64_t v[kChunkRows];
                    st.read_ints(col, rows[0] + done, m, v, nulls);
                    for (uint32_t k = 0; k < m; ++k)
                        if (!nulls[k]) o.set_int(done + k, v[k]);
                } else {
                    double v[kChunkRows];
                    st.read_numbers(col, rows[0] + done, m, v, nulls);
                    for (uint32_t k = 0; k < m; ++k)
                        if (!nulls[k]) o.set_real(done + k, v[k]);
                }
            }
            return;
        }
    }
    switch (kind) {
        case ColumnKind::Integer:
            for (size_t k = 0; k < size; ++k)
                if (!st.is_null(rows[k], col)) o.set_int(k, st.get_int(rows[k], col));
            break;
        case ColumnKind::Real:
            for (size_t k = 0; k < size; ++k)
                if (!st.is_null(rows[k], col)) o.set_real(k, st.get_real(rows[k], col));
            break;
        case ColumnKind::Date:
            for (size_t k = 0; k < size; ++k)
                if (!st.is_null(rows[k], col)) {
                    o.kind[k] = kDateCell;
                    o.num[k] = st.get_int(rows[k], col);
                }
            break;
        default:
            out.text.resize(size);
            for (size_t k = 0; k < size; ++k)
                if (!st.is_null(rows[k], col)) {
                    o.kind[k] = kTextCell;
                    // Nothing is added to keep: these views refer to the store's own text, so the
                    // batch must not be used after the store changes or goes away.
                    out.text[k] = st.get_text(rows[k], col);
                }
            break;
    }
}

template <Op O>
[[gnu::always_inline]] inline void real_op(Out& out, size_t k, double x, double y) {
    // O is a template argument, so the switch is settled at compile time and costs nothing inside
    // the loop.
    switch (O) {
        case Op::Add:
            return out.set_real(k, x + y);
        case Op::Sub:
            return out.set_real(k, x - y);
        case Op::Mul:
            return out.set_real(k, x * y);
        case Op::Div:
            // Writing nothing leaves the null that start put there, the same result arith gives
            // for a zero divisor.
            if (y != 0) out.set_real(k, x / y);  // a report shows an empty field
            return;
        default:
            return out.set_real(k, std::pow(x, y));
    }
}

// Whole numbers stay whole while they fit in 64 bits, as arith has it.
template <Op O>
void arith_batch(const ColumnValues& a, const ColumnValues& b, size_t size, ColumnValues& out) {
    TextOut texts;
    const In x(a), y(b);
    Out o(out);
    for (size_t k = 0; k < size; ++k) {
        const uint8_t ka = x.at(k), kb = y.at(k);
        // Neither operand can be null here, so this pair may go ahead of the null check.
        if (ka == kRealCell && kb == kRealCell) {
            real_op<O>(o, k, x.real(k), y.real(k));
            continue;
        }
        if (ka == kNullCell || kb == kNullCell) continue;
        if (ka == kTextCell || kb == kTextCell) {
            if (O == Op::Add) {
                std::string& s = texts.open();
                append_text(s, a, k);
                append_text(s, b, k);
                texts.close(out, k);
            } else {
                real_op<O>(o, k, number_at(a, k), number_at(b, k));
            }
            continue;
        }
        // Division and power are left out because their result is real even for whole operands. On
        // overflow the row falls through to the double calculation below.
        if (ka == kIntCell && kb == kIntCell && O != Op::Div && O != Op::Pow) {
            const int64_t j = x.whole(k), m = y.whole(k);
            long long r = 0;
            bool over = O == Op::Add   ? __builtin_add_overflow(j, m, &r)
                        : O == Op::Sub ? __builtin_sub_overflow(j, m, &r)
                                       : __builtin_mul_overflow(j, m, &r);
            if (!over) {
                o.set_int(k, r);
                continue;
            }
        }
        if (is_num(ka) && is_num(kb))
            real_op<O>(o, k, x.numeric(k), y.numeric(k));
        else  // a date counts 0, as Value::to_double has it
            real_op<O>(o, k, number_at(a, k), number_at(b, k));
    }
    texts.finish(out);
}

template <class Test>
void compare_batch(const ColumnValues& a, const ColumnValues& b, size_t size, ColumnValues& out,
                   Test test) {
    // Checked once for the whole batch, so the loop for pure numbers avoids the kind-by-kind
    // decisions of compare_at. Nulls do not count against it, as they are skipped before the
    // values are read.
    const bool numbers = a.numbers_only() && b.numbers_only();
    const In x(a), y(b);
    Out o(out);
    for (size_t k = 0; k < size; ++k) {
        const uint8_t ka = x.at(k), kb = y.at(k);
        if (ka == kNullCell || kb == kNullCell) continue;
        int c;
        if (numbers) {
            const double p = x.numeric(k), q = y.numeric(k);
            c = p < q ? -1 : (p > q ? 1 : 0);
        } else {
            c = compare_at(a, k, b, k);
        }
        o.set_int(k, test(c) ? 1 : 0);
    }
}

template <class Test>
void compare_column_rows(const ColumnStore& st, size_t c, const Value& v, Rows rows,
                         ColumnValues& out, Test test) {
    Out o(out);
    const size_t size = rows.size();
    const ColumnKind kind = st.kind(c);
    if (kind == ColumnKind::Date) {
        // The constant is converted once, ahead of the loop. A text on the right is parsed a
        // single time even for thousands of rows.
        const DateTime y = v.to_date();
        for (size_t k = 0; k < size; ++k) {
            const uint32_t idx = rows[k];
            if (st.is_null(idx, c)) continue;
            const DateTime x = unpack_date(st.get_int(idx, c));
            o.set_int(k, test(x < y ? -1 : (y < x ? 1 : 0)));
        }
    } else if (kind != ColumnKind::Text) {
        const double y = v.to_double();
        const bool whole = kind == ColumnKind::Integer;
        for (size_t k = 0; k < size; ++k) {
            const uint32_t idx = rows[k];
            if (st.is_null(idx, c)) continue;
            const double x = whole ? static_cast<double>(st.get_int(idx, c)) : st.get_real(idx, c);
            o.set_int(k, test(x < y ? -1 : (x > y ? 1 : 0)));
        }
    } else {
        // A view of v's own text, which stays valid because the caller holds v until the loop has
        // ended.
        const std::string_view y = *v.text_ptr();
        for (size_t k = 0; k < size; ++k) {
            const uint32_t idx = rows[k];
            if (st.is_null(idx, c)) continue;
            const int r = st.get_text(idx, c).compare(y);
            o.set_int(k, test(r < 0 ? -1 : (r > 0 ? 1 : 0)));
        }
    }
}

// A column against a value the same for every row, numbers with numbers,
// texts with texts and dates with dates or texts (the common filters), read
// straight from the store; false for any other comparison.
bool compare_column(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    if (n.op < Op::Eq || n.op > Op::Ge) return false;
    const ExprNode* col = n.kids[0].get();
    const ExprNode* other = n.kids[1].get();
    Op op = n.op;
    if (other->op == Op::Column) {  // `5 < x` is `x > 5`
        std::swap(col, other);
        op = op == Op::Lt   ? Op::Gt
             : op == Op::Gt ? Op::Lt
             : op == Op::Le ? Op::Ge
             : op == Op::Ge ? Op::Le
                            : op;
    }
    // Two columns against each other are refused here: after the swap, other still reads a column.
    if (col->op != Op::Column || other->reads_column) return false;
    // Evaluated once with an empty context, which is enough as it reads no column. If it is null,
    // none of the three pairings below applies and the general path produces the nulls.
    const Value v = eval(*other, EvalContext{});
    const size_t c = static_cast<size_t>(col->column);
    const ColumnKind kind = st.kind(c);
    const bool numbers = (kind == ColumnKind::Integer || kind == ColumnKind::Real) && v.is_number();
    const bool texts = kind == ColumnKind::Text && v.kind() == ValueKind::Text;
    const bool dates =
        kind == ColumnKind::Date && (v.kind() == ValueKind::Text || v.kind() == ValueKind::Date);
    if (!numbers && !texts && !dates) return false;
    start(out, rows.size());
    switch (op) {
        case Op::Eq:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r == 0; });
            break;
        case Op::Ne:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r != 0; });
            break;
        case Op::Lt:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r < 0; });
            break;
        case Op::Gt:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r > 0; });
            break;
        case Op::Le:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r <= 0; });
            break;
        default:
            compare_column_rows(st, c, v, rows, out, [](int r) { return r >= 0; });
            break;
    }
    return true;
}

// truthy_at as false, true or null (0, 1, 2), with numbers decided inline.
[[gnu::always_inline]] inline uint8_t truth(const In& x, const ColumnValues& v, size_t k) {
    switch (x.at(k)) {
        case kIntCell:
            return x.whole(k) != 0;
        case kRealCell:
            return x.real(k) != 0;
        case kNullCell:
            return 2;
        default:
            return truthy_at(v, k);
    }
}

// and / or: the right side only for the rows the left side does not decide.
void logic_batch(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    ColumnValues a;
    eval_batch(*n.kids[0], st, rows, a);
    const size_t size = rows.size();
    start(out, size);
    Out o(out);
    // and: false decides the row; or: true.
    const uint8_t wins = n.op == Op::And ? 0 : 1;
    // Without a branch a row: which side decides is as good as random.
    std::vector<uint32_t> open_rows(size), at(size);
    size_t open = 0;
    {
        const In x(a);
        for (size_t k = 0; k < size; ++k) {
            const uint8_t t = truth(x, a, k);
            const bool decided = t == wins;
            o.kind[k] = decided ? kIntCell : kNullCell;
            o.num[k] = decided ? wins : t == 2;  // else the left side's null, for below
            // Written on each round, also for a decided row, but open moves on only for undecided
            // ones, so the next round overwrites the entry. open never exceeds k, which keeps the
            // index in range.
            open_rows[open] = rows[k];
            at[open] = static_cast<uint32_t>(k);
            open += !decided;
        }
    }
    // With all rows decided the right side is not evaluated at all.
    if (open == 0) return;
    open_rows.resize(open);
    ColumnValues b;
    eval_batch(*n.kids[1], st, open_rows, b);
    const In y(b);
    for (size_t i = 0; i < open; ++i) {
        const size_t k = at[i];
        const uint8_t t = truth(y, b, i);
        const bool decided = t == wins;
        // A row is null if it is still undecided and either side was null. num carries the left
        // side's answer from the first pass, so it has to be read before the lines below overwrite
        // it.
        const bool null = !decided && (t == 2 || o.num[k]);
        o.kind[k] = null ? kNullCell : kIntCell;
        o.num[k] = decided ? wins : null ? 0 : !wins;
    }
}

// if(c, a, b): each branch only for its own rows.
void if_batch(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    ColumnValues c;
    eval_batch(*n.kids[0], st, rows, c);
    const size_t size = rows.size();
    std::vector<uint32_t> part[2];
    std::vector<size_t> at[2];
    for (size_t k = 0; k < size; ++k) {
        const int side = truthy_at(c, k) ? 0 : 1;
        part[side].push_back(rows[k]);
        at[side].push_back(k);
    }
    start(out, size);
    for (int side = 0; side < 2; ++side) {
        if (at[side].empty()) continue;
        ColumnValues v;
        eval_batch(*n.kids[1 + side], st, part[side], v);
        // Resized only when a branch brings texts, so an if that yields only numbers carries no
        // text vector.
        if (!v.text.empty() && out.text.empty()) out.text.resize(size);
        for (size_t i = 0; i < at[side].size(); ++i) {
            const size_t k = at[side][i];
            out.kind[k] = v.kind[i & v.mask];
            out.num[k] = v.num[i & v.mask];
            if (out.kind[k] == kTextCell) out.text[k] = v.text_at(i);
        }
        // The strings behind the copied views move over to out; v is destroyed at the end of the
        // round and would otherwise take them with it.
        for (auto& h : v.keep) out.keep.push_back(std::move(h));
    }
}

// Does for a batch what call does for a row and must give the same results, including null for a
// null first argument. covered has let through only the names in kBatchFunctions, so at least one
// argument exists.
void call_batch(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    const std::string& f = n.name;
    if (f == "if") return if_batch(n, st, rows, out);
    const size_t size = rows.size();
    ColumnValues a;
    eval_batch(*n.kids[0], st, rows, a);
    start(out, size);
    if (f == "isnull") {
        for (size_t k = 0; k < size; ++k) set_int(out, k, a.kind[k & a.mask] == kNullCell);
        return;
    }
    // The function's name is looked up once, not once a row.
    enum Fn { String, Number, Len, Upper, Lower, Trim, Mid, Left, Right, Abs, Round, Truncate };
    static const std::pair<const char*, Fn> kNames[] = {
        {"string", String}, {"number", Number}, {"len", Len},     {"upper", Upper},
        {"lower", Lower},   {"trim", Trim},     {"mid", Mid},     {"left", Left},
        {"right", Right},   {"abs", Abs},       {"round", Round}, {"truncate", Truncate}};
    Fn fn = Round;
    for (const auto& [name, id] : kNames)
        if (f == name) fn = id;
    ColumnValues b, c;
    // The further arguments are evaluated for all rows, also those where the first is null. No
    // listed function has a side effect, so this changes no result.
    if (n.kids.size() > 1) eval_batch(*n.kids[1], st, rows, b);
    if (n.kids.size() > 2) eval_batch(*n.kids[2], st, rows, c);
    TextOut texts;
    for (size_t k = 0; k < size; ++k) {
        const uint8_t ka = a.kind[k & a.mask];
        if (ka == kNullCell) continue;
        switch (fn) {
            case String:
                texts.put(out, k, format_value(a.value(k), n.kids.size() > 1 ? to_text(b, k) : ""));
                break;
            case Number:
                if (is_num(ka)) {
                    // Copies the 64 bits unread, which is right for integers and reals alike, as
                    // the kind travels with them.
                    out.kind[k] = ka;
                    out.num[k] = a.whole(k);
                } else if (ka == kTextCell && IsNumber(a.text_at(k))) {
                    set_real(out, k, number_at(a, k));
                }
                break;
            case Len:
                set_int(out, k, ka == kTextCell ? rt::Len(a.text_at(k)) : rt::Len(to_text(a, k)));
                break;
            case Upper:
                texts.put(out, k, rt::Upper(to_text(a, k)));
                break;
            case Lower:
                texts.put(out, k, rt::Lower(to_text(a, k)));
                break;
            case Trim:
                texts.put(out, k, rt::Trim(to_text(a, k)));
                break;
            case Mid:
                // A null start gives null, while a null length counts as 0 through to_int.
                if (b.kind[k & b.mask] != kNullCell) {
                    long len = n.kids.size() > 2 ? static_cast<long>(to_int(c, k)) : -1;
                    texts.put(out, k, rt::Mid(to_text(a, k), static_cast<long>(to_int(b, k)), len));
                }
                break;
            case Left:
                texts.put(out, k, rt::Left(to_text(a, k), static_cast<long>(to_int(b, k))));
                break;
            case Right:
                texts.put(out, k, rt::Right(to_text(a, k), static_cast<long>(to_int(b, k))));
                break;
            case Abs:
                if (ka == kIntCell && a.whole(k) != INT64_MIN)
                    set_int(out, k, static_cast<int64_t>(std::llabs(a.whole(k))));
                else
                    set_real(out, k, std::fabs(number_at(a, k)));
                break;
            case Round:
            case Truncate: {
                // As call: a huge count of places is clamped before it can wrap.
                int places = static_cast<int>(std::clamp<int64_t>(to_int(b, k), -400, 400));
                set_real(out, k,
                         fn == Round ? rt::Round(number_at(a, k), places)
                                     : rt::Truncate(number_at(a, k), places));
                break;
            }
        }
    }
    texts.finish(out);
}

// Fills out with the value of n for the given rows. The tree must have passed covered. Operands go
// into local batches and out is started only after they are complete. The result may be a single
// masked cell, so callers have to read it through the mask.
void eval_batch(const ExprNode& n, const ColumnStore& st, Rows rows, ColumnValues& out) {
    if (n.op == Op::Column) return read_column(n, st, rows, out);
    // What reads no column is the same for every row: evaluated once.
    if (!n.reads_column) {
        // Both the empty context and the single evaluation are sound only because covered excludes
        // everything that depends on the row, page, report or clock.
        out = constant(eval(n, EvalContext{}));
        return;
    }
    const size_t size = rows.size();
    switch (n.op) {
        case Op::Neg: {
            ColumnValues a;
            eval_batch(*n.kids[0], st, rows, a);
            start(out, size);
            for (size_t k = 0; k < size; ++k) {
                const uint8_t ka = a.kind[k & a.mask];
                if (ka == kNullCell) continue;
                if (ka == kIntCell && a.whole(k) != INT64_MIN)
                    set_int(out, k, -a.whole(k));
                else
                    set_real(out, k, -number_at(a, k));
            }
            return;
        }
        case Op::Not: {
            ColumnValues a;
            eval_batch(*n.kids[0], st, rows, a);
            start(out, size);
            for (size_t k = 0; k < size; ++k)
                if (a.kind[k & a.mask] != kNullCell) set_int(out, k, !truthy_at(a, k));
            return;
        }
        case Op::And:
        case Op::Or:
            return logic_batch(n, st, rows, out);
        case Op::Call:
            return call_batch(n, st, rows, out);
        default:
            break;
    }
    // Tried before the operands are evaluated, as it reads the column directly and needs no batch
    // for either side. Arithmetic is turned away at its first test.
    if (compare_column(n, st, rows, out)) return;
    ColumnValues a, b;
    eval_batch(*n.kids[0], st, rows, a);
    eval_batch(*n.kids[1], st, rows, b);
    start(out, size);
    switch (n.op) {
        case Op::Add:
            return arith_batch<Op::Add>(a, b, size, out);
        case Op::Sub:
            return arith_batch<Op::Sub>(a, b, size, out);
        case Op::Mul:
            return arith_batch<Op::Mul>(a, b, size, out);
        case Op::Div:
            return arith_batch<Op::Div>(a, b, size, out);
        case Op::Pow:
            return arith_batch<Op::Pow>(a, b, size, out);
        case Op::Eq:
            return compare_batch(a, b, size, out, [](int c) { return c == 0; });
        case Op::Ne:
            return compare_batch(a, b, size, out, [](int c) { return c != 0; });
        case Op::Lt:
            return compare_batch(a, b, size, out, [](int c) { return c < 0; });
        case Op::Gt:
            return compare_batch(a, b, size, out, [](int c) { return c > 0; });
        case Op::Le:
            return compare_batch(a, b, size, out, [](int c) { return c <= 0; });
        default:
            return compare_batch(a, b, size, out, [](int c) { return c >= 0; });
    }
}

// Evaluates `n` over `rows` a chunk at a time: each(first, chunk) for the
// rows from `first` on.
template <class Each>
void eval_chunks(const ExprNode& n, const ColumnStore& st, Rows rows, Each&& each) {
    ColumnValues v;
    for (size_t at = 0; at < rows.size(); at += kChunkRows) {
        eval_batch(n, st, rows.subspan(at, std::min(kChunkRows, rows.size() - at)), v);
        each(at, v);
    }
}

// aggregate's loop over the report's rows, on a batch.
bool aggregate_batch(const ExprNode& n, const Report& r, Value& result) {
    const ExprNode& arg = *n.kids[0];
    if (!covered(arg, r.store())) return false;
    Rows rows = detail::ReportAccess::primary_rows(r);
    const bool min = n.name == "min", max = n.name == "max";
    long count = 0;
    double sum = 0;
    bool numeric_sum = true;
    ColumnValues best;  // the least or greatest so far, once there is one
    eval_chunks(arg, r.store(), rows, [&](size_t first, const ColumnValues& v) {
        const size_t size = std::min(kChunkRows, rows.size() - first);
        for (size_t k = 0; k < size; ++k) {
            const uint8_t kind = v.kind[k & v.mask];
            if (kind == kNullCell) continue;
            ++count;
            if (is_num(kind))
                sum += number_at(v, k);
            else
                numeric_sum = false;
            if (min || max) {
                int c = best.kind.empty() ? 0 : compare_at(v, k, best, 0);
                if (best.kind.empty() || (min && c < 0) || (max && c > 0))
                    best = constant(v.value(k));
            }
        }
    });
    result = aggregate_result(n.name, count, numeric_sum ? &sum : nullptr,
                              best.kind.empty() ? Value() : best.value(0));
    return true;
}

}  // namespace

double ColumnValues::number(size_t i) const {
    return number_at(*this, i);
}

// The way back from a batch to a Value. A text is copied, so the result no longer depends on the
// batch or the store.
Value ColumnValues::value(size_t i) const {
    switch (kind[i & mask]) {
        case kIntCell:
            return Value(static_cast<long long>(whole(i)));
        case kRealCell:
            return Value(real(i));
        case kTextCell:
            return Value(std::string(text_at(i)));
        case kDateCell:
            return Value(unpack_date(whole(i)));
        default:
            return Value();
    }
}

// A null passes, so a batch of nothing but nulls, or an empty one, satisfies both this and
// texts_only.
bool ColumnValues::numbers_only() const {
    return std::all_of(kind.begin(), kind.end(),
                       [](uint8_t k) { return k == kNullCell || is_num(k); });
}

bool ColumnValues::texts_only() const {
    return std::all_of(kind.begin(), kind.end(),
                       [](uint8_t k) { return k == kNullCell || k == kTextCell; });
}

// Returns false and leaves out untouched if the tree cannot be batched. On success out has one
// cell for each entry of rows, in the same order, or a single masked cell if the expression reads
// no column. Texts may point into the store, so out should not outlive it.
bool Expression::evaluate_rows(const ColumnStore& store, const std::vector<uint32_t>& rows,
                               ColumnValues& out) const {
    if (!root_ || has_aggregate_ || !covered(*root_, store)) return false;
    if (!root_->reads_column) {
        out = constant(eval(*root_, EvalContext{}));
        return true;
    }
    start(out, rows.size());
    eval_chunks(*root_, store, rows, [&](size_t first, ColumnValues& v) {
        const size_t size = std::min(kChunkRows, rows.size() - first);
        for (size_t k = 0; k < size; ++k) {
            // Chunks may mix kinds freely; the cells are copied bit for bit with their kind, and
            // first gives the chunk's offset within the full result.
            out.kind[first + k] = v.kind[k & v.mask];
            out.num[first + k] = v.num[k & v.mask];
        }
        if (!v.text.empty()) {
            if (out.text.empty()) out.text.resize(rows.size());
            for (size_t k = 0; k < size; ++k)
                if (out.kind[first + k] == kTextCell) out.text[first + k] = v.text_at(k);
        }
        // Moved before the next chunk resets v, which clears keep and would free the strings the
        // copied views point to.
        for (auto& h : v.keep) out.keep.push_back(std::move(h));
    });
    return true;
}

// The form for conditions: each byte of pass becomes 0 for false, 1 for true and 2 for null. A
// nonzero byte is therefore not the same as true, unlike evaluate_bool, which folds null into
// false.
bool Expression::evaluate_rows(const ColumnStore& store, const std::vector<uint32_t>& rows,
                               std::vector<uint8_t>& pass) const {
    if (!root_ || has_aggregate_ || !covered(*root_, store)) return false;
    pass.resize(rows.size());
    eval_chunks(*root_, store, rows, [&](size_t first, const ColumnValues& v) {
        const size_t size = std::min(kChunkRows, rows.size() - first);
        const In x(v);
        uint8_t* p = pass.data() + first;
        for (size_t k = 0; k < size; ++k) p[k] = truth(x, v, k);
    });
    return true;
}

// Sorting needs an order for each pair, so nulls cannot yield null as they do in a comparison.
// They come before any value and are equal to each other.
int detail::compare_for_sort(const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return a.is_null() == b.is_null() ? 0 : (a.is_null() ? -1 : 1);
    return compare_values(a, b);
}

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// The members are replaced only after the whole text has parsed, so on failure the previous
// expression stays usable and only error changes. For the text "1 +" the end is at offset 3, and
// the message names character 4.
bool Expression::parse(const std::string& text, const Report* report, std::string& error) {
    bool agg = false;
    try {
        // Constructed inside the try block because the lexer reads its first token right away, and
        // that alone can fail.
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
    // An expression that has never been parsed successfully evaluates to null rather than failing.
    if (!root_) return Value();
    return eval(*root_, ctx);
}

// Null counts as false here, so a row whose condition cannot be decided is treated like one that
// does not meet it.
bool Expression::evaluate_bool(const EvalContext& ctx) const {
    Value v = evaluate(ctx);
    return !v.is_null() && truthy(v);
}

// Gives the 0-based index if the whole expression is nothing but a column, else -1. Parentheses
// and a leading plus leave no node, so (x) still qualifies, while x + 0 does not.
int Expression::single_column() const {
    return root_ && root_->op == Op::Column ? root_->column : -1;
}

}  // namespace rt::report
