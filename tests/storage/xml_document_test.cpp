/*
 * Drives the XML document through strings: most tests load a literal, compare the tree as one Dump
 * line and compare the Save result byte for byte. In a dump, a name is followed by its attribute
 * text in brackets and its children in braces, with "(unloaded)" where the children are not in
 * memory. Expected text is therefore exact, down to single blanks. The partial loading and
 * unloading tests also depend on order: TempDir is set before the first UnloadItem, and a source
 * stream has to live until a temporary file takes over from it.
 */
#include "storage/xml_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/errors.h"
#include "platform/stream.h"
#include "storage/load_limits.h"
#include "xml_test_support.h"

namespace {

using namespace xmltest;

// The search restarts at the front after each erase, so a match formed by joining the two sides
// goes as well: removing "ab" from "aabb" leaves nothing. The argument what must not be empty,
// because find would then return 0 for ever.
std::string RemoveAll(std::string s, const std::string& what) {
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
    return s;
}

// A fresh directory for one test, deleted with its contents at scope end. Declare it before a
// document that uses it, so that the document is destroyed first and can still delete its own
// temporary file.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "xmldoc_testXXXXXX").string();
        // mkdtemp overwrites the six X characters in place, which is why it gets the string's
        // writable buffer.
        const char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        // EXPECT_NE only records a failure and the constructor goes on, so a null result must not
        // reach the string assignment.
        path_ = made ? made : pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::string& Path() const { return path_; }
    // Counts the direct entries only, so 0 means that no temporary file exists in the folder.
    int FileCount() const {
        int n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(path_)) ++n;
        return n;
    }

  private:
    std::string path_;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Escaping

TEST(XMLEscape, OnlyTheSixCharactersChange) {
    EXPECT_EQ(EscapeXMLText("a\r\nb\"c&d<e>f"), "a&#13;&#10;b&#34;c&#38;d&#60;e&#62;f");
    // Tab, byte 1 and the apostrophe are among the characters that must pass unchanged, as is
    // every byte from 128 up, each added as a single char.
    std::string others = "\t\x01'/;#";
    for (int c = 128; c < 256; ++c) others += static_cast<char>(c);
    EXPECT_EQ(EscapeXMLText(others), others);
    EXPECT_EQ(EscapeXMLText(""), "");
}

// Decoding is one pass from left to right, with decimal references only. In "&&#65;" the first '&'
// is not followed by '#', so it is copied alone and the second one still starts a reference, which
// gives "&A".
TEST(XMLEscape, UnescapeCases) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"&#13;&#10;", "\r\n"}, {"x&#34;y", "x\"y"},
        {"&amp;", "&amp;"},      // named references stay
        {"&#321;", "A"},         // low 8 bits of 321
        {"&#38;#65;", "&#65;"},  // a produced '&' is not read again
        {"a&#65", "a&#65"},      // no ';' after "&#"
        {"&#65;&#66", "A&#66"},  // ... for the last one only
        {"&#;", "&#;"},          // too short to be a reference
        {"&#", "&#"},           {"&", "&"},
        {"&&#65;", "&A"},       {"\xA4\xA4&#60;\xFF", "\xA4\xA4<\xFF"},  // bytes 128-255 untouched
    };
    for (const Case& c : cases) EXPECT_EQ(UnescapeXMLText(c.in), c.out) << c.in;
}

// Everything from "&#" to the next ';' counts as the number, even another "&#" as in "12 &#13". No
// digits at all is an error here because text follows the ';', whereas the bare "&#;" in the cases
// above is left alone.
TEST(XMLEscape, UnescapeRejectsDigitsThatAreNoNumber) {
    const std::string huge(5000, '9');
    // The list holds C strings, so huge has to outlive the loop. Twenty nines are more than 64
    // bits can hold, and overflow must be reported like any other bad number, not cut down to its
    // low bits.
    for (std::string digits : {"x41", "", "12 &#13", huge.c_str(), "99999999999999999999"}) {
        std::string in = "a&#" + digits + ";b";
        try {
            UnescapeXMLText(in);
            // Without this line a call that throws nothing would pass unnoticed.
            ADD_FAILURE() << "no error for " << in.substr(0, 40);
        } catch (const plat::ConversionError& e) {
            EXPECT_EQ(e.what(), plat::InvalidIntegerMessage(digits));
        }
    }
}

// The trip is lossless because '&' itself is escaped: a literal "&#65;" is stored as "&#38;#65;"
// and comes back as it was. Byte 0 is not covered.
TEST(XMLEscape, RoundTripOfEveryByte) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(UnescapeXMLText(EscapeXMLText(all)), all);
}

// ---------------------------------------------------------------------------------------
// Attributes

TEST(XMLProp, ReadIgnoresCaseAndNeedsAWordStart) {
    TvlmXMLItem item;
    // xname stands before Name on purpose: a plain substring search for name= would stop inside it
    // and return "no".
    item.SetText("PAGE=\"3\" xname=\"no\" Name=\"&#34;yes&#34;\" empty=\"\" amp=\"&amp;\"");
    EXPECT_EQ(item.Prop("page"), "3");
    EXPECT_EQ(item.Prop("Page"), "3");
    EXPECT_EQ(item.Prop("name"), "\"yes\"");
    EXPECT_EQ(item.Prop("amp"), "&amp;");
    EXPECT_EQ(item.Prop("empty"), "");
    // A missing attribute and an empty one both read as "", so Prop alone cannot tell them apart.
    EXPECT_EQ(item.Prop("missing"), "");
    EXPECT_EQ(item.Prop("ame"), "");
}

// An existing attribute is replaced where it stands, and a new one goes to the end, with a blank
// only if the text is neither empty nor already ends in one. An empty value is stored and does not
// remove the attribute. A value without its closing quote is taken to reach the end of the text,
// so all of it is replaced.
TEST(XMLProp, WriteKeepsPositionAndSeparatesByOneBlank) {
    struct Case {
        std::string before, name, value, after;
    } cases[] = {
        {"", "a", "1", "a=\"1\""},
        {"a=\"1\"", "b", "2", "a=\"1\" b=\"2\""},
        {"a=\"1\" ", "b", "2", "a=\"1\" b=\"2\""},                                 // trailing blank is reused
        {"a=\"1\" b=\"2\" c=\"3\"", "B", "x<y", "a=\"1\" B=\"x&#60;y\" c=\"3\""},  // caller's spelling
        {"a=\"1\" b=\"2\"", "a", "", "a=\"\" b=\"2\""},
        {"a=\"1\" b=\"unclosed", "b", "2", "a=\"1\" b=\"2\""},
        {"a=\"1\"", "Z", "\r\n", "a=\"1\" Z=\"&#13;&#10;\""},
    };
    for (const Case& c : cases) {
        TvlmXMLItem item;
        item.SetText(c.before);
        item.SetProp(c.name, c.value);
        EXPECT_EQ(item.Text(), c.after) << c.before;
        EXPECT_EQ(item.Prop(c.name), c.value) << c.before;
    }
}

// Line breaks, quotes and angle brackets inside a value would otherwise break the tag or the
// layout, so the saved bytes are checked as well as the value read back.
TEST(XMLProp, AwkwardValuesSurviveWriteAndRead) {
    const std::string value = "line 1\r\nsay \"hi\" <b> & \xB3\xF8\xAA\xED";
    TvlmXMLDocument doc;
    doc.Root()->SetName("r");
    doc.Root()->Add()->SetName("m");
    doc.Root()->Items(0)->SetProp("Text", value);
    std::string saved = Save(doc);
    EXPECT_NE(saved.find("&#13;&#10;"), std::string::npos);
    EXPECT_NE(saved.find("&#34;hi&#34;"), std::string::npos);
    EXPECT_NE(saved.find("&#60;b&#62;"), std::string::npos);
    auto again = Load(saved);
    EXPECT_EQ(again->Root()->Items(0)->Prop("text"), value);
}

// ---------------------------------------------------------------------------------------
// Reading

TEST(XMLRead, TagForms) {
    // The field written leaves out the declaration. An element without children is written
    // self-closing, whatever form it was read from, and an end tag takes the spelling of its start
    // tag. A text that begins with a blank gets no second one after the name, so two blanks in the
    // input come out as one.
    struct Case {
        std::string body, dump, written;
    } cases[] = {
        {"<a b=\"1\"/>", "a[b=\"1\"]", "<a b=\"1\"/>"},
        {"<a b=\"1\" />", "a[b=\"1\" ]", "<a b=\"1\" />"},
        {"<a/>", "a[]", "<a/>"},
        {"<a />", "a[]", "<a/>"},
        {"<a b=\"1\" ></a>", "a[b=\"1\"]", "<a b=\"1\"/>"},   // one trailing blank goes
        {"<a  b=\"1\"></a>", "a[ b=\"1\"]", "<a b=\"1\"/>"},  // only the first blank splits
        {"<a\tb=\"1\"/>", "a\tb=\"1\"[]", "<a\tb=\"1\"/>"},   // only blanks separate
        {"<a><b/><c x=\"1\"><d/></c></A>", "a[]{b[],c[x=\"1\"]{d[]}}", "<a><b/><c x=\"1\"><d/></c></a>"},
        {"\xEF\xBB\xBFjunk<a>text<b/>\r\n more</a>trailing<z/>", "a[]{b[]}", "<a><b/></a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto doc = Load(kDecl + c.body);
        EXPECT_EQ(Dump(doc->Root()), c.dump);
        EXPECT_EQ(Save(*doc), kDecl + c.written);
    }
}

// Only an unbroken "-->" ends a comment: neither "--" nor "- >" does, while the extra dash in
// "--->" does no harm. The shortest complete comment is "<!---->".
TEST(XMLRead, CommentsAreSkippedAnywhere) {
    struct Case {
        std::string body, dump;
    } cases[] = {
        {"<!-- x --><a/>", "a[]"},
        {"<a><!-- <b/> > --><c/><!----></a>", "a[]{c[]}"},
        {"<a><!-- a -- b - > --->\n<c/></a>", "a[]{c[]}"},
        {"<a><!--><c/>--><d/></a>", "a[]{d[]}"},  // the opener's dashes do not close it
        {"<a><!-x/></a>", "a[]{!-x[]}"},          // not a comment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Every case also has a comment in front of the declaration, a place that the bodies
        // cannot cover.
        EXPECT_EQ(Dump(Load("<!-- before -->" + kDecl + c.body)->Root()), c.dump);
    }
}

TEST(XMLRead, SyntaxErrors) {
    const char* bodies[] = {
        "<a></b>",  // end tag does not match
        "<a><b></a></b>",
        "<a><b c=\"<\"/></a>",  // '<' inside a tag
        "<a><b",                // input ends inside a tag
        "<a><!-- open",         // ... inside a comment
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_THROW(Load(kDecl + body), plat::FormatError);
    }
    // None of these has a declaration that the reader accepts, and that is an error even for empty
    // input. A declaration with nothing behind it, in contrast, loads as an unnamed, empty root.
    for (const char* whole : {"", "<a/>", "<xml?>", "<!-- only a comment -->"}) {
        SCOPED_TRACE(whole);
        EXPECT_THROW(Load(whole), plat::FormatError);
    }
    try {
        Load(kDecl + "<a></b>");
    } catch (const plat::FormatError& e) {
        EXPECT_STREQ(e.what(), "Invalid file format");
    }
    // The document keeps what was read before the error.
    TvlmXMLDocument doc;
    plat::MemoryStream stream(kDecl + "<r><a/><b><c></d>");
    EXPECT_THROW(doc.LoadFromStream(stream, false), plat::FormatError);
    // Elements join the tree as their start tags are read, so b and c are there although neither
    // was closed. The wrong end tag only stops the reading.
    EXPECT_EQ(Dump(doc.Root()), "r[]{a[],b[]{c[]}}");
}

// Input may end between tags, and then every open element counts as closed. Ending inside a tag or
// a comment is an error, as the cases above show.
TEST(XMLRead, TruncatedDocumentClosesOpenElements) {
    EXPECT_EQ(Dump(Load(kDecl + "<root><a>")->Root()), "root[]{a[]}");
    EXPECT_EQ(Dump(Load(kDecl + "<root><a x=\"1\"/><b><c/>  ")->Root()), "root[]{a[x=\"1\"],b[]{c[]}}");
    EXPECT_EQ(Dump(Load(kDecl)->Root()), "[]");
}

// A step of 1 splits each multi-byte token at every position: the byte order mark, the comment
// delimiters, "/>" and the reference. The result has to equal that of the load from memory.
TEST(XMLRead, BlockBoundariesDoNotMatter) {
    const std::string big(200000, 'v');
    const std::string doc = "\xEF\xBB\xBF" + kDecl + "\r\n<root><!-- note --><a v=\"" + big +
                            "\"/>  <b><!----><c x=\"&#60;\"/></b><!-- - -- --></root>";
    TvlmXMLDocument whole, trickled;
    plat::MemoryStream a(doc);
    whole.LoadFromStream(a, false);
    for (size_t step : {1, 2, 3, 7}) {
        SCOPED_TRACE(step);
        TrickleStream b(doc, step);
        // The same document is loaded again for each step, so a load that added to the old tree
        // would fail from the second step on.
        trickled.LoadFromStream(b, false);
        EXPECT_EQ(Dump(trickled.Root()), Dump(whole.Root()));
    }
    EXPECT_EQ(whole.Root()->Items(0)->Prop("v"), big);
}

// Loading starts at the stream's current position, here behind "xx", and leaves the stream right
// after the root's end tag. Anything read ahead must be given back, so that a caller can continue
// with the data that follows.
TEST(XMLRead, StreamIsLeftBehindTheLastByteConsumed) {
    const std::string head = "xx" + kDecl + "<r><a/></r>";
    plat::MemoryStream stream(head + "<next/> and more");
    stream.Seek(2);
    TvlmXMLDocument doc;
    doc.LoadFromStream(stream, false);
    EXPECT_EQ(stream.Position(), head.size());
}

TEST(XMLRead, DeepNestingNeitherRecursesNorFails) {
    const int depth = 1000000;
    // A million three-byte elements is past the default limits, which are not tested here.
    TvlmScopedLoadLimits noLimit({.MinItemMemory = 1ull << 40});
    std::string body;
    body.reserve(depth * 3);
    for (int i = 0; i < depth; ++i) body += "<a>";
    auto doc = Load(kDecl + body);
    // The root is itself one of the million elements, so the count starts at 1.
    int levels = 1;
    for (const TvlmXMLItem* item = doc->Root(); item->Count() > 0; item = item->Items(0)) ++levels;
    EXPECT_EQ(levels, depth);

    std::string saved = Save(*doc);
    // Each of the 999,999 outer elements takes 3 bytes for "<a>" and 4 for "</a>", and the
    // innermost takes 4 for "<a/>": 6,999,997 bytes behind the declaration.
    EXPECT_EQ(saved.size(), kDecl.size() + (depth - 1) * (3 + 4) + 4);
    EXPECT_EQ(saved.find("<a/>"), kDecl.size() + (depth - 1) * 3);

    // A mismatch at the bottom is reported, not a crash.
    EXPECT_THROW(Load(kDecl + body + "</b>"), plat::FormatError);
    doc.reset();  // destroying the chain must not recurse either
}

// ---------------------------------------------------------------------------------------
// Writing

TEST(XMLWrite, AutoIndentLayout) {
    auto doc = Load(kDecl + "<r a=\"1\"><b><c/><d x=\"2\"/></b><e/></r>");
    doc->AutoIndent = true;
    // Two blanks per level and a line break after every tag, the last included. The input had no
    // line breaks, so all of this comes from the writer.
    EXPECT_EQ(Save(*doc), kDecl +
                              "\r\n<r a=\"1\">\r\n  <b>\r\n    <c/>\r\n    <d x=\"2\"/>\r\n  </b>\r\n"
                              "  <e/>\r\n</r>\r\n");
    doc->AutoIndent = false;
    std::string flat = Save(*doc);
    EXPECT_EQ(flat.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(flat, kDecl + "<r a=\"1\"><b><c/><d x=\"2\"/></b><e/></r>");
}

// The marker depends on Unloadable alone: these elements are all loaded when they are saved. A
// blank at the end of the text is kept because partial loading cuts only the marker out of the tag
// and leaves the blank before it, so such a tag is written back unchanged.
TEST(XMLWrite, UnloadableMarkerFollowsTheText) {
    TvlmXMLDocument doc;
    TvlmXMLItem* root = doc.Root();
    root->SetName("r");
    struct Case {
        std::string text;
        bool children;
        std::string written;
    } cases[] = {
        {"", false, "<p ld=\"0\"/>"},
        {"", true, "<p ld=\"0\"><c/></p>"},
        {"a=\"1\"", false, "<p a=\"1\"ld=\"0\"/>"},  // no blank is added before the marker
        {"a=\"1\" ", false, "<p a=\"1\" ld=\"0\"/>"},
        {" a=\"1\"", false, "<p a=\"1\"ld=\"0\"/>"},
    };
    for (const Case& c : cases) {
        root->Clear();
        TvlmXMLItem* p = root->Add();
        p->SetName("p");
        p->SetText(c.text);
        p->Unloadable = true;
        if (c.children) p->Add()->SetName("c");
        EXPECT_EQ(Save(doc), kDecl + "<r>" + c.written + "</r>") << c.text;
    }
}

TEST(XMLWrite, HandWrittenFileIsReproducedByteForByte) {
    const std::string file = TestData("hand_written.xml");
    // With partial loading the marked page stays in the file and comes back with its marker.
    TvlmXMLDocument doc;
    // The source has to stay alive until Save, which fetches the marked page's children from it.
    plat::MemoryStream source(file);
    doc.LoadFromStream(source, true);
    doc.AutoIndent = true;
    EXPECT_EQ(Save(doc), file);

    // A complete load drops the marker; nothing else changes.
    auto complete = Load(file);
    complete->AutoIndent = true;
    // The pattern includes the blank before the marker, since a complete load leaves none behind.
    EXPECT_EQ(Save(*complete), RemoveAll(file, " ld=\"0\""));
    complete->AutoIndent = false;
    // Taking out line breaks and pairs of blanks equals the flat layout only as long as the file
    // has no double blank inside a tag.
    EXPECT_EQ(Save(*complete), RemoveAll(RemoveAll(RemoveAll(file, " ld=\"0\""), "\r\n"), "  "));

    // FindItem ignores case but adds an element when it finds none, so a wrong name here would
    // change the tree; the count below guards against that.
    TvlmXMLItem* memo = complete->Root()->FindItem("SOURCEPAGES")->Items(0)->Items(0);
    EXPECT_EQ(memo->Text().back(), ' ');
    EXPECT_EQ(memo->Prop("text"), "\xB3\xF8\xAA\xED \"Q1\"\r\nTom &amp; Jerry <b>");
    EXPECT_EQ(complete->Root()->Count(), 3);  // FindItem found, it did not add
}

// ---------------------------------------------------------------------------------------
// Tree operations

TEST(XMLItem, ChildrenAreOwnedAndMovable) {
    TvlmXMLItem root;
    // On an empty parent FindItem creates the child, and the second call with "A" returns that
    // same one. Find, in contrast, gives an index or -1 and adds nothing.
    TvlmXMLItem* a = root.FindItem("a");
    TvlmXMLItem* b = root.FindItem("b");
    EXPECT_EQ(root.FindItem("A"), a);
    EXPECT_EQ(root.Find("B"), 1);
    EXPECT_EQ(root.Find("c"), -1);
    EXPECT_EQ(a->Parent(), &root);

    TvlmXMLItem* c = a->Add();
    c->SetName("c");
    root.InsertItem(0, c);  // moves from a to the front of root
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(Dump(&root), "[]{c[],a[],b[]}");
    // The index applies after c has left its old place: without c the list is a, b, so 2 means the
    // end. For the same reason 3 is out of range below, although root has three children at that
    // moment.
    root.InsertItem(2, c);
    EXPECT_EQ(Dump(&root), "[]{a[],b[],c[]}");
    EXPECT_THROW(root.InsertItem(3, c), plat::ListIndexError);
    EXPECT_THROW(root.Items(3), plat::ListIndexError);
    EXPECT_THROW(root.Items(-1), plat::ListIndexError);

    EXPECT_THROW(b->AddItem(&root), plat::Error);  // would own its own ancestor
    EXPECT_THROW(b->AddItem(b), plat::Error);
    b->AddItem(c);
    EXPECT_EQ(Dump(&root), "[]{a[],b[]{c[]}}");

    // c belongs to b by now and goes with it, so neither pointer may be used from here on.
    delete b;  // leaves its parent's list
    EXPECT_EQ(Dump(&root), "[]{a[]}");
    // Extract hands the ownership to the caller. The element stays alive in taken, which is why a
    // can still be looked up and added again; after Delete it is gone.
    std::unique_ptr<TvlmXMLItem> taken = root.Extract(0);
    EXPECT_EQ(taken->Parent(), nullptr);
    EXPECT_EQ(root.Count(), 0);
    EXPECT_EQ(root.IndexOf(a), -1);
    root.AddItem(std::move(taken));
    EXPECT_EQ(root.IndexOf(a), 0);
    root.Delete(0);
    EXPECT_EQ(root.Count(), 0);
}

// Clear leaves a plain element loaded and simply empty, while an Unloadable one becomes unloaded,
// as if its children were elsewhere.
TEST(XMLItem, ClearUnloadsOnlyUnloadableElements) {
    TvlmXMLItem plain, unloadable;
    unloadable.Unloadable = true;
    for (TvlmXMLItem* item : {&plain, &unloadable}) {
        item->Add();
        item->Clear();
        EXPECT_EQ(item->Count(), 0);
    }
    EXPECT_TRUE(plain.Loaded);
    EXPECT_FALSE(unloadable.Loaded);
}

// ---------------------------------------------------------------------------------------
// Partial loading and the temporary file

TEST(XMLPartial, MarkedElementsStayInTheSource) {
    const std::string file =
        kDecl + "<r><p ld=\"0\"><c/></p><q a=\"1\" LD=\"0\"><c/><d/></q><s ld=\"0\"/></r>";
    plat::MemoryStream source(file);
    TvlmXMLDocument doc;
    doc.LoadFromStream(source, true);
    // The document borrows the caller's stream and does not copy it, so source must outlive every
    // fetch.
    EXPECT_EQ(doc.TempStream(), &source);
    TvlmXMLItem* p = doc.Root()->Items(0);
    TvlmXMLItem* q = doc.Root()->Items(1);
    TvlmXMLItem* s = doc.Root()->Items(2);
    EXPECT_EQ(Dump(doc.Root()), "r[]{p[](unloaded),q[a=\"1\" ](unloaded),s[ld=\"0\"]}");
    EXPECT_TRUE(p->Unloadable);
    EXPECT_FALSE(s->Unloadable);  // a self-closing tag keeps the marker as text
    // Offset points at the '<' of the start tag, not at the first child, so a later load reads the
    // whole element again.
    EXPECT_EQ(file.substr(p->Offset, 3), "<p ");
    EXPECT_EQ(file.substr(q->Offset, 3), "<q ");

    // The marker is matched in any case but written in lower case, which is the only difference
    // from the input.
    std::string lower = file;
    lower.replace(lower.find("LD="), 2, "ld");
    EXPECT_EQ(Save(doc), lower);
    EXPECT_FALSE(p->Loaded);  // writing fetched it only for the time being

    q->SetProp("a", "2");  // the element's own attributes win over the stored tag
    doc.LoadItem(q);
    EXPECT_EQ(Dump(q), "q[a=\"2\" ]{c[],d[]}");
    EXPECT_TRUE(q->Unloadable);
    // A second read would append the children again and give 4.
    doc.LoadItem(q);  // already loaded: nothing more is read
    EXPECT_EQ(q->Count(), 2);
}

TEST(XMLPartial, CompleteLoadKeepsChildrenAndDropsTheMarker) {
    auto doc = Load(kDecl + "<r><p ld=\"0\"><c/></p></r>", false);
    EXPECT_EQ(Dump(doc->Root()), "r[]{p[]{c[]}}");
    EXPECT_FALSE(doc->Root()->Items(0)->Unloadable);
    // A complete load needs nothing more from the source, so the document keeps no pointer to it.
    EXPECT_EQ(doc->TempStream(), nullptr);
}

// The first load marks the root itself as unloaded and Unloadable. If either flag survived the
// second load, Save would write a marker or look for children in the wrong stream.
TEST(XMLPartial, ReloadingResetsTheRoot) {
    TvlmXMLDocument doc;
    plat::MemoryStream first(kDecl + "<r ld=\"0\"><c/></r>");
    doc.LoadFromStream(first, true);
    EXPECT_FALSE(doc.Root()->Loaded);
    plat::MemoryStream second(kDecl + "<s><c/></s>");
    doc.LoadFromStream(second, false);
    EXPECT_TRUE(doc.Root()->Loaded);
    EXPECT_FALSE(doc.Root()->Unloadable);
    EXPECT_EQ(Save(doc), kDecl + "<s><c/></s>");
}

TEST(XMLUnload, ChildrenGoToATemporaryFileAndComeBack) {
    TempFolder folder;
    std::string tempFile;
    {
        auto doc = Load(kDecl + "<r><p a=\"1\"><b x=\"\xB2\xC4\"><m/></b><b/></p><p2/></r>");
        doc->TempDir = folder.Path();
        TvlmXMLItem* p = doc->Root()->Items(0);
        const std::string loaded = Dump(p);
        doc->UnloadItem(p);  // not Unloadable: nothing happens
        EXPECT_TRUE(p->Loaded);
        EXPECT_EQ(folder.FileCount(), 0);

        p->Unloadable = true;
        // Taken after Unloadable is set, so that it contains the marker. The same bytes after
        // UnloadItem then prove that the children come back from the temporary file.
        const std::string before = Save(*doc);
        doc->UnloadItem(p);
        EXPECT_FALSE(p->Loaded);
        EXPECT_EQ(p->Count(), 0);
        tempFile = doc->TempFile();
        // rfind with position 0 can only match at the front, so this tests for a prefix.
        EXPECT_EQ(tempFile.rfind(folder.Path() + "/vl", 0), 0u) << tempFile;
        EXPECT_TRUE(plat::FileExists(tempFile));
        EXPECT_EQ(Save(*doc), before);

        doc->LoadItem(p);
        EXPECT_TRUE(p->Loaded);
        EXPECT_EQ(Dump(p), loaded);

        doc->Clear();
        EXPECT_FALSE(plat::FileExists(tempFile));
        EXPECT_EQ(doc->TempStream(), nullptr);

        // Even an element without children creates the file when it is unloaded, and a document
        // can start a new one after Clear.
        doc->Root()->Add()->Unloadable = true;
        doc->UnloadItem(doc->Root()->Items(0));
        tempFile = doc->TempFile();
        EXPECT_TRUE(plat::FileExists(tempFile));
    }
    EXPECT_FALSE(plat::FileExists(tempFile));  // the destructor deletes it too
    EXPECT_EQ(folder.FileCount(), 0);
}

TEST(XMLUnload, NestedUnloadedElementsSurvive) {
    TempFolder folder;
    auto doc = Load(kDecl + "<r><p><q><x/></q><y/></p><z/></r>");
    doc->TempDir = folder.Path();
    TvlmXMLItem* p = doc->Root()->Items(0);
    TvlmXMLItem* q = p->Items(0);
    p->Unloadable = q->Unloadable = true;
    doc->UnloadItem(q);  // inner first, then its parent, which fetches it for writing
    doc->UnloadItem(p);
    // Fetching the parent reads everything below it, so the inner marker is not written
    // again; no child is lost or duplicated.
    EXPECT_EQ(Save(*doc), kDecl + "<r><p ld=\"0\"><q><x/></q><y/></p><z/></r>");
    // Loading reads everything below the element: the inner marker does not count there.
    doc->LoadItem(p);
    EXPECT_EQ(Dump(p), "p[]{q[]{x[]},y[]}");
    // The child is looked up again because unloading p removed its old children from the tree: q
    // is no longer valid, and the element built by LoadItem has its own flags.
    EXPECT_FALSE(p->Items(0)->Unloadable);
}

// p is still unloaded when source is destroyed at the end of the block, so its bytes must have
// reached the temporary file by then and its Offset must still lead to them.
TEST(XMLUnload, PartialLoadSourceKeepsWorkingAfterUnloading) {
    TempFolder folder;
    TvlmXMLDocument doc;
    doc.TempDir = folder.Path();
    const std::string file = kDecl + "<r><p ld=\"0\"><c v=\"1\"/></p><q><d/></q></r>";
    {
        plat::MemoryStream source(file);
        doc.LoadFromStream(source, true);
        TvlmXMLItem* q = doc.Root()->Items(1);
        q->Unloadable = true;
        doc.UnloadItem(q);  // the temporary file takes over from the source stream
    }
    EXPECT_EQ(Save(doc), kDecl + "<r><p ld=\"0\"><c v=\"1\"/></p><q ld=\"0\"><d/></q></r>");
    doc.LoadItem(doc.Root()->Items(0));
    EXPECT_EQ(Dump(doc.Root()), "r[]{p[]{c[v=\"1\"]},q[](unloaded)}");
}

// Offset 0 is a real place in the temporary file, so an element that was never stored must be told
// apart by something other than its offset. Loading it just marks it as loaded, with no children.
TEST(XMLUnload, ClearedElementDoesNotPickUpStrangersChildren) {
    TempFolder folder;
    auto doc = Load(kDecl + "<r><p><c/></p><q><d/></q></r>");
    doc->TempDir = folder.Path();
    TvlmXMLItem* p = doc->Root()->Items(0);
    TvlmXMLItem* q = doc->Root()->Items(1);
    p->Unloadable = q->Unloadable = true;
    doc->UnloadItem(p);  // p's children are at offset 0 of the temporary file
    q->Clear();          // q was never stored anywhere
    EXPECT_EQ(Save(*doc), kDecl + "<r><p ld=\"0\"><c/></p><q ld=\"0\"/></r>");
    doc->LoadItem(q);
    EXPECT_TRUE(q->Loaded);
    EXPECT_EQ(q->Count(), 0);
}
