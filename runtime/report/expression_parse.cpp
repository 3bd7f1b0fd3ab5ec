/*
 * Turns expression text into a tree of ExprNode in one left-to-right pass. ExprLexer holds a
 * single token of lookahead, and Parser descends through one method per precedence level, from
 * "or" down to single values, pulling tokens as it goes and building nodes bottom-up. Names become
 * column indexes during the same pass when a report is given. Lexer and parser both stop at the
 * first error by throwing ParseError, which Expression::parse turns into a message. The Expression
 * takes over the new tree only once the whole text has been accepted.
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
#include "runtime/report/detail/expression_tree.h"
#include "runtime/report/detail/report_access.h"
#include "runtime/report/detail/sort_order.h"
#include "runtime/report/format.h"
#include "runtime/report/report.h"
#include "runtime/report/store.h"

// The expression language's parser: text to a syntax tree, names resolved
// against the report's columns.

namespace rt::report {

namespace {

using detail::aggregate_result;
using detail::arith;
using detail::compare_values;
using detail::make_bool;
using detail::truthy;

// Thrown by both lexer and parser. pos is a zero-based byte offset into the expression text;
// Expression::parse adds 1 when it builds the message.
struct ParseError {
    size_t pos;
    std::string what;
};

// For Str, text holds the unescaped content without quotes; for ColNum, the digits without the #.
// num, whole and is_int are filled in only for Num tokens.
struct Tok {
    enum Kind { Num, Str, Ident, ColNum, Punct, End } kind = End;
    std::string text;
    double num = 0;
    long long whole = 0;
    bool is_int = false;
    size_t pos = 0;
};

// Keeps one token ready in cur_ and a reference to the caller's string, so that string must
// outlive the lexer. The constructor reads the first token and can therefore already throw
// ParseError.
class ExprLexer {
  public:
    explicit ExprLexer(const std::string& s) : s_(s) { advance(); }
    // The reference points at cur_, which the next take() overwrites; copy the token if it is
    // needed after that.
    const Tok& peek() const { return cur_; }
    Tok take() {
        Tok t = cur_;
        advance();
        return t;
    }

  private:
    // Reads the next token into cur_. At the end of the text the token is End with pos equal to
    // the text's length, and calling again gives the same result.
    void advance() {
        while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
        cur_ = Tok();
        cur_.pos = p_;
        if (p_ >= s_.size()) return;
        char c = s_[p_];
        // A number may start with a dot if a digit follows, as in .5. There is no sign and no
        // exponent: -3 is a unary minus applied to 3, and 1e5 splits into the number 1 and the
        // name e5, which parse_all then refuses.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && p_ + 1 < s_.size() &&
             std::isdigit(static_cast<unsigned char>(s_[p_ + 1])))) {
            size_t start = p_;
            bool dot = false;
            // Only one dot is accepted, so 1.2.3 reads as 1.2 and then .3, again two tokens in a
            // row.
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
            // start stays on the opening quote, so an unclosed text is reported where it began and
            // not at the end of the input.
            size_t start = p_++;
            std::string out;
            while (true) {
                if (p_ >= s_.size()) throw ParseError{start, "text without its closing quote"};
                char ch = s_[p_];
                // The tilde is the escape character: ~t, ~n and ~r give control characters, and
                // before anything else it yields that character itself, so ~~ is one tilde and ~'
                // a quote that does not close the text. This test must come before the quote test
                // below for that to work.
                if (ch == '~' && p_ + 1 < s_.size()) {
                    char e = s_[p_ + 1];
                    out += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
                    p_ += 2;
                    continue;
                }
                if (ch == c) {
                    // Only the delimiting quote needs doubling: 'it''s' gives it's, while "it's"
                    // needs nothing.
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
        // $ and # are allowed after the first character, so a#1 is a single name; # starts a
        // column number only at the beginning of a token. Keywords such as "and" or "not" also
        // come out as Ident, and the parser tells them apart by position.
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
        // Tried before the single characters, otherwise <= would split into < and = and the
        // comparison rule would fail on the second. Near the end of the text compare() sees fewer
        // than two characters and simply doesn't match.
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

// Attaches operands and derives the node's depth and reads_column from them. Both are read before
// kids is moved from. With operands of depth 3 and 5 the node gets depth 6; with an empty list, as
// for page(), it gets 1. Build nodes that have operands through here, or they escape the depth
// limit.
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

// Both argument bounds are inclusive, so 2, 3 accepts two or three arguments.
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

// Looked up before kFunctions, so a name added to both tables would always parse as an aggregate.
const char* const kAggregates[] = {"sum", "count", "avg", "min", "max"};

// The aggregate's own spelling of a name written in any case, or null.
const char* find_aggregate(const std::string& name) {
    for (const char* a : kAggregates)
        if (rt::same_name(name, a)) return a;
    return nullptr;
}

// Each parse_ method consumes exactly the tokens of its own construct and leaves the lookahead on
// the first token it can't use, which its caller then examines. has_aggregate_ refers to a
// variable of the caller and may already be set when a later error ends the parse.
class Parser {
  public:
    Parser(const std::string& text, const Report* report, bool& has_aggregate)
        : lx_(text), report_(report), has_aggregate_(has_aggregate) {}

    // Without the End check, leftovers would be silently ignored: for "1 2" the rules stop after
    // 1, and this reports the 2.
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
    // Consumes the token p or throws; "(1" gives "')' expected at the end".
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
            // Counts guards, not parentheses. One nested pair passes through parse_or, parse_not,
            // parse_pow and parse_unary and so costs four, which allows 49 nested pairs; a
            // function call adds a fifth through parse_call.
            if (++p_.depth_ > 200)
                throw ParseError{p_.lx_.peek().pos, "expression nested too deeply"};
        }
        ~Depth() { --p_.depth_; }
        Parser& p_;
    };
    NodeP parse_or() {
        Depth guard(*this);
        NodeP l = parse_and();
        // Looping makes the operator left-associative without recursion: a or b or c becomes (a or
        // b) or c. The position taken is the operator's, for use if the tree grows too deep.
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
    // Binds looser than comparison, so not a = b means not (a = b). As it sits above parse_cmp,
    // "not" can't start the right side of a comparison without parentheses.
    NodeP parse_not() {
        Depth guard(*this);
        if (word("not")) {
            size_t at = lx_.take().pos;
            return with_kids(node(Op::Not), {parse_not()}, at);
        }
        return parse_cmp();
    }
    // Takes at most one comparison, so these don't chain: in 1 < 2 < 3 the second < is left over
    // and parse_all rejects it. Use parentheses to compare a comparison's result.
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
        // The sign belongs to the base, so -2^2 is (-2)^2. The right side returns through
        // parse_unary too, which lets 2^-1 work unparenthesised.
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
            // A unary plus leaves no node in the tree.
            return parse_unary();
        }
        return parse_primary();
    }
    NodeP parse_primary() {
        // A copy, because the take() calls below replace the lexer's current token while t is
        // still in use.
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
                // Without a report there is nothing to check the number against, so it passes
                // unchecked here.
                if (report_ && (c < 1 || c > report_->ColumnCount()))
                    throw ParseError{t.pos, "no column #" + t.text};
                auto n = node(Op::Column);
                // Column numbers in the text count from 1, the stored index from 0: #3 is stored
                // as 2.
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
        // An opening parenthesis decides first, so a column may share a function's name: left(x,
        // 2) is a call, while left alone is looked up as a column.
        if (punct("(")) return parse_call(name, t);
        // Tested before the columns, so a column named true or false can be reached only by its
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
        // With no report the name can't be looked up, so it is kept in the node as Unresolved
        // instead of being an error.
        auto n = node(Op::Unresolved);
        n->name = name;
        return n;
    }
    // The caller has already seen the opening parenthesis as the lookahead. at is the name's
    // token, so errors about the call point to the name.
    NodeP parse_call(const std::string& name, const Tok& at) {
        Depth guard(*this);
        lx_.take();  // (
        if (const char* aggregate = find_aggregate(name)) {
            auto n = node(Op::Aggregate);
            n->name = aggregate;
            // An aggregate takes exactly one expression: count() fails on the ")" and sum(a, b) on
            // the comma.
            NodeP arg = parse_or();
            if (word("for")) {
                lx_.take();
                Tok scope = lx_.peek();
                bool ident = scope.kind == Tok::Ident;
                bool crosstab = ident && rt::same_name(scope.text, "crosstab");
                if (!crosstab && !(ident && rt::same_name(scope.text, "all")))
                    throw ParseError{scope.pos, "'all' expected after 'for'"};
                lx_.take();
                // Only the crosstab scope is recorded, in the node's otherwise unused literal;
                // "for all" gives the same node as leaving the scope out.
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
        // Stores the table's spelling, so later code sees "if" even when the text says IF.
        n->name = fi->name;
        std::vector<NodeP> args;
        // Checked first because parse_or needs a value and would reject the ")" of an empty list
        // such as today().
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

}  // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// On failure returns false, fills error and leaves the previous tree, text and aggregate flag in
// place; on success clears error. For "1 +" the End token is at offset 3, so the message says
// character 4.
bool Expression::parse(const std::string& text, const Report* report, std::string& error) {
    bool agg = false;
    try {
        // Constructed inside the try because reading the first token can already throw.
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

// Zero-based index if the expression is just a column, otherwise -1, also when nothing has been
// parsed. Parentheses and unary plus add no nodes, so (#3) still gives 2.
int Expression::single_column() const {
    return root_ && root_->op == Op::Column ? root_->column : -1;
}

}  // namespace rt::report
