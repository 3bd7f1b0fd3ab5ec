/*
 * Splits a text into dialect tokens and walks them once, stopping at the first fault met. Control
 * characters are looked for before that, over the raw bytes. During the walk a depth counter
 * follows the parentheses, and what is left in it at the end decides the final answer. The result
 * is a plain code, which a separate step turns into a sentence for the user.
 */
#include "runtime/db/sql_fragment.h"

namespace rt::db {

namespace {

// A quote token is closed when its first quote character comes back once,
// not doubled, as its last character.
bool closed(const std::string& quoted) {
    const char q = quoted[0];
    const size_t n = quoted.size();
    for (size_t i = 1; i < n; ++i) {
        if (quoted[i] != q) continue;
        // A doubled quote stands for one quote character inside the text. In 'a''b' the pair is
        // skipped and the last quote closes the token, while 'a'' uses up its end as a pair and
        // counts as open.
        if (i + 1 < n && quoted[i + 1] == q) {
            ++i;
            continue;
        }
        return i + 1 == n;
    }
    return false;
}

bool engine_quote_character(const std::string& op) {
    return op == "[" || op == "]" || op == "`" || op == "$";
}

bool control_character(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f;
}

}  // namespace

std::vector<SqlToken> sql_tokens(std::string_view text) {
    return dialect::tokenize(text);
}

bool is_comment(const SqlToken& token) {
    return token.kind == SqlTokenKind::Space &&
           (token.text.rfind("--", 0) == 0 || token.text.rfind("/*", 0) == 0);
}

FragmentFault fragment_fault(std::string_view text) {
    for (char c : text)
        if (control_character(static_cast<unsigned char>(c)))
            return FragmentFault::ControlCharacter;
    const std::vector<SqlToken> tokens = sql_tokens(text);
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        switch (t.kind) {
            case SqlTokenKind::Space:
                if (is_comment(t)) return FragmentFault::Comment;
                break;
            case SqlTokenKind::String:
            case SqlTokenKind::Quoted:
                if (!closed(t.text)) return FragmentFault::UnclosedQuote;
                // E'...' (and U&'...', N'...') are one token to a server, whose
                // escapes can move the end of the text.
                if (i > 0 && (tokens[i - 1].kind == SqlTokenKind::Word ||
                              tokens[i - 1].kind == SqlTokenKind::Number))
                    return FragmentFault::EngineQuote;
                // Only '...' texts are refused for a backslash; a name in double quotes may hold
                // one.
                if (t.kind == SqlTokenKind::String && t.text.find('\\') != std::string::npos)
                    return FragmentFault::Backslash;
                break;
            case SqlTokenKind::Operator:
                if (t.text == ";") return FragmentFault::StatementEnd;
                if (engine_quote_character(t.text) || t.text == "\\")
                    return FragmentFault::EngineQuote;
                if (t.text == "(") ++depth;
                // Tested at every step, because a final depth of zero alone would let ")("
                // through. The decrement runs only for a ")", since the text is compared first.
                if (t.text == ")" && --depth < 0) return FragmentFault::Parentheses;
                break;
            default:
                break;
        }
    }
    // A depth above zero means that a "(" was left open.
    return depth == 0 ? FragmentFault::None : FragmentFault::Parentheses;
}

std::string fragment_fault_text(FragmentFault fault) {
    switch (fault) {
        case FragmentFault::None:
            return {};
        case FragmentFault::UnclosedQuote:
            return "A quote is not closed.";
        case FragmentFault::Comment:
            return "It can't hold a comment (-- or /*).";
        case FragmentFault::StatementEnd:
            return "It can't hold a statement end (;).";
        case FragmentFault::Parentheses:
            return "Its parentheses do not match.";
        case FragmentFault::EngineQuote:
            return "It can't hold [ ] ` $ or a quoted text with a letter before it (E'...').";
        case FragmentFault::Backslash:
            return "A quoted text in it can't hold a backslash.";
        case FragmentFault::ControlCharacter:
            return "It can't hold control characters.";
    }
    return {};
}

}  // namespace rt::db
