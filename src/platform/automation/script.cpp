/*
 * Parses automation scripts and checks each command against a table of verbs before anything runs.
 * parseScript cuts the text into lines, tokenize cuts a line into words, and the words become a
 * ScriptCommand that checkScriptCommand tests against the argument shapes listed in verbs(). A
 * line that fails is recorded and parsing goes on, so one pass gathers the errors of the whole
 * script. The number parsers are exported as well, because the code that runs a command reads the
 * same tokens again and must read them the same way.
 */
#include "platform/automation/script.hpp"

#include "platform/input/input.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/automation/object_ref.hpp"

namespace ds {

namespace {

// What each argument position of a verb accepts.
enum class Shape {
    Ref,
    Word,   // any token: scene names, keys, texts, file names
    Count,  // int >= 0
    Int,
    Float,
    Seconds,  // float >= 0
    Phase,    // down|move|up
    UpDown,
    Fill,      // ready|empty
    KeyName,
    Field,     // field or Class.field
    Method,    // method or Class.method
    Check,     // VALUE [~TOL] or A..B
    Value,     // any token, then an optional ~TOL when it is a number, or A..B
    Tol,       // optional ~TOL
    OptCount,  // optional count
    OptWord,   // optional token
    Rest,      // one or more tokens
};

// shapes drives the check and usage is only shown to people, so the two have to be changed
// together. Optional shapes belong at the end: checkArgs matches by position and does not look
// ahead.
struct VerbInfo {
    std::string_view verb;
    std::string_view usage;
    std::vector<Shape> shapes;
};

const std::vector<VerbInfo>& verbs() {
    using S = Shape;
    // Verbs of a group are stored with both words, as parseScript joins them. A verb added here
    // also needs an entry in the driver's handler map, or a script that uses it passes the check
    // and fails when that line runs.
    static const std::vector<VerbInfo> v = {
        {"load", "load SCENE", {S::Word}},
        {"wait", "wait SECONDS", {S::Seconds}},
        {"frames", "frames N", {S::Count}},
        {"mark", "mark", {}},
        {"echo", "echo TEXT", {S::Rest}},
        {"press", "press REF", {S::Ref}},
        {"tap", "tap REF", {S::Ref}},
        {"touch", "touch ID down|move|up X Y", {S::Int, S::Phase, S::Float, S::Float}},
        {"key", "key NAME down|up", {S::KeyName, S::UpDown}},
        {"call", "call REF METHOD [ARG]", {S::Ref, S::Method, S::OptWord}},
        {"set", "set REF FIELD VALUE", {S::Ref, S::Field, S::Word}},
        {"teleport", "teleport REF TARGET", {S::Ref, S::Ref}},
        {"store set", "store set KEY INT", {S::Word, S::Int}},
        {"store setf", "store setf KEY FLOAT", {S::Word, S::Float}},
        {"store del", "store del KEY", {S::Word}},
        {"net online", "net online", {}},
        {"net offline", "net offline", {}},
        {"focus lost", "focus lost", {}},
        {"focus gained", "focus gained", {}},
        {"ads", "ads NETWORK ready|empty", {S::Word, S::Fill}},
        {"adclose", "adclose", {}},
        {"expect active", "expect active REF", {S::Ref}},
        {"expect inactive", "expect inactive REF", {S::Ref}},
        {"expect text", "expect text REF TEXT", {S::Ref, S::Word}},
        {"expect store", "expect store KEY VALUE [~TOL] | A..B", {S::Word, S::Check}},
        {"expect nostore", "expect nostore KEY", {S::Word}},
        {"expect field", "expect field REF FIELD VALUE [~TOL] | A..B", {S::Ref, S::Field, S::Value}},
        {"expect at", "expect at REF TARGET [~TOL]", {S::Ref, S::Ref, S::Tol}},
        {"expect scene", "expect scene NAME", {S::Word}},
        {"expect timescale", "expect timescale VALUE [~TOL] | A..B", {S::Check}},
        {"expect volume", "expect volume VALUE [~TOL] | A..B", {S::Check}},
        {"expect log", "expect log TEXT", {S::Word}},
        {"expect nolog", "expect nolog TEXT", {S::Word}},
        {"expect view", "expect view TEXT", {S::Word}},
        {"expect noview", "expect noview TEXT", {S::Word}},
        {"expect adcall", "expect adcall NAME [COUNT]", {S::Word, S::OptCount}},
        {"expect adshown", "expect adshown \"NETWORK KIND\" [COUNT]", {S::Word, S::OptCount}},
        {"expect card", "expect card \"NETWORK KIND\"|none", {S::Word}},
        {"expect url", "expect url ADDRESS", {S::Word}},
        {"screenshot", "screenshot FILE", {S::Word}},
    };
    return v;
}

const VerbInfo* findVerb(std::string_view verb) {
    for (const auto& v : verbs())
        if (v.verb == verb) return &v;
    return nullptr;
}

// The second words of a verb group, for messages.
std::string subWords(std::string_view group) {
    std::string out;
    for (const auto& v : verbs()) {
        // The length test comes first so that reading v.verb[group.size()] stays in bounds, and
        // the space test keeps out a longer word that merely starts with the group. For net the
        // result is "online, offline".
        if (v.verb.size() <= group.size() + 1 || v.verb.substr(0, group.size()) != group ||
            v.verb[group.size()] != ' ')
            continue;
        if (!out.empty()) out += ", ";
        out += v.verb.substr(group.size() + 1);
    }
    return out;
}

// These words take the next unquoted token into the verb. A new two-word verb needs its first word
// here, or its second word would be left as an argument.
bool isGroup(std::string_view word) {
    return word == "expect" || word == "store" || word == "net" || word == "focus";
}

std::string_view trim(std::string_view s) {
    const auto ws = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

// Leaves out the newline, which trim includes, because parseScript has already cut the text at
// each one. Counting \r as space lets files with CRLF line ends parse the same.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// quoted outlives the quotes themselves, which tokenize drops: it is what tells "1..3" as text
// from 1..3 as a range.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one line; empty on success, else what is wrong.
std::string tokenize(std::string_view line, std::vector<Token>& out) {
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        // The word loop below also stops at #, so load A#B gives the tokens load and A and drops
        // the rest.
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q == '\\') {
                    // A backslash as the last character has nothing to escape; leaving with closed
                    // still false reports it as an unterminated quote.
                    if (i == line.size()) break;
                    char e = line[i++];
                    if (e != '"' && e != '\\')
                        return fmt::format("unknown escape \\{} in quotes (only \\\" and \\\\)", e);
                    t.text += e;
                    continue;
                }
                t.text += q;
            }
            if (!closed) return "unterminated quote";
            // Without this test, "a"b would split into two tokens with no space between them.
            if (i < line.size() && !isSpace(line[i]) && line[i] != '#')
                return "text right after a closing quote";
        } else {
            while (i < line.size() && !isSpace(line[i]) && line[i] != '#') {
                if (line[i] == '"') return "a quote in the middle of a word";
                t.text += line[i++];
            }
        }
        out.push_back(std::move(t));
    }
    return "";
}

bool isIdentifier(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// `name` or `Class.name`.
bool isMemberName(std::string_view s) {
    // Splitting at the first dot is enough to refuse A.b.c, since the part after it still has a
    // dot and isIdentifier takes none.
    auto dot = s.find('.');
    if (dot == std::string_view::npos) return isIdentifier(s);
    return isIdentifier(s.substr(0, dot)) && isIdentifier(s.substr(dot + 1));
}

// False past the last argument, so callers can ask about i + 1 without a bounds check of their
// own. A quoted "~1" is plain text.
bool isTolerance(const ScriptCommand& c, std::size_t i) {
    return i < c.args.size() && !c.quoted[i] && !c.args[i].empty() && c.args[i][0] == '~';
}

// Expects a token that isTolerance accepted, since it drops the first character unseen. A lone ~
// leaves an empty number and fails, as ~-1 does.
std::string parseTolerance(std::string_view token, double& out) {
    if (!parseScriptFloat(token.substr(1), out) || out < 0)
        return fmt::format("bad tolerance \"{}\" (write ~ and a number of 0 or more)", token);
    return "";
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Checks the arguments of a known verb against its shapes.
std::string checkArgs(const VerbInfo& v, const ScriptCommand& c) {
    const auto wrongCount = [&] { return fmt::format("wrong number of arguments (usage: {})", v.usage); };
    // i counts arguments while the loop counts shapes: one shape may use no token, one, or
    // several. The cases that move i themselves use continue, which skips the ++i after the
    // switch.
    std::size_t i = 0;
    for (Shape s : v.shapes) {
        const bool optional = s == Shape::Tol || s == Shape::OptCount || s == Shape::OptWord;
        // A missing argument is an error unless its shape is optional. Rest is not, so a bare echo
        // is refused.
        if (i >= c.args.size()) {
            if (optional) continue;
            return wrongCount();
        }
        const std::string& a = c.args[i];
        switch (s) {
            case Shape::Ref: {
                ObjectRef r;
                if (std::string err = parseObjectRef(a, r); !err.empty())
                    return fmt::format("bad reference \"{}\": {}", a, err);
                break;
            }
            case Shape::Word:
            case Shape::OptWord:
                break;
            case Shape::Count:
            case Shape::OptCount:
            case Shape::Int: {
                int n = 0;
                if (!parseScriptInt(a, n)) return fmt::format("\"{}\" is not a whole number", a);
                // Int shares the parsing but may be negative, as in store set KEY -5.
                if (s != Shape::Int && n < 0) return fmt::format("{} is negative; a count is 0 or more", a);
                break;
            }
            case Shape::Float:
            case Shape::Seconds: {
                double f = 0;
                if (!parseScriptFloat(a, f)) return fmt::format("\"{}\" is not a number", a);
                if (s == Shape::Seconds && f < 0)
                    return fmt::format("{} is negative; seconds are 0 or more", a);
                break;
            }
            case Shape::Phase:
                if (a != "down" && a != "move" && a != "up")
                    return fmt::format("unknown touch phase \"{}\" (down, move, up)", a);
                break;
            case Shape::UpDown:
                if (a != "down" && a != "up") return fmt::format("unknown key state \"{}\" (down, up)", a);
                break;
            case Shape::Fill:
                if (a != "ready" && a != "empty") return fmt::format("unknown fill \"{}\" (ready, empty)", a);
                break;
            case Shape::KeyName: {
                const auto& keys = scriptKeyNames();
                if (std::find(keys.begin(), keys.end(), a) == keys.end())
                    return fmt::format("unknown key \"{}\" ({})", a, joinNames(keys));
                break;
            }
            case Shape::Field:
                if (!isMemberName(a)) return fmt::format("bad field name \"{}\" (field or Class.field)", a);
                break;
            case Shape::Method:
                if (!isMemberName(a))
                    return fmt::format("bad method name \"{}\" (Method or Class.Method)", a);
                break;
            // The check may span two tokens, such as 0.5 and ~0.01, so used moves i: by 2 in that
            // case, by 1 for a plain number or a range.
            case Shape::Check: {
                NumberCheck n;
                std::size_t used = 0;
                if (std::string err = parseNumberCheck(c, i, n, &used); !err.empty()) return err;
                i += used;
                continue;
            }
            case Shape::Value: {
                // The field's type is not known at this stage, so a token that has no tolerance
                // and is no range passes as it is. A tolerance after it shows that a number is
                // meant, and the pair is then checked as for Check.
                if (isTolerance(c, i + 1)) {
                    NumberCheck n;
                    std::size_t used = 0;
                    if (std::string err = parseNumberCheck(c, i, n, &used); !err.empty()) return err;
                    i += used;
                    continue;
                }
                // Catches a range that runs backwards, such as 3..1; a token like a..b is no range
                // and stays plain text.
                if (!c.quoted[i] && isRangeToken(a)) {
                    NumberCheck n;
                    if (std::string err = parseNumberCheck(c, i, n); !err.empty()) return err;
                }
                break;
            }
            case Shape::Tol: {
                if (!isTolerance(c, i)) return fmt::format("expected a tolerance like ~0.1, got \"{}\"", a);
                double t = 0;
                if (std::string err = parseTolerance(a, t); !err.empty()) return err;
                break;
            }
            case Shape::Rest:
                i = c.args.size();
                continue;
        }
        ++i;
    }
    // Tokens that no shape has claimed are surplus, for instance B in load A B.
    if (i < c.args.size()) return wrongCount();
    return "";
}

}  // namespace

const std::vector<std::string>& scriptKeyNames() {
    // Every key of the input layer, and the pad's buttons as "Pad" + name.
    static const std::vector<std::string> keys = [] {
        // Both enums are walked from 0 up to their Count entry, which works as long as their
        // values stay consecutive and Count comes last. The Pad prefix keeps a button apart from a
        // key of the same name.
        std::vector<std::string> k;
        for (int i = 0; i < static_cast<int>(Key::Count); ++i) k.emplace_back(keyName(static_cast<Key>(i)));
        for (int i = 0; i < static_cast<int>(PadButton::Count); ++i)
            k.push_back(std::string("Pad") + padButtonName(static_cast<PadButton>(i)));
        return k;
    }();
    return keys;
}

std::vector<std::string> scriptUsages() {
    std::vector<std::string> out;
    for (const auto& v : verbs()) out.emplace_back(v.usage);
    return out;
}

// from_chars takes a leading minus but no plus and no spaces; a value outside int fails through
// ec. out may already be written when false is returned: 12x stores 12 before the length test
// fails.
bool parseScriptInt(std::string_view token, int& out) {
    if (token.empty()) return false;
    auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
    return ec == std::errc() && p == token.data() + token.size();
}

// The last character must be a digit or a dot: 1., .5 and 1e3 pass. A value too large for a double
// fails through ec.
bool parseScriptFloat(std::string_view token, double& out) {
    if (token.empty()) return false;
    // from_chars would take "inf" and "nan"; scripts never mean those.
    if (!std::isdigit(static_cast<unsigned char>(token.back())) && token.back() != '.') return false;
    auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
    return ec == std::errc() && p == token.data() + token.size() && std::isfinite(out);
}

bool isRangeToken(std::string_view token) {
    // Splits at the first two dots, so 0...5 reads as 0 and .5, a range from 0 to 0.5.
    auto dots = token.find("..");
    if (dots == std::string_view::npos) return false;
    double a = 0, b = 0;
    return parseScriptFloat(token.substr(0, dots), a) && parseScriptFloat(token.substr(dots + 2), b);
}

std::string parseNumberCheck(const ScriptCommand& c, std::size_t at, NumberCheck& out, std::size_t* used) {
    const std::string& a = c.args.at(at);
    out = {};
    out.text = a;
    std::size_t n = 1;
    // A quoted token skips the range branch and is read as one number, so "1..3" in quotes fails
    // here. Unquoted 1..3 gives low 1 and high 3, with value left at 0.
    if (auto dots = a.find(".."); dots != std::string::npos && !c.quoted[at]) {
        if (!parseScriptFloat(a.substr(0, dots), out.low) || !parseScriptFloat(a.substr(dots + 2), out.high))
            return fmt::format("bad range \"{}\" (write A..B with two numbers)", a);
        if (out.low > out.high) return fmt::format("range {} runs backwards", a);
        out.isRange = true;
        if (isTolerance(c, at + 1))
            return fmt::format("a range takes no tolerance ({} {})", a, c.args[at + 1]);
    } else {
        if (!parseScriptFloat(a, out.value)) return fmt::format("\"{}\" is not a number", a);
        if (isTolerance(c, at + 1)) {
            if (std::string err = parseTolerance(c.args[at + 1], out.tolerance); !err.empty()) return err;
            out.hasTolerance = true;
            out.text += " " + c.args[at + 1];
            n = 2;
        }
    }
    if (used) *used = n;
    return "";
}

std::string checkScriptCommand(const ScriptCommand& c) {
    // A ScriptCommand can be filled in by hand, and the checks below index quoted with positions
    // from args, so both lists must have the same length.
    if (c.quoted.size() != c.args.size()) return "internal: quoted flags do not match the arguments";
    if (const VerbInfo* v = findVerb(c.verb)) return checkArgs(*v, c);
    // Only reached when the verb is not in the table. With a bare group word find gives npos and
    // substr returns the whole verb, which leads to the list of second words.
    auto space = c.verb.find(' ');
    std::string group = c.verb.substr(0, space);
    if (isGroup(group)) {
        if (space == std::string::npos) return fmt::format("{} needs one of: {}", group, subWords(group));
        return fmt::format("unknown {} word \"{}\" ({})", group, c.verb.substr(space + 1), subWords(group));
    }
    return fmt::format("unknown command \"{}\"", c.verb);
}

std::string formatScriptError(const std::string& fileName, const ScriptError& e) {
    return fmt::format("{}:{}: {}: {}", fileName, e.line, e.text, e.message);
}

ScriptParseResult parseScript(std::string_view text, std::string fileName) {
    ScriptParseResult r;
    r.script.fileName = std::move(fileName);
    int lineNo = 0;
    std::size_t pos = 0;
    // The <= gives the last line its turn even without a newline. After a final newline it adds
    // one empty line, which has no tokens and is skipped; pos then goes past the end and the loop
    // stops.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        // Counted before any continue, so blank, comment and malformed lines keep the later
        // numbers right.
        ++lineNo;
        std::vector<Token> tokens;
        std::string err = tokenize(line, tokens);
        const std::string shown(trim(line));
        if (!err.empty()) {
            r.errors.push_back({lineNo, shown, std::move(err)});
            continue;
        }
        if (tokens.empty()) continue;
        ScriptCommand c;
        c.line = lineNo;
        c.text = shown;
        std::size_t first = 1;
        c.verb = tokens[0].text;
        // A quoted second word is not joined: expect "text" keeps the verb expect, and the check
        // then asks for one of the group's words.
        if (isGroup(c.verb) && tokens.size() > 1 && !tokens[1].quoted) {
            c.verb += " " + tokens[1].text;
            first = 2;
        }
        for (std::size_t i = first; i < tokens.size(); ++i) {
            c.args.push_back(std::move(tokens[i].text));
            c.quoted.push_back(tokens[i].quoted);
        }
        if (std::string bad = checkScriptCommand(c); !bad.empty()) {
            r.errors.push_back({lineNo, shown, std::move(bad)});
            continue;
        }
        r.script.commands.push_back(std::move(c));
    }
    return r;
}

}  // namespace ds
