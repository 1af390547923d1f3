// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"
#include "lib/YXMLParser.h"
#include "support/ScriptedDialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
// Fixture: two RecorderFile siblings told apart by idx, two Loose siblings without attributes, one
// nested element, and numbers that are plain, followed by letters, not numeric, beyond int range,
// or preceded by spaces.
const char* recorderDoc = R"(<Project>
  <RecorderFile idx="0">zero.xml</RecorderFile>
  <RecorderFile idx="1">one.xml</RecorderFile>
  <Loose>a</Loose>
  <Loose>b</Loose>
  <Nested><Deep>42</Deep></Nested>
  <Numbers><Plain>17</Plain><Signed>-8xyz</Signed><Text>abc</Text><Huge>99999999999999</Huge><Space>  12</Space></Numbers>
</Project>)";
}

TEST (SplitString, KeepsEmptyPiecesAndWholeTextWithoutSeparator)
{
    struct Case
    {
        const char* text;
        juce::StringArray expected;
    };

    // The text is split at every separator, so n separators give n + 1 pieces, with empty pieces
    // kept at either end or between two separators. An empty text gives one empty piece.
    const Case cases[] = {
        { "a/b/c", { "a", "b", "c" } },
        { "a//b", { "a", "", "b" } },
        { "a/", { "a", "" } },
        { "/a", { "", "a" } },
        { "abc", { "abc" } },
        { "", { "" } },
    };

    for (const auto& c : cases)
    {
        // The array starts with one entry to show that SplitString appends after what is already
        // there.
        juce::StringArray pieces { "existing" };
        Utilities::SplitString (pieces, c.text, '/');
        juce::StringArray expected { "existing" };
        expected.addArray (c.expected);
        EXPECT_EQ (pieces, expected) << "text: " << c.text;
    }
}

TEST (YXMLLib, PathSearchIsCaseInsensitiveAndEmptyPiecesMatchNothing)
{
    YXMLDocument doc { juce::String (recorderDoc) };

    // Each path piece is matched without regard to case, so "nested/DEEP" finds Nested/Deep. When
    // siblings share a tag, the first one is taken, so "Loose" reads "a".
    EXPECT_EQ (doc.searchGetInt ("nested/DEEP", -1), 42);
    EXPECT_EQ (doc.searchGetString ("Loose"), "a");
    // The empty piece between the two slashes matches no element, so the whole path fails; the
    // empty piece is not skipped.
    EXPECT_EQ (doc.search ("Nested//Deep"), nullptr);
    EXPECT_EQ (doc.search ("Missing/Deep"), nullptr);
    EXPECT_EQ (doc.searchGetInt ("Missing", 7), 7);
    EXPECT_EQ (doc.searchGetString ("Missing"), "");
    // A null start element yields null.
    EXPECT_EQ (YXMLLib::search (nullptr, "x"), nullptr);
}

TEST (YXMLLib, IntegersReadTheLeadingNumberAndSaturate)
{
    YXMLDocument doc { juce::String (recorderDoc) };

    EXPECT_EQ (doc.searchGetInt ("Numbers/Plain", 0), 17);
    // Digits are read up to the first non-digit, so "-8xyz" gives -8.
    EXPECT_EQ (doc.searchGetInt ("Numbers/Signed", 0), -8);
    // "abc" gives 0, not the default 5: the default applies only when the path finds nothing.
    EXPECT_EQ (doc.searchGetInt ("Numbers/Text", 5), 0);
    // Values beyond int range saturate: 99999999999999 gives INT_MAX and its negative gives
    // INT_MIN. Leading spaces, as in "  12", are skipped.
    EXPECT_EQ (doc.searchGetInt ("Numbers/Huge", 0), std::numeric_limits<int>::max());
    EXPECT_EQ (doc.searchGetInt ("Numbers/Space", 0), 12);
    EXPECT_EQ (YXMLLib::parseLeadingInt ("-99999999999999"), std::numeric_limits<int>::min());
}

TEST (YXMLLib, QueryConditionsSelectSiblingsByAttribute)
{
    YXMLDocument doc { juce::String (recorderDoc) };

    // A query is a path followed by ",name=value". Among the siblings with that tag, one whose
    // attribute equals the value is taken; idx=2 matches none, so the result is null.
    EXPECT_EQ (doc.searchQueryGetString ("RecorderFile,idx=1"), "one.xml");
    EXPECT_EQ (doc.searchQueryGetString ("RecorderFile,idx=0"), "zero.xml");
    EXPECT_EQ (doc.searchQuery ("RecorderFile,idx=2"), nullptr);

    // Elements without the attribute meet the condition; so does a malformed condition.
    EXPECT_EQ (doc.searchQueryGetString ("Loose,idx=5"), "a");
    // "idx" with no "=" is a malformed condition, so the first RecorderFile is returned.
    EXPECT_EQ (doc.searchQueryGetString ("RecorderFile,idx"), "zero.xml");
    // Neither Nested nor Deep has an x attribute, so the condition holds and 42 is read.
    EXPECT_EQ (doc.searchQueryGetInt ("Nested/Deep,x=1", 0), 42);
    EXPECT_EQ (doc.searchQueryGetInt ("Nested/None", 3), 3);
}

TEST (YXMLLib, AddedElementsCarryTextAndAttribute)
{
    juce::XmlElement root ("Root");
    YXMLLib::addTagAndText (&root, "Name", "value");
    // The attribute is passed as an int and serialised as idx="3".
    YXMLLib::addTagTextAndAttribute (&root, "RecorderFile", "f.xml", "idx", 3);

    EXPECT_EQ (root.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<Root><Name>value</Name><RecorderFile idx=\"3\">f.xml</RecorderFile></Root>");
}

TEST (YXMLLib, AppenderAddsAfterTheExistingChildrenInOrder)
{
    juce::XmlElement root ("Root");
    YXMLLib::addTagAndText (&root, "First", "1");

    {
        // Children added through the appender stay off root until the appender is flushed or goes
        // out of scope. They then follow the existing First child in the order they were added.
        YXMLLib::Appender appender (&root);
        appender.addTagAndText ("A", "a");

        for (int i = 0; i < 1000; ++i)
            appender.addTagTextAndAttribute ("Item", juce::String (i), "idx", i);

        // add returns the new Nested element, which gets its own Appender. Flushing it attaches
        // Inner to Nested, but root still has one child until the outer appender ends.
        YXMLLib::Appender nested (appender.add ("Nested"));
        nested.addTagAndText ("Inner", "x");
        nested.flush();
        EXPECT_EQ (root.getNumChildElements(), 1) << "attached when the appender is done";
    }

    // One First, one A, 1000 Items and one Nested.
    ASSERT_EQ (root.getNumChildElements(), 1 + 1 + 1000 + 1);
    EXPECT_EQ (root.getChildElement (0)->getTagName(), "First");
    EXPECT_EQ (root.getChildElement (1)->getAllSubText(), "a");

    int i = 0;

    for (auto* item : root.getChildWithTagNameIterator ("Item"))
    {
        EXPECT_EQ (item->getIntAttribute ("idx"), i);
        EXPECT_EQ (item->getAllSubText(), juce::String (i));
        ++i;
    }

    EXPECT_EQ (i, 1000);
    EXPECT_EQ (YXMLLib::searchGetString (&root, "Nested/Inner"), "x");
    EXPECT_EQ (root.getChildElement (1002)->getTagName(), "Nested");

    // An appender given null must accept additions without failing.
    YXMLLib::Appender nowhere (nullptr);
    nowhere.addTagAndText ("Lost", "");
}

TEST (YXMLDocument, UnparsableTextHasNoRootAndSaysWhy)
{
    // The inner element is never closed, so there is no root, and searches return their defaults.
    YXMLDocument doc (juce::String ("<Open><Unclosed></Open>"));
    EXPECT_EQ (doc.getRoot(), nullptr);
    EXPECT_TRUE (doc.getLastParseError().isNotEmpty());
    EXPECT_EQ (doc.searchGetInt ("Anything", 9), 9);
}

TEST (WriteFileAtomically, ReplacesContentAndKeepsTheOldFileWhenTheWriteFails)
{
    auto folder = juce::File::createTempFile ("atomic");
    folder.createDirectory();
    const auto file = folder.getChildFile ("doc.xml");

    // The second write replaces the first content.
    ASSERT_TRUE (Utilities::writeFileAtomically (file, "first"));
    ASSERT_TRUE (Utilities::writeFileAtomically (file, "second"));
    EXPECT_EQ (file.loadFileAsString(), "second");

    // A directory in the way of the target: the rename cannot happen, the failure is reported
    // and no temporary file is left behind.
    const auto blocked = folder.getChildFile ("blocked.xml");
    // Creating blocked/inside makes blocked a directory, so the target path cannot be replaced by
    // a file.
    blocked.getChildFile ("inside").create();
    EXPECT_FALSE (Utilities::writeFileAtomically (blocked, "text"));
    EXPECT_TRUE (blocked.isDirectory());
    // Only doc.xml and the blocked directory remain. The next check counts hidden dot files, which
    // the first count ignored.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 2);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);

    folder.deleteRecursively();
}

TEST (DecodeText, MalformedUtf8BecomesReplacementCharacters)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        juce::String expected;
    };

    // r is U+FFFD, the replacement character.
    const juce::String r = juce::String::charToString (0xfffd);
    // Each byte of a rejected sequence becomes its own replacement character. So two bytes of a
    // three-byte sequence give two, and a three-byte surrogate gives three. A NUL byte is replaced
    // too.
    const Case cases[] = {
        { { 'a', 'b' }, "ab" },
        { { 0xef, 0xbb, 0xbf, 'x' }, "x" },                                     // byte-order mark dropped
        { { 'a', 0xc3, 0xa9 }, juce::String ("a") + juce::String::charToString (0xe9) },
        { { 'a', 0xe2, 0x82 }, "a" + r + r },                                   // cut short at the end
        { { 0xc0, 0xaf }, r + r },                                              // overlong
        { { 0xed, 0xa0, 0x80 }, r + r + r },                                    // surrogate
        { { 0xf5, 'z' }, r + "z" },                                             // no such lead byte
        { { 0x80 }, r },                                                        // stray continuation
        { { 'a', 0, 'b' }, "a" + r + "b" },                                     // NUL
        { {}, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Utilities::decodeText (c.bytes.data(), c.bytes.size()), c.expected);
}

TEST (YXMLDocument, FileWithMalformedUtf8IsReadSafely)
{
    const auto file = juce::File::createTempFile ("bad.xml");
    const char* text = "<S><A>7</A><B>x\xe2\x82</B></S>";
    // The file ends B's text with a cut-off sequence. Reading a file goes through the same
    // decoding, so the rest still parses and B ends with two replacement characters.
    file.replaceWithData (text, strlen (text));

    YXMLDocument doc { file };
    EXPECT_EQ (doc.searchGetInt ("A", 0), 7);
    EXPECT_EQ (doc.searchGetString ("B"), "x" + juce::String::charToString (0xfffd) + juce::String::charToString (0xfffd));
    file.deleteFile();
}


TEST (YXMLParser, ReadsTheDocumentsTheApplicationWrites)
{
    juce::XmlElement root ("Project");
    // The attribute and the text contain characters that need escaping, plus non-ASCII text and an
    // empty element, all written by juce's own serialiser.
    root.setAttribute ("a", "x < y & \"z\"");
    root.createNewChildElement ("Name")->addTextElement (juce::String::fromUTF8 ("Caf\xc3\xa9 & <Bar>"));
    auto* list = root.createNewChildElement ("List");
    list->createNewChildElement ("RecorderFile")->setAttribute ("idx", 3);
    list->createNewChildElement ("Empty");

    juce::String error;
    // toString includes an XML header, which parse must skip.
    auto back = YXMLParser::parse (root.toString(), error);
    ASSERT_NE (back, nullptr) << error;
    // false means attribute order must match as well.
    EXPECT_TRUE (back->isEquivalentTo (&root, false)) << back->toString();
}

TEST (YXMLParser, AcceptsAndRefusesDocuments)
{
    struct Case
    {
        const char* text;
        const char* expected; // the root re-serialised on one line, or null when refused
    };

    // Accepted: the prolog, comments, a DOCTYPE with an internal subset and processing
    // instructions are skipped; CDATA becomes text; numeric and predefined references are decoded
    // while an unknown entity stays literal; whitespace-only text is dropped; CRLF becomes LF;
    // text after the root is ignored. Refused: crossed or unclosed tags, an unquoted value, "<"
    // inside a value, attributes without a space between them, an unclosed comment, no element,
    // empty text, and a reference cut off at the end.
    const Case cases[] = {
        { "<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE a [<!ENTITY e \"x\">]><a/>", "<a/>" },
        { "<a><?pi x?>text<b>3</b><?b?></a>", "<a>text<b>3</b></a>" },
        { "<a x='1' y=\"2\"></a>", "<a x=\"1\" y=\"2\"/>" },
        { "<a><![CDATA[<not> & tags]]></a>", "<a>&lt;not&gt; &amp; tags</a>" },
        { "<a>&#65;&#x42;&amp;&lt;&unknown;</a>", "<a>AB&amp;&lt;&amp;unknown;</a>" },
        { "<a>  \n  <b/>  </a>", "<a><b/></a>" },
        { "<a>line\r\nend</a>", "<a>line\nend</a>" },
        { "<a/>trailing text", "<a/>" },
        { "<a><b></a></b>", nullptr },
        { "<a><b>", nullptr },
        { "<a x=1/>", nullptr },
        { "<a x=\"<\"/>", nullptr },
        { "<a x=\"1\"y=\"2\"/>", nullptr },
        { "<a><!-- open", nullptr },
        { "text only", nullptr },
        { "", nullptr },
        { "<a>&#x", nullptr },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        auto root = YXMLParser::parse (c.text, error);

        if (c.expected == nullptr)
        {
            EXPECT_EQ (root, nullptr) << c.text;
            EXPECT_TRUE (error.isNotEmpty()) << c.text;
        }
        else
        {
            ASSERT_NE (root, nullptr) << c.text << ": " << error;
            EXPECT_EQ (root->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()), c.expected) << c.text;
        }
    }
}

TEST (YXMLParser, CharacterReferencesOutsideUnicodeBecomeReplacementCharacters)
{
    const auto r = juce::String::charToString (0xfffd);

    // Code point 0, a surrogate and values past 0x10FFFF each become one U+FFFD, and the element
    // still parses.
    for (const auto* text : { "<a>&#0;</a>", "<a>&#xD800;</a>", "<a>&#x110000;</a>", "<a>&#99999999;</a>" })
    {
        juce::String error;
        auto root = YXMLParser::parse (text, error);
        ASSERT_NE (root, nullptr) << text;
        EXPECT_EQ (root->getAllSubText(), r) << text;
    }

    juce::String error;
    // A reference with that many digits is not decoded and stays as literal text.
    EXPECT_EQ (YXMLParser::parse ("<a>&#123456789;</a>", error)->getAllSubText(), "&#123456789;") << "too long: left as text";
}

TEST (YXMLParser, NestingDeeperThanTheLimitIsRefusedWithoutRecursion)
{
    // Built in one go: appending to a juce::String a piece at a time copies it every time.
    const auto deep = juce::String::repeatedString ("<a>", 100000);

    juce::String error;
    // 100000 open tags are beyond the depth limit, and the error mentions nesting.
    EXPECT_EQ (YXMLParser::parse (deep, error), nullptr);
    EXPECT_TRUE (error.contains ("nested"));

    // 200 levels stay within the default depth, so the same parser accepts them.
    juce::String ok;

    for (int i = 0; i < 200; ++i)
        ok << "<a>";

    for (int i = 0; i < 200; ++i)
        ok << "</a>";

    EXPECT_NE (YXMLParser::parse (ok, error), nullptr) << error;
}

TEST (YXMLParser, ManySiblingsBuildTheSameTreeAsTheFrameworksParser)
{
    // Siblings on several levels, with text, CDATA and attributes between them.
    juce::MemoryOutputStream text;
    // About 20000 E siblings plus four Groups of 3000 mixed children are checked against
    // juce::parseXML, which shows that long runs of siblings are built in order.
    text << "<Root a='1'>";

    for (int i = 0; i < 20000; ++i)
    {
        text << "<E i='" << i << "'>" << i << "</E>";

        // True for i = 0, 5000, 10000 and 15000, so four Groups, each placed right after its E.
        if (i % 5000 == 0)
        {
            text << "<Group>";

            for (int j = 0; j < 3000; ++j)
                text << (j % 3 == 0 ? "<Leaf/>" : j % 3 == 1 ? "<![CDATA[c]]>" : "t<Mid><X/>y</Mid>");

            text << "</Group>";
        }
    }

    text << "tail</Root>";

    juce::String error;
    auto ours = YXMLParser::parse (text.toString(), error);
    ASSERT_NE (ours, nullptr) << error;
    auto framework = juce::parseXML (text.toString());
    ASSERT_NE (framework, nullptr);
    EXPECT_TRUE (ours->isEquivalentTo (framework.get(), false));
    // 20000 E elements, 4 Groups, and the text "tail" as one more child.
    EXPECT_EQ (ours->getNumChildElements(), 20000 + 4 + 1);
    // The last E sits at 19999 + 4 because four Groups come before it.
    EXPECT_EQ (ours->getChildElement (19999 + 4)->getIntAttribute ("i"), 19999) << "order kept";
}

TEST (YXMLParser, DocumentsBeyondTheLimitsAreRefusedWhole)
{
    // Tight limits let each boundary be reached with a handful of nodes.
    YXMLParser::Limits small;
    small.maxDepth = 3;
    small.maxNodes = 6;
    small.maxAttributes = 2;

    struct Case
    {
        const char* text;
        bool accepted;
        bool limit; // refused for a limit rather than for its syntax
    };

    // Nodes count elements, text pieces, CDATA and attributes. For example, "<a>t<b/>t<b/>t</a>"
    // is 3 elements and 3 texts, which makes 6. The CDATA case is a, the CDATA and 5 b, which
    // makes 7. The attribute case is a, x, b, y, b and b, which makes 6.
    const Case cases[] = {
        {"<a><b/><b/><b/><b/><b/></a>", true, false},     // 6 elements
        {"<a><b/><b/><b/><b/><b/><b/></a>", false, true}, // 7
        {"<a>t<b/>t<b/>t</a>", true, false},              // text counts: 6 nodes
        {"<a>t<b/>t<b/>t<b/></a>", false, true},
        {"<a><![CDATA[x]]><b/><b/><b/><b/><b/></a>", false, true},
        {"<a x='1'><b y='2'/><b/><b/></a>", true, false}, // attributes count: 6 nodes
        {"<a x='1'><b y='2'/><b/><b/><b/></a>", false, true},
        {"<a x='1' y='2' z='3'/>", false, true}, // 3 attributes on one element
        {"<a><b><c/></b></a>", true, false},     // 3 deep
        {"<a><b><c><d/></c></b></a>", false, true},
        {"<a><b></a>", false, false}, // a syntax error, not a limit
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::String error;
        // The flag starts true, so the test sees parse clear it for a success and for a syntax
        // error.
        bool limitReached = true;
        auto root = YXMLParser::parse (c.text, error, small, &limitReached);

        EXPECT_EQ (root != nullptr, c.accepted) << error;
        EXPECT_EQ (limitReached, c.limit);
        EXPECT_EQ (error.isNotEmpty(), !c.accepted);
    }
}

namespace
{
/** A private folder for document files, removed afterwards. */
struct DocumentFolder
{
    // createTempFile gives a fresh path, made a directory here. The destructor removes it with
    // everything inside.
    DocumentFolder() { folder.createDirectory(); }
    ~DocumentFolder() { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

    const juce::File folder = juce::File::createTempFile ("qel-documents");
};
} // namespace

TEST (YXMLDocument, OnlyRegularFilesOfAReasonableSizeAreReadAndARefusalIsLogged)
{
    DocumentFolder folder;

    const auto good = folder.file ("good.xml");
    ASSERT_TRUE (good.replaceWithText ("<Setting><MasterLv>55</MasterLv></Setting>"));
    const auto linkToGood = folder.file ("link.xml");
    // createSymbolicLink makes link.xml point to good.xml.
    ASSERT_TRUE (good.createSymbolicLink (linkToGood, true));

    // Each of these would block, or grow memory without bound, if it were read to its end.
    const auto zero = folder.file ("zero.xml");
    // /dev/zero, reached through a link, is a device, not a regular file.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    const auto fifo = folder.file ("fifo.xml");
    // A named pipe, which would block a reader that has no writer.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto huge = folder.file ("huge.xml");
    ASSERT_TRUE (huge.create());
    // truncate extends the empty file to one byte past maxFileSize without writing any data.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), YXMLDocument::maxFileSize + 1), 0);
    const auto largest = folder.file ("largest.xml");
    {
        juce::String text ("<Setting><MasterLv>7</MasterLv>");
        // The spaces pad the file to exactly maxFileSize bytes; 10 is the length of "</Setting>".
        text << juce::String::repeatedString (" ", (int) YXMLDocument::maxFileSize - text.length() - 10)
             << "</Setting>";
        ASSERT_TRUE (largest.replaceWithText (text));
        ASSERT_EQ (largest.getSize(), YXMLDocument::maxFileSize);
    }

    struct Case
    {
        juce::File file;
        int masterLevel; // -1: refused
        const char* reason;
    };

    // Links to regular files are followed and read, and a file of exactly maxFileSize is accepted.
    // Refusals name the device, pipe, directory, oversize or unopenable file.
    const Case cases[] = {
        {good, 55, ""},
        {linkToGood, 55, ""},
        {largest, 7, ""},
        {zero, -1, "not a regular file"},
        {fifo, -1, "not a regular file"},
        {folder.folder, -1, "not a regular file"},
        {huge, -1, "larger than"},
        {folder.file ("missing.xml"), -1, "cannot open"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // LogCapture gathers the lines logged while this iteration's document is read.
        QelTest::LogCapture log;
        YXMLDocument document (c.file);

        if (c.masterLevel >= 0)
        {
            EXPECT_EQ (document.searchGetInt ("MasterLv", -1), c.masterLevel);
            EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        }
        else
        {
            EXPECT_EQ (document.getRoot(), nullptr);
            // The error text begins with the reason. The one log line adds a prefix and the full
            // path in front of it.
            EXPECT_TRUE (document.getLastParseError().startsWith (c.reason)) << document.getLastParseError();
            ASSERT_EQ (log.lines.size(), 1);
            EXPECT_TRUE (log.lines[0].startsWith ("Refused the document " + c.file.getFullPathName() + ": " + c.reason))
                << log.lines[0];
        }
    }
}

TEST (YXMLDocument, FileHoldingMoreNodesThanTheLimitIsRefusedAndLogged)
{
    DocumentFolder folder;
    const auto file = folder.file ("siblings.xml");
    // The file holds Setting, MasterLv, its text and limit x elements, which is limit + 3 nodes,
    // three more than allowed.
    const int limit = YXMLParser::Limits().maxNodes;

    juce::MemoryOutputStream text;
    text << "<Setting><MasterLv>3</MasterLv>";

    for (int i = 0; i < limit; ++i)
        text << "<x/>";

    text << "</Setting>";
    ASSERT_TRUE (file.replaceWithData (text.getData(), text.getDataSize()));

    QelTest::LogCapture log;
    YXMLDocument document (file);
    EXPECT_EQ (document.getRoot(), nullptr);
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_EQ (log.lines[0],
               "Refused the document " + file.getFullPathName() + ": more than " + juce::String (limit) + " nodes.");
}
