/*
 * Holds the step forms and picks the one that runs. A pattern is split once into typed tokens when
 * it is added; run_step then tries the forms in order, and the first to cover all words of the
 * step gets its handler called with the captured words. When none fits, the forms that met the
 * most leading words supply the failure message. The built-in forms are installed on the first use
 * of table(), ahead of those from add_step.
 */
#include "runtime/testing/step_table.h"

#include <cctype>
#include <cstdlib>

#include "runtime/base/names.h"
#include "runtime/base/text.h"
#include "runtime/testing/driver.h"
#include "runtime/testing/scenario.h"

namespace rt::testing {

void install_scenario_steps();  // steps.cpp

namespace {

enum class Kind { Literal, Control, Window, Number, Entry, Word, Text };

struct Token {
    Kind kind = Kind::Literal;
    std::string text;  // as written in the pattern, without [ ] and ...
    bool many = false;
    bool optional = false;
};

struct Form {
    std::string pattern;
    std::vector<Token> tokens;
    StepHandler handler;
};

bool capitals(const std::string& s) {
    // The empty case matters to parse_token: a word that starts with a dot has no capitals before
    // it and is not taken as a control.
    if (s.empty()) return false;
    for (char c : s)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(c) || c == '_'))
            return false;
    return true;
}

Token parse_token(std::string w) {
    Token t;
    // Brackets come off before the dots, so "[NAME...]" yields the text NAME with both flags set.
    // The size tests leave a bare "[]" or "..." as a literal.
    if (w.size() > 2 && w.front() == '[' && w.back() == ']') {
        t.optional = true;
        w = w.substr(1, w.size() - 2);
    }
    if (w.size() > 3 && w.compare(w.size() - 3, 3, "...") == 0) {
        t.many = true;
        w.resize(w.size() - 3);
    }
    // The tests below go from special to general: N and TARGET are also all capitals and would end
    // up as Word if that test came earlier. What fits no test stays a Literal.
    t.text = w;
    if (w.size() >= 2 && w.front() == '"' && w.back() == '"')
        t.kind = Kind::Text;
    else if (w == "#N")
        t.kind = Kind::Entry;
    else if (w.find('.') != std::string::npos && capitals(w.substr(0, w.find('.'))))
        t.kind = Kind::Control;
    else if (w == "TARGET" || w == "CLASS")
        t.kind = Kind::Window;
    else if (w == "N" || w == "ROW" || w == "X" || w == "Y" || w == "WIDTH" || w == "HEIGHT")
        t.kind = Kind::Number;
    else if (capitals(w))
        t.kind = Kind::Word;
    return t;
}

bool whole_number(const std::string& s) {
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    // Refuses both the empty string and a lone "-".
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

bool takes(const Token& t, const std::string& word, bool quoted) {
    // Has to come before the quoted test, since this is the one kind that accepts quoted words. A
    // quoted "3" therefore never fits N.
    if (t.kind == Kind::Text) return true;
    if (quoted) return false;
    switch (t.kind) {
        case Kind::Literal:
            return rt::same_name(word, t.text);
        case Kind::Control:
            return word.find('.') != std::string::npos;
        case Kind::Window:
            return !word.empty() && word.find('.') == std::string::npos;
        case Kind::Number:
            return whole_number(word);
        case Kind::Entry:
            return word.size() > 1 && word[0] == '#' && whole_number(word.substr(1));
        default:
            return true;
    }
}

// Matches tokens[ti..] against the words from wi on, backtracking over how
// many words a repeated or optional token takes.
bool match(const std::vector<Token>& tokens, size_t ti, const Step& s, size_t wi,
           std::vector<std::vector<std::string>>& caps) {
    // Both must run out together; a leftover word means no match.
    if (ti == tokens.size()) return wi == s.words.size();
    const Token& t = tokens[ti];
    // Literals leave no entry, so capture indexes count placeholders only. An optional placeholder
    // that takes nothing still adds an empty list, which keeps the later indexes fixed.
    const bool capture = t.kind != Kind::Literal;
    const size_t least = t.optional ? 0 : 1;
    size_t most = 0;
    while (wi + most < s.words.size() && takes(t, s.words[wi + most], s.quoted[wi + most]) &&
           (t.many || most < 1))
        ++most;
    // Longest first, then fewer. For "[NAME...] CLASS" and the words a b, NAME first takes both
    // and CLASS finds none; on the retry NAME takes a and CLASS takes b. When a required token
    // fits no word, most is 0 and the loop body never runs.
    for (size_t n = most + 1; n-- > least;) {
        if (capture) caps.emplace_back(s.words.begin() + long(wi), s.words.begin() + long(wi + n));
        if (match(tokens, ti + 1, s, wi + n, caps)) return true;
        // Withdraws the failed attempt, so caps holds only the current path.
        if (capture) caps.pop_back();
    }
    return false;
}

// How many leading tokens the words meet one for one (for the message of a
// step that matched no form).
size_t prefix_met(const std::vector<Token>& tokens, const Step& s) {
    // Counts one word per token, without repetition or skipping of optional tokens, so it is an
    // estimate for the message and not a match.
    size_t n = 0;
    while (n < tokens.size() && n < s.words.size() && takes(tokens[n], s.words[n], s.quoted[n]))
        ++n;
    return n;
}

std::string written(const Step& s) {
    std::string out;
    // Quoted words are shown quoted again, since quoting decides which tokens accept them.
    for (size_t i = 0; i < s.words.size(); ++i)
        out += (i ? " " : "") + (s.quoted[i] ? rt::quote_text(s.words[i]) : s.words[i]);
    return out;
}

std::vector<Form>& forms() {
    static std::vector<Form> f;
    return f;
}

void add_form(const std::string& pattern, StepHandler handler) {
    Form f;
    f.pattern = pattern;
    size_t i = 0;
    while (i < pattern.size()) {
        while (i < pattern.size() && pattern[i] == ' ') ++i;
        size_t j = i;
        while (j < pattern.size() && pattern[j] != ' ') ++j;
        if (j > i) f.tokens.push_back(parse_token(pattern.substr(i, j - i)));
        i = j;
    }
    f.handler = std::move(handler);
    forms().push_back(std::move(f));
}

std::vector<Form>& table() {
    // The initializer runs once, on the first call. Installation must not come back into table(),
    // because re-entering a static's initialization is undefined; add_builtin_step therefore calls
    // add_form directly.
    static bool installed = [] {
        install_scenario_steps();
        return true;
    }();
    (void)installed;
    return forms();
}

}  // namespace

// The built-in forms go through here before the table is first used.
void add_builtin_step(const std::string& pattern, StepHandler handler) {
    add_form(pattern, std::move(handler));
}

const std::string& Captures::operator[](std::size_t i) const {
    // Static, so the returned reference stays valid when the placeholder took nothing or i is out
    // of range.
    static const std::string none;
    return i < values_.size() && !values_[i].empty() ? values_[i][0] : none;
}

const std::vector<std::string>& Captures::list(std::size_t i) const {
    static const std::vector<std::string> none;
    return i < values_.size() ? values_[i] : none;
}

long Captures::number(std::size_t i) const {
    const std::string& w = (*this)[i];
    // "#12" gives 12; a placeholder that took nothing gives 0.
    return std::strtol(w.c_str() + (!w.empty() && w[0] == '#' ? 1 : 0), nullptr, 10);
}

void ScenarioContext::act(const Step& s, bool done) {
    // Success is silent: an action that took is not counted as passed.
    if (!done)
        fail(s, "to " + s.words[0] + " " + (s.words.size() > 1 ? s.words[1] : ""),
             driver().last_error().empty() ? "nothing to act on" : driver().last_error());
}

rt::Control* ScenarioContext::control(const Step& s, const std::string& target) {
    rt::Control* c = driver().control(target);
    if (!c) fail(s, target, driver().last_error());
    return c;
}

void add_step(const std::string& pattern, StepHandler handler) {
    // Since the first match wins, a form added here cannot replace a built-in one that fits the
    // same words.
    table();  // the built-in forms first
    add_form(pattern, std::move(handler));
}

bool run_step(ScenarioContext& ctx, const Step& s) {
    const auto& all = table();
    for (const Form& f : all) {
        std::vector<std::vector<std::string>> caps;
        if (match(f.tokens, 0, s, 0, caps)) {
            f.handler(ctx, s, Captures(std::move(caps)));
            // True says that a form matched, even if its handler then failed the step.
            return true;
        }
    }
    // No form: say what was expected where the words left the patterns.
    size_t best = 0;
    std::vector<const Form*> near;
    for (const Form& f : all) {
        size_t n = prefix_met(f.tokens, s);
        if (n == 0) continue;
        // A longer match discards the shorter ones collected so far; ties are kept together.
        if (n > best) {
            best = n;
            near.clear();
        }
        if (n == best) near.push_back(&f);
    }
    if (near.empty()) {
        ctx.fail(s, "a step", rt::quote_text(s.words.empty() ? "" : s.words[0]));
        return false;
    }
    std::string expected;
    if (near.size() <= 3) {
        for (const Form* f : near) expected += (expected.empty() ? "" : " or ") + f->pattern;
        expected = "a step of the form " + expected;
    } else {
        // Many forms share the words met: name the words that may follow.
        std::vector<std::string> next;
        for (const Form* f : near) {
            // A form whose tokens were all met failed because the step has more words, so what it
            // expects is the end.
            std::string w = best < f->tokens.size() ? f->tokens[best].text : "(the end)";
            bool seen = false;
            for (auto& n : next) seen = seen || n == w;
            if (!seen) next.push_back(w);
        }
        std::string prefix;
        // Taken from the first candidate's pattern, so placeholders appear by name, not as the
        // words written.
        for (size_t i = 0; i < best; ++i) prefix += (i ? " " : "") + near[0]->tokens[i].text;
        for (size_t i = 0; i < next.size(); ++i)
            expected += (i == 0 ? "" : i + 1 == next.size() ? " or " : ", ") + next[i];
        expected += " after " + prefix;
    }
    ctx.fail(s, expected, written(s));
    return false;
}

std::vector<std::string> step_patterns() {
    std::vector<std::string> out;
    // Going through table() lists the built-in forms even when no step has run yet.
    for (const Form& f : table()) out.push_back(f.pattern);
    return out;
}

}  // namespace rt::testing
