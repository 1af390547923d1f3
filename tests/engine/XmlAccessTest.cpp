#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"

#include <gtest/gtest.h>

namespace
{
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

    EXPECT_EQ (doc.searchGetInt ("nested/DEEP", -1), 42);
    EXPECT_EQ (doc.searchGetString ("Loose"), "a");
    EXPECT_EQ (doc.search ("Nested//Deep"), nullptr);
    EXPECT_EQ (doc.search ("Missing/Deep"), nullptr);
    EXPECT_EQ (doc.searchGetInt ("Missing", 7), 7);
    EXPECT_EQ (doc.searchGetString ("Missing"), "");
    EXPECT_EQ (YXMLLib::search (nullptr, "x"), nullptr);
}

TEST (YXMLLib, IntegersReadTheLeadingNumberAndSaturate)
{
    YXMLDocument doc { juce::String (recorderDoc) };

    EXPECT_EQ (doc.searchGetInt ("Numbers/Plain", 0), 17);
    EXPECT_EQ (doc.searchGetInt ("Numbers/Signed", 0), -8);
    EXPECT_EQ (doc.searchGetInt ("Numbers/Text", 5), 0);
    EXPECT_EQ (doc.searchGetInt ("Numbers/Huge", 0), std::numeric_limits<int>::max());
    EXPECT_EQ (doc.searchGetInt ("Numbers/Space", 0), 12);
    EXPECT_EQ (YXMLLib::parseLeadingInt ("-99999999999999"), std::numeric_limits<int>::min());
}

TEST (YXMLLib, QueryConditionsSelectSiblingsByAttribute)
{
    YXMLDocument doc { juce::String (recorderDoc) };

    EXPECT_EQ (doc.searchQueryGetString ("RecorderFile,idx=1"), "one.xml");
    EXPECT_EQ (doc.searchQueryGetString ("RecorderFile,idx=0"), "zero.xml");
    EXPECT_EQ (doc.searchQuery ("RecorderFile,idx=2"), nullptr);

    // Elements without the attribute meet the condition; so does a malformed condition.
    EXPECT_EQ (doc.searchQueryGetString ("Loose,idx=5"), "a");
    EXPECT_EQ (doc.searchQueryGetString ("RecorderFile,idx"), "zero.xml");
    EXPECT_EQ (doc.searchQueryGetInt ("Nested/Deep,x=1", 0), 42);
    EXPECT_EQ (doc.searchQueryGetInt ("Nested/None", 3), 3);
}

TEST (YXMLLib, AddedElementsCarryTextAndAttribute)
{
    juce::XmlElement root ("Root");
    YXMLLib::addTagAndText (&root, "Name", "value");
    YXMLLib::addTagTextAndAttribute (&root, "RecorderFile", "f.xml", "idx", 3);

    EXPECT_EQ (root.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()),
               "<Root><Name>value</Name><RecorderFile idx=\"3\">f.xml</RecorderFile></Root>");
}

TEST (YXMLDocument, UnparsableTextHasNoRootAndSaysWhy)
{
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

    ASSERT_TRUE (Utilities::writeFileAtomically (file, "first"));
    ASSERT_TRUE (Utilities::writeFileAtomically (file, "second"));
    EXPECT_EQ (file.loadFileAsString(), "second");

    // A directory in the way of the target: the rename cannot happen, the failure is reported
    // and no temporary file is left behind.
    const auto blocked = folder.getChildFile ("blocked.xml");
    blocked.getChildFile ("inside").create();
    EXPECT_FALSE (Utilities::writeFileAtomically (blocked, "text"));
    EXPECT_TRUE (blocked.isDirectory());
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

    const juce::String r = juce::String::charToString (0xfffd);
    const Case cases[] = {
        { { 'a', 'b' }, "ab" },
        { { 0xef, 0xbb, 0xbf, 'x' }, "x" },                                     // byte-order mark dropped
        { { 'a', 0xc3, 0xa9 }, juce::String ("a") + juce::String::charToString (0xe9) },
        { { 'a', 0xe2, 0x82 }, "a" + r + r },                                   // cut short at the end
        { { 0xc0, 0xaf }, r + r },                                              // overlong
        { { 0xed, 0xa0, 0x80 }, r + r + r },                                    // surrogate
        { { 0xf5, 'z' }, r + "z" },                                             // no such lead byte
        { { 0x80 }, r },                                                        // stray continuation
        { {}, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Utilities::decodeText (c.bytes.data(), c.bytes.size()), c.expected);
}

TEST (YXMLDocument, FileWithMalformedUtf8IsReadSafely)
{
    const auto file = juce::File::createTempFile ("bad.xml");
    const char* text = "<S><A>7</A><B>x\xe2\x82</B></S>";
    file.replaceWithData (text, strlen (text));

    YXMLDocument doc { file };
    EXPECT_EQ (doc.searchGetInt ("A", 0), 7);
    EXPECT_EQ (doc.searchGetString ("B"), "x" + juce::String::charToString (0xfffd) + juce::String::charToString (0xfffd));
    file.deleteFile();
}

TEST (YXMLDocument, ProcessingInstructionsInsideElementsAreDroppedNotLoopedOn)
{
    // A processing instruction followed by text inside an element hangs the framework's parser.
    YXMLDocument doc { juce::String ("<?xml version=\"1.0\"?>\n<!-- c --><Setting><?pi x?>text<A>3</A><?b?></Setting>") };
    ASSERT_NE (doc.getRoot(), nullptr);
    EXPECT_EQ (doc.searchGetInt ("A", 0), 3);
    EXPECT_EQ (doc.getRoot()->getAllSubText(), "text3");
}

TEST (YXMLDocument, ProcessingInstructionsAreFoundAfterAPrologWithMultibyteText)
{
    const auto e = juce::String::charToString (0xe9);
    const auto text = "<?xml version=\"1.0\" " + e + e + e + "?><S><?pi?>x</S>";
    EXPECT_EQ (YXMLDocument::withoutInnerProcessingInstructions (text), "<?xml version=\"1.0\" " + e + e + e + "?><S>x</S>");
}
