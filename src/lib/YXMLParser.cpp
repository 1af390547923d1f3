// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "YXMLParser.h"

#include <vector>

namespace
{
using Char = juce::juce_wchar;

constexpr Char replacementCharacter = 0xfffd;

bool isSpace (Char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameStart (Char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar (Char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

/** Characters collected while parsing, turned into a juce::String once. */
using Text = std::basic_string<Char>;

juce::String toString (const Text& t) { return juce::String (juce::CharPointer_UTF32 (t.c_str())); }

/** An element whose end tag has not been read yet, with the children read so far. They are
    attached when it ends: prepending is the framework's only constant-time way to add a child. */
struct OpenElement
{
    juce::XmlElement* element;
    std::vector<std::unique_ptr<juce::XmlElement>> children;

    // Prepending in reverse gives the reading order: for children A, B, C collected in that order,
    // C is prepended, then B, then A, leaving A, B, C.
    void attachChildren()
    {
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            element->prependChildElement (child->release());

        children.clear();
    }
};

/** Parsing state over the text as UTF-32; every read is checked against the end. */
class Parser
{
public:
    // Decodes the whole text into one UTF-32 character per entry, so every later read is an index
    // into `chars` checked against its size; the reserve counts characters, which is exactly how
    // many entries are pushed.
    Parser (const juce::String& text, const YXMLParser::Limits& limitsToUse)
        : limits (limitsToUse)
    {
        chars.reserve ((size_t) text.length());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            chars.push_back (p.getAndAdvance());
    }

    std::unique_ptr<juce::XmlElement> run()
    {
        if (! skipMisc (true))
            return nullptr;

        // The first thing after the prolog must be '<' followed by a name-start character;
        // otherwise the document has no root, e.g. "<1/>" or text before any tag.
        if (! startsWith ("<") || atEnd (1) || ! isNameStart (at (1)))
            return fail ("no root element");

        // Every element read is owned either by `root` or by the open element it belongs to.
        std::unique_ptr<juce::XmlElement> root;
        // Holds the chain of elements whose end tag is still awaited, root first; each entry owns
        // its collected children until attachChildren() hands them to the element, so on any early
        // return every element read so far is freed through `root` or through `open`.
        std::vector<OpenElement> open;

        // Steps past the '<' that was checked above, because readElementStart() expects to start
        // at the name.
        ++pos;

        bool selfClosing = false;
        root = readElementStart (selfClosing);

        if (root == nullptr)
            return nullptr;

        if (! selfClosing)
            open.push_back ({root.get(), {}});

        // The loop replaces recursion: the depth of `open` is the nesting depth, bounded by
        // limits.maxDepth, so deep input cannot exhaust the stack.
        while (! open.empty())
        {
            auto& current = open.back();

            // Running out of input while any element is open is an error; the name in the message
            // is the innermost open element.
            if (atEnd())
                return fail ("unexpected end of document inside <" + current.element->getTagName() + ">");

            if (at (0) != '<')
            {
                // Any content not starting with '<' is text up to the next '<'; readText() fails
                // only when the node limit is exceeded.
                if (!readText (current))
                    return nullptr;

                continue;
            }

            if (startsWith ("</"))
            {
                pos += 2;
                const auto name = readName();

                // Tag names are compared with letter case, so "<a></A>" is refused.
                if (name != current.element->getTagName())
                    return fail ("mismatched end tag </" + name + "> for <" + current.element->getTagName() + ">");

                skipSpace();

                if (! consume (">"))
                    return fail ("malformed end tag");

                // The children are attached before the pop, and the element itself already belongs
                // to its parent's list (or to `root`), so popping leaves nothing without an owner.
                current.attachChildren();
                open.pop_back();
            }
            else if (startsWith ("<!--"))
            {
                // Skipping 4 characters before searching means "<!-->" does not count as a
                // complete comment: the search for "-->" begins after "<!--".
                if (! skipPast ("-->", 4))
                    return fail ("unterminated comment");
            }
            else if (startsWith ("<![CDATA["))
            {
                // The content starts right after the 9 characters of "<![CDATA["; after skipPast()
                // the position is past "]]>", so it ends 3 before. For "<![CDATA[ab]]>" at 0:
                // start 9, pos 14, content is the characters 9 to 11, "ab".
                const auto start = pos + 9;

                if (! skipPast ("]]>", 9))
                    return fail ("unterminated CDATA section");

                if (!addChild (current, juce::XmlElement::createTextElement (substring (start, pos - 3))))
                    return nullptr;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>", 2))
                    return fail ("unterminated processing instruction");
            }
            else if (! atEnd (1) && isNameStart (at (1)))
            {
                // The limit is checked before the tag is read, so with the default 256 even a
                // self-closing child of the 256th open element is refused.
                if ((int) open.size() >= limits.maxDepth)
                    return failLimit ("elements nested too deeply");

                ++pos;
                auto child = readElementStart (selfClosing);

                if (child == nullptr)
                    return nullptr;

                // The raw pointer is kept before the move, since `child` is empty afterwards and
                // the new open entry must point at the element now owned by `current.children`.
                auto* raw = child.get();
                current.children.push_back (std::move (child));

                if (! selfClosing)
                    open.push_back ({raw, {}}); // `current` is not used after this
            }
            else
            {
                // A '<' not followed by "/", "!--", "![CDATA[", "?" or a name-start character,
                // e.g. "< a" or "<1", cannot begin anything valid.
                return fail ("illegal '<' in content");
            }
        }

        // Trailing comments, processing instructions and white space are allowed; anything else
        // after the root element is ignored, as it is by the framework's parser.
        return root;
    }

    juce::String error;
    bool limitReached = false;

private:
    bool atEnd (size_t offset = 0) const { return pos + offset >= chars.size(); }
    // Past the end this gives 0, which matches none of the characters the parser looks for, so
    // callers can peek ahead without their own bounds checks.
    Char at (size_t offset) const { return atEnd (offset) ? 0 : chars[pos + offset]; }

    bool startsWith (const char* s) const
    {
        // Compares through at(), so a literal longer than the remaining input simply fails to
        // match instead of reading past the end.
        for (size_t i = 0; s[i] != 0; ++i)
            if (at (i) != (Char) (unsigned char) s[i])
                return false;

        return true;
    }

    bool consume (const char* s)
    {
        if (! startsWith (s))
            return false;

        pos += strlen (s);
        return true;
    }

    /** Moves past the next `terminator`, searching from `skip` characters on. */
    bool skipPast (const char* terminator, size_t skip)
    {
        // The opener is skipped first so that its own characters cannot be taken as part of the
        // terminator; on failure the position is left at the end of input.
        pos += skip;

        while (! atEnd())
        {
            if (consume (terminator))
                return true;

            ++pos;
        }

        return false;
    }

    void skipSpace()
    {
        while (! atEnd() && isSpace (at (0)))
            ++pos;
    }

    juce::String substring (size_t start, size_t end) const
    {
        // The end is clamped to the input and an empty or reversed range gives an empty string, so
        // callers need not check their bounds.
        end = std::min (end, chars.size());
        return start < end ? toString (Text (chars.begin() + (std::ptrdiff_t) start, chars.begin() + (std::ptrdiff_t) end))
                           : juce::String();
    }

    std::nullptr_t fail (const juce::String& message)
    {
        // Only the first message is kept, so the innermost cause (e.g. a limit reached inside
        // readElementStart()) is what the caller sees even if outer steps also fail.
        if (error.isEmpty())
            error = message;

        return nullptr;
    }

    std::nullptr_t failLimit (const juce::String& message)
    {
        limitReached = true;
        return fail (message);
    }

    /** Counts one more node against the document's limit. */
    bool countNode()
    {
        // With the default limit of 500000, the 500001st element, text node or attribute makes the
        // document fail.
        if (++nodes <= limits.maxNodes)
            return true;

        failLimit ("more than " + juce::String (limits.maxNodes) + " nodes");
        return false;
    }

    bool addChild (OpenElement& parent, juce::XmlElement* child)
    {
        // The child is owned before the limit check, so a refused node is freed instead of
        // leaking.
        std::unique_ptr<juce::XmlElement> owned (child);

        if (!countNode())
            return false;

        parent.children.push_back (std::move (owned));
        return true;
    }

    /** The prolog (or, after the root, the epilogue): white space, the XML declaration,
        processing instructions, comments and a document type declaration. */
    bool skipMisc (bool allowDoctype)
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<?"))
            {
                if (! skipPast ("?>", 2))
                {
                    fail ("unterminated processing instruction");
                    return false;
                }
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                {
                    fail ("unterminated comment");
                    return false;
                }
            }
            else if (allowDoctype && startsWith ("<!DOCTYPE"))
            {
                // Skipped whole, internal subset included; nothing in it is used.
                int brackets = 0;
                pos += 9;

                while (! atEnd() && (brackets > 0 || at (0) != '>'))
                {
                    if (at (0) == '[')
                        ++brackets;
                    else if (at (0) == ']')
                        --brackets;

                    ++pos;
                }

                if (! consume (">"))
                {
                    fail ("unterminated document type declaration");
                    return false;
                }
            }
            else
            {
                return true;
            }
        }
    }

    juce::String readName()
    {
        const auto start = pos;

        while (! atEnd() && isNameChar (at (0)))
            ++pos;

        return substring (start, pos);
    }

    /** After the '<': the name, the attributes and the end of the tag. */
    std::unique_ptr<juce::XmlElement> readElementStart (bool& selfClosing)
    {
        // An element counts one node; each attribute below counts one more.
        const auto name = readName();

        if (name.isEmpty())
            return fail ("tag name missing");

        if (!countNode())
            return nullptr;

        auto element = std::make_unique<juce::XmlElement> (name);
        int attributes = 0;

        for (;;)
        {
            // Whether white space came before this point decides whether an attribute may start
            // here, so in <a b="1"c="2"> the second attribute is refused as a malformed tag.
            const bool spaced = ! atEnd() && isSpace (at (0));
            skipSpace();

            if (consume ("/>"))
            {
                selfClosing = true;
                return element;
            }

            if (consume (">"))
            {
                selfClosing = false;
                return element;
            }

            if (atEnd() || ! spaced || ! isNameStart (at (0)))
                return fail ("malformed tag <" + name + ">");

            const auto attribute = readName();
            skipSpace();

            if (! consume ("="))
                return fail ("attribute " + attribute + " has no value");

            skipSpace();
            // At the end of input at() gives 0, which is neither quote, so a missing value is
            // refused rather than read.
            const auto quote = at (0);

            if (quote != '"' && quote != '\'')
                return fail ("attribute " + attribute + " is not quoted");

            ++pos;
            Text value;

            // The value runs to the matching quote only, so the other quote may appear inside it;
            // references in it are decoded and line ends normalised as in text.
            while (! atEnd() && at (0) != quote)
            {
                if (at (0) == '<')
                    return fail ("'<' in the value of attribute " + attribute);

                appendCharacter (value);
            }

            if (! consume (quote == '"' ? "\"" : "'"))
                return fail ("unterminated value of attribute " + attribute);

            // Each attribute counts against both the per-element limit and the document's node
            // limit.
            if (++attributes > limits.maxAttributes)
                return failLimit ("more than " + juce::String (limits.maxAttributes) + " attributes on <" + name + ">");

            if (!countNode())
                return nullptr;

            // The framework's setAttribute() replaces an existing attribute of the same name, so a
            // repeated attribute keeps its last value.
            element->setAttribute (attribute, toString (value));
        }
    }

    /** Text up to the next '<', with references decoded; kept unless it is only white space. */
    bool readText (OpenElement& parent)
    {
        Text text;
        bool meaningful = false;

        while (! atEnd() && at (0) != '<')
        {
            meaningful = meaningful || ! isSpace (at (0));
            appendCharacter (text);
        }

        // Returns true at once for text that is only white space, which is dropped without
        // counting a node; otherwise success depends on the node limit.
        return !meaningful || addChild (parent, juce::XmlElement::createTextElement (toString (text)));
    }

    /** Appends the character (or decoded reference) at the current position and moves past it.
        Line ends become "\n". */
    void appendCharacter (Text& out)
    {
        const auto c = at (0);

        if (c == '\r')
        {
            // Both "\r\n" and a lone "\r" become one "\n", so a Windows line end yields a single
            // character.
            pos += at (1) == '\n' ? 2 : 1;
            out += (Char) '\n';
            return;
        }

        if (c == '&')
        {
            appendReference (out);
            return;
        }

        // A zero is stored as U+FFFD, because toString() reads the collected text only up to its
        // first zero.
        out += c == 0 ? replacementCharacter : c;
        ++pos;
    }

    /** At '&': a predefined entity or a numeric reference; anything else stays a plain '&'. */
    void appendReference (Text& out)
    {
        static const struct
        {
            const char* name;
            Char value;
        } named[] = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' } };

        // Each name includes its ';', so "&amp" without the semicolon matches none of them and
        // falls through to a plain '&'.
        for (const auto& e : named)
        {
            if (consume (e.name))
            {
                out += e.value;
                return;
            }
        }

        if (at (1) == '#')
        {
            const bool hex = at (2) == 'x' || at (2) == 'X';
            size_t i = hex ? 3 : 2;
            juce::int64 value = 0;
            int digits = 0;

            // At most 9 digits are read, and the check below accepts at most 8, so the value stays
            // well inside 64 bits. For "&#65;": not hex, i starts at 2, reads 6 and 5, value 65,
            // two digits, and at (4) is ';'.
            for (; ! atEnd (i) && digits <= 8; ++i, ++digits)
            {
                const auto d = at (i);
                const int v = hex ? juce::CharacterFunctions::getHexDigitValue (d) : (d >= '0' && d <= '9' ? (int) (d - '0') : -1);

                if (v < 0)
                    break;

                value = value * (hex ? 16 : 10) + v;
            }

            // Continuing the example, pos moves 5 characters past "&#65;" and 'A' is appended. A
            // value of 0, a surrogate such as "&#xD800;", or one above 0x10ffff becomes U+FFFD;
            // too many digits or no ';' leaves the '&' as plain text.
            if (digits > 0 && digits <= 8 && at (i) == ';')
            {
                pos += i + 1;
                const bool valid = value > 0 && value <= 0x10ffff && ! (value >= 0xd800 && value <= 0xdfff);
                out += valid ? (Char) value : replacementCharacter;
                return;
            }
        }

        // Only the '&' is consumed, so for "&foo;" the characters "foo;" are then read as ordinary
        // text.
        out += (Char) '&';
        ++pos;
    }

    std::vector<Char> chars;
    size_t pos = 0;
    // A copy of the limits, so the caller's object need not outlive the parse.
    const YXMLParser::Limits limits;
    int nodes = 0;
};
} // namespace

std::unique_ptr<juce::XmlElement> YXMLParser::parse (const juce::String& text, juce::String& error,
                                                     const Limits& limits, bool* limitReached)
{
    // One Parser per call, so no state carries over between documents.
    Parser parser (text, limits);
    auto root = parser.run();
    // On success the parser's error is empty; on failure `root` is null and the message is the
    // first one recorded.
    error = parser.error;

    if (limitReached != nullptr)
        *limitReached = parser.limitReached;

    return root;
}

std::unique_ptr<juce::XmlElement> YXMLParser::parse (const juce::String& text, juce::String& error)
{
    return parse (text, error, Limits());
}
