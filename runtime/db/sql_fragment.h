#pragma once
// Reading a piece of SQL that a window pastes into a statement of its own
// (a value typed for a condition, an expression typed for a derived
// variable) the way the database will read it. The pieces are read with
// the dialect layer's tokenizer; what that tokenizer and an engine would
// read differently (SQLite's [name] and `name`, a server's E'...' and $$
// quotes) is a fault of its own, so a piece that passes means the same to
// both drivers.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/dialect.h"

namespace rt::db {

using SqlToken = dialect::Token;
using SqlTokenKind = dialect::TokenKind;

// The tokens of a text, quotes and comments whole (comments are Space
// tokens that begin with "--" or "/*").
std::vector<SqlToken> sql_tokens(std::string_view text);

// True for a Space token that is a comment.
bool is_comment(const SqlToken& token);

// What keeps a piece of SQL from being complete in itself, so that pasted
// next to other text it could swallow or cut off that text.
enum class FragmentFault {
    None,
    UnclosedQuote,    // a '...' or "..." without its closing quote
    Comment,          // "--" or "/*": would hide what follows
    StatementEnd,     // ";": would end the statement
    Parentheses,      // a ")" without its "(", or a "(" left open
    EngineQuote,      // [ ] ` $ or a text with a prefix (E'...'), read as
                      // quotes by one engine and not by the other
    Backslash,        // inside a quoted text: an escape on some servers
    ControlCharacter  // NUL and other control characters
};

FragmentFault fragment_fault(std::string_view text);

// A sentence that says what is wrong, for the user ("" for None).
std::string fragment_fault_text(FragmentFault fault);

}  // namespace rt::db
