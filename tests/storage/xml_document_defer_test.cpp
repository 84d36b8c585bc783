// Deferred loading: the children of elements at one depth kept as bytes until needed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "storage/load_limits.h"
#include "storage/xml_document.h"
#include "xml_test_support.h"

namespace {

using namespace xmltest;

std::unique_ptr<TvlmXMLDocument> LoadDeferred(const std::string& bytes, int level, bool partial = false) {
    auto doc = std::make_unique<TvlmXMLDocument>();
    plat::MemoryStream stream(bytes);
    doc->LoadFromStream(stream, partial, level);
    return doc;
}

// Deferred elements below item, in document order.
std::vector<TvlmXMLItem*> DeferredBelow(TvlmXMLItem* item) {
    std::vector<TvlmXMLItem*> found;
    std::function<void(TvlmXMLItem*)> walk = [&](TvlmXMLItem* it) {
        if (it->Deferred()) found.push_back(it);
        for (int i = 0; i < it->Count(); ++i) walk(it->Items(i));
    };
    walk(item);
    return found;
}

// Gives out its bytes in small steps and cannot go back, like an inflating stream.
class ForwardOnlyStream : public TrickleStream {
  public:
    using TrickleStream::TrickleStream;
    void Seek(uint64_t position) override {
        if (position != Position()) throw plat::FileError("Cannot seek");
    }
    uint64_t Size() const override { return UINT64_MAX; }
};

// A document with what the reader has to get right: nesting, comments, text between tags,
// the self-closing forms, end tags in another case, ld="0" markers at every depth, and
// attribute values long enough to cross the reader's blocks.
std::string GeneratedDocument(unsigned seed, int elements) {
    std::string out = kDecl + "\r\n<root v=\"1\">";
    std::vector<std::string> open{"root"};
    unsigned state = seed;
    auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    const char* names[] = {"page", "b", "m12", "TvlmMemoView", "s"};
    for (int i = 0; i < elements; ++i) {
        unsigned pick = next(100);
        if (pick < 30 && open.size() > 1) {
            std::string name = open.back();
            open.pop_back();
            if (next(4) == 0) name = plat::AnsiUpperCase(name);
            out += "</" + name + ">";
            if (next(3) == 0) out += "\r\n  ";
            continue;
        }
        std::string name = names[next(5)];
        std::string attrs;
        if (next(2)) attrs += " x=\"" + std::to_string(i) + "&#13;&#10;\"";
        if (next(40) == 0) attrs += " big=\"" + std::string(70000 + next(1000), 'z') + "\"";
        if (next(6) == 0) attrs += next(2) ? " ld=\"0\"" : " LD=\"0\"";
        if (pick < 40) out += "<!-- " + std::to_string(i) + " -- -> -->";
        if (pick < 60) {
            out += "<" + name + attrs + (next(2) ? "/>" : " />");
        } else if (pick < 65) {
            out += "<" + name + attrs + "></" + name + ">";
        } else {
            out += "<" + name + attrs + (next(3) == 0 ? " " : "") + ">";
            open.push_back(name);
        }
    }
    return out;  // whatever is still open closes at the end of input
}

// Everything that a complete load shows of a document: its saved bytes in both layouts,
// partially loaded or not, and its tree.
struct LoadCase {
    std::string name, bytes;
};

void ExpectSameAsCompleteLoad(const LoadCase& c, int level, bool partial) {
    SCOPED_TRACE(c.name + " level " + std::to_string(level) + (partial ? " partial" : ""));
    plat::MemoryStream fullSource(c.bytes), deferredSource(c.bytes);
    TvlmXMLDocument full, deferred;
    full.LoadFromStream(fullSource, partial);
    deferred.LoadFromStream(deferredSource, partial, level);
    for (bool indent : {false, true}) {
        full.AutoIndent = deferred.AutoIndent = indent;
        EXPECT_EQ(Save(deferred), Save(full));
    }
    std::vector<TvlmXMLItem*> kept = DeferredBelow(deferred.Root());
    for (TvlmXMLItem* item : kept) {
        EXPECT_FALSE(item->Loaded);
        EXPECT_EQ(item->Count(), 0);
        EXPECT_GT(item->KeptSize(), 0u);
        deferred.LoadItem(item);
        EXPECT_TRUE(item->Loaded);
        EXPECT_FALSE(item->Deferred());
    }
    EXPECT_EQ(Dump(deferred.Root()), Dump(full.Root()));
    EXPECT_EQ(Save(deferred), Save(full));
    // Returning them to the Deferred state changes nothing either.
    for (TvlmXMLItem* item : kept) deferred.DeferItem(item);
    EXPECT_EQ(DeferredBelow(deferred.Root()).size(), kept.size());
    EXPECT_EQ(Save(deferred), Save(full));
}

}  // namespace

TEST(XMLDefer, SameDocumentAsACompleteLoad) {
    std::vector<LoadCase> cases = {
        {"hand_written", TestData("hand_written.xml")},
        {"small_report", TestData("small_report.xml")},
        {"nested markers",
         kDecl + "<r><p><q ld=\"0\"><x ld=\"0\"><y/></x></q><z/></p><s ld=\"0\"><t/></s></r>"},
    };
    for (unsigned seed = 1; seed <= 12; ++seed)
        cases.push_back({"generated " + std::to_string(seed), GeneratedDocument(seed, 400)});
    int deferredSeen = 0;
    for (const LoadCase& c : cases) {
        for (int level : {1, 2, 3}) {
            for (bool partial : {false, true}) ExpectSameAsCompleteLoad(c, level, partial);
            deferredSeen += static_cast<int>(DeferredBelow(LoadDeferred(c.bytes, level)->Root()).size());
        }
    }
    EXPECT_GT(deferredSeen, 100);  // the comparison above was not between two complete loads
}

TEST(XMLDefer, KeepsTheContentBetweenTheTags) {
    const std::string content = " <c/><!-- <x> --><d><e/></D>\r\n ";
    auto doc = LoadDeferred(kDecl + "<r><p a=\"1\">" + content + "</P><q/><s> <!-- --> </s><t></t></r>", 1);
    TvlmXMLItem* p = doc->Root()->Items(0);
    EXPECT_TRUE(p->Deferred());
    EXPECT_EQ(p->KeptSize(), content.size());
    EXPECT_EQ(Dump(doc->Root()), "r[]{p[a=\"1\"](unloaded),q[],s[],t[]}");  // nothing to keep for q, s, t
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(doc->Root()->Items(i)->Deferred());

    doc = LoadDeferred(kDecl + "<r><p a=\"1\">" + content + "</P></r>", 2);
    EXPECT_EQ(Dump(doc->Root()), "r[]{p[a=\"1\"]{c[],d[](unloaded)}}");
    EXPECT_EQ(p = doc->Root()->Items(0)->Items(1), DeferredBelow(doc->Root()).at(0));
    EXPECT_EQ(p->KeptSize(), 4u);  // "<e/>"
}

TEST(XMLDefer, BlockBoundariesAndForwardOnlyStreams) {
    const std::string bytes = GeneratedDocument(77, 600);
    auto reference = Load(bytes);
    for (size_t step : {1, 3, 4096, 70001}) {
        SCOPED_TRACE(step);
        ForwardOnlyStream stream(bytes, step);
        TvlmXMLDocument doc;
        doc.LoadFromStream(stream, false, 2);
        EXPECT_EQ(Save(doc), Save(*reference));
        for (TvlmXMLItem* item : DeferredBelow(doc.Root())) doc.LoadItem(item);
        EXPECT_EQ(Dump(doc.Root()), Dump(reference->Root()));
    }
}

TEST(XMLDefer, SyntaxErrorsAsInACompleteLoad) {
    const char* bodies[] = {
        "<r><p><a></b></p></r>",             // end tag does not match, inside the content
        "<r><p><a></a></q></r>",             // ... the deferred element's own end tag
        "<r><p><a><b/></A></p></r>",         // matching ignores case
        "<r><p><a x=\"<\"/></p></r>",        // '<' inside a tag
        "<r><p><a><b",                       // input ends inside a tag
        "<r><p><a>",                         // ... between tags: everything closes
        "<r><p><!-- <a> ",                   // ... inside a comment
        "<r><p><!--><a/>--></p></r>",        // the opener's dashes do not close a comment
        "<r><p><a><></p></r>",               // "<>" closes an element without a check
        "<r><p><a/><></q></r>",              // ... including the deferred one itself
        "<r><p><a b=\"1\" /><c/ ></p></r>",  // self-closing forms
        "<r><p><a></a ></p ></r>",           // a blank after an end tag's name
        "<r><p><a>\xA4\xA4</a></p></r>",
    };
    for (const char* body : bodies) {
        const std::string bytes = kDecl + body;
        for (bool partial : {false, true}) {
            std::string expected;
            try {
                expected = Save(*Load(bytes, partial));
            } catch (const plat::FormatError& e) {
                expected = std::string("error: ") + e.what();
            }
            for (int level : {1, 2, 3}) {
                SCOPED_TRACE(std::string(body) + " level " + std::to_string(level) +
                             (partial ? " partial" : ""));
                std::unique_ptr<TvlmXMLDocument> doc;
                try {
                    doc = LoadDeferred(bytes, level, partial);
                } catch (const plat::FormatError& e) {
                    EXPECT_EQ(std::string("error: ") + e.what(), expected);
                    continue;
                }
                EXPECT_EQ(Save(*doc), expected);
                ExpectSameAsCompleteLoad({body, bytes}, level, partial);
            }
        }
    }
}

TEST(XMLDefer, TruncatedInputClosesOpenElements) {
    auto doc = LoadDeferred(kDecl + "<root><p x=\"1\"><a><b/>  ", 1);
    TvlmXMLItem* p = doc->Root()->Items(0);
    EXPECT_TRUE(p->Deferred());
    EXPECT_EQ(p->KeptSize(), 9u);  // all that was left: "<a><b/>  "
    doc->LoadItem(p);
    EXPECT_EQ(Dump(doc->Root()), "root[]{p[x=\"1\"]{a[]{b[]}}}");
}

TEST(XMLDefer, ElementsMarkedForPartialLoading) {
    const std::string file = kDecl + "<r><p ld=\"0\"><c/></p><q><s LD=\"0\"><t/></s><u/></q></r>";
    // Loaded completely, the marker goes and the element is deferred like any other.
    auto doc = LoadDeferred(file, 1);
    TvlmXMLItem* p = doc->Root()->Items(0);
    EXPECT_TRUE(p->Deferred());
    EXPECT_FALSE(p->Unloadable);
    EXPECT_EQ(p->Text(), "");

    // Partially loaded, it stays in the source; a deferred element's marked children do so
    // once it is loaded, at their place in the source.
    plat::MemoryStream source(file);
    TvlmXMLDocument partial;
    partial.LoadFromStream(source, true, 1);
    p = partial.Root()->Items(0);
    TvlmXMLItem* q = partial.Root()->Items(1);
    EXPECT_FALSE(p->Deferred());
    EXPECT_TRUE(p->Unloadable);
    EXPECT_EQ(file.substr(p->Offset, 3), "<p ");
    EXPECT_TRUE(q->Deferred());
    partial.LoadItem(q);
    TvlmXMLItem* s = q->Items(0);
    EXPECT_EQ(Dump(q), "q[]{s[](unloaded),u[]}");
    EXPECT_EQ(file.substr(s->Offset, 3), "<s ");
    partial.LoadItem(s);
    EXPECT_EQ(Dump(s), "s[]{t[]}");
}

TEST(XMLDefer, DeferItemReturnsToTheKeptBytes) {
    auto doc = LoadDeferred(kDecl + "<r><p><a x=\"1\"/><b/></p><q><c/></q></r>", 1);
    TvlmXMLItem* p = doc->Root()->Items(0);
    const size_t kept = p->KeptSize();
    doc->DeferItem(p);  // already deferred: nothing happens
    EXPECT_TRUE(p->Deferred());
    doc->LoadItem(p);
    p->SetProp("y", "2");  // the element's own attributes do not make the bytes stale
    EXPECT_EQ(p->KeptSize(), kept);
    doc->DeferItem(p);
    EXPECT_EQ(Dump(p), "p[y=\"2\"](unloaded)");
    doc->LoadItem(p);
    EXPECT_EQ(Dump(p), "p[y=\"2\"]{a[x=\"1\"],b[]}");
    doc->DeferItem(doc->Root());  // never deferred: nothing happens
    EXPECT_EQ(doc->Root()->Count(), 2);
}

TEST(XMLDefer, ChangingTheChildrenDropsTheBytes) {
    const std::string file = kDecl + "<r><p><a/><b/></p><q/></r>";
    struct Case {
        std::string name;
        bool needsChildren;  // names a child, which a Deferred element does not have
        std::function<void(TvlmXMLItem* p, TvlmXMLItem* q)> change;
        std::string after;
    } cases[] = {
        {"Add", false, [](TvlmXMLItem* p, TvlmXMLItem*) { p->Add()->SetName("n"); }, "p[]{a[],b[],n[]}"},
        {"AddItem", false, [](TvlmXMLItem* p, TvlmXMLItem* q) { p->AddItem(q); }, "p[]{a[],b[],q[]}"},
        {"InsertItem", false, [](TvlmXMLItem* p, TvlmXMLItem* q) { p->InsertItem(0, q); },
         "p[]{q[],a[],b[]}"},
        {"FindItem", false, [](TvlmXMLItem* p, TvlmXMLItem*) { p->FindItem("n"); }, "p[]{a[],b[],n[]}"},
        {"Clear", false, [](TvlmXMLItem* p, TvlmXMLItem*) { p->Clear(); }, "p[]"},
        {"Delete", true, [](TvlmXMLItem* p, TvlmXMLItem*) { p->Delete(0); }, "p[]{b[]}"},
        {"Extract", true, [](TvlmXMLItem* p, TvlmXMLItem*) { p->Extract(1); }, "p[]{a[]}"},
        {"delete", true, [](TvlmXMLItem* p, TvlmXMLItem*) { delete p->Items(0); }, "p[]{b[]}"},
        {"moved away", true, [](TvlmXMLItem* p, TvlmXMLItem* q) { q->AddItem(p->Items(0)); }, "p[]{b[]}"},
    };
    for (const Case& c : cases) {
        for (bool loadFirst : {true, false}) {
            if (c.needsChildren && !loadFirst) continue;
            SCOPED_TRACE(c.name + (loadFirst ? " after LoadItem" : " while deferred"));
            auto doc = LoadDeferred(file, 1);
            TvlmXMLItem* p = doc->Root()->Items(0);
            TvlmXMLItem* q = doc->Root()->Items(1);
            if (loadFirst) doc->LoadItem(p);
            // A change while deferred builds the kept children first, so none is lost.
            c.change(p, q);
            EXPECT_FALSE(p->Deferred());
            EXPECT_TRUE(p->Loaded);
            EXPECT_EQ(p->KeptSize(), 0u);
            doc->DeferItem(p);
            EXPECT_EQ(Dump(p), c.after);
        }
    }
    // Asking a deferred element for a child that it keeps finds that child.
    auto doc = LoadDeferred(file, 1);
    TvlmXMLItem* p = doc->Root()->Items(0);
    TvlmXMLItem* found = p->FindItem("B");
    EXPECT_EQ(found, p->Items(1));
    EXPECT_EQ(p->KeptSize(), 8u);  // nothing was added
    // Cleared while deferred and Unloadable: unloaded, with nothing to fetch.
    doc = LoadDeferred(file, 1);
    p = doc->Root()->Items(0);
    p->Unloadable = true;
    p->Clear();
    EXPECT_FALSE(p->Deferred());
    EXPECT_FALSE(p->Loaded);
    EXPECT_EQ(Save(*doc), kDecl + "<r><p ld=\"0\"/><q/></r>");
}

TEST(XMLDefer, DeepNestingInsideADeferredElement) {
    const int depth = 1000000;
    // A million three-byte elements is past the default limits, which are not tested here.
    TvlmScopedLoadLimits noLimit({.MinItemMemory = 1ull << 40, .ObjectsPerPage = 2 * depth});
    std::string body = "<r><p>";
    body.reserve(depth * 3 + 16);
    for (int i = 0; i < depth; ++i) body += "<a>";
    auto doc = LoadDeferred(kDecl + body, 1);
    TvlmXMLItem* p = doc->Root()->Items(0);
    EXPECT_TRUE(p->Deferred());
    EXPECT_EQ(Save(*doc), Save(*Load(kDecl + body)));
    doc->LoadItem(p);
    int levels = 0;
    for (const TvlmXMLItem* item = p; item->Count() > 0; item = item->Items(0)) ++levels;
    EXPECT_EQ(levels, depth);
    doc->DeferItem(p);
    EXPECT_EQ(p->Count(), 0);
    EXPECT_THROW(LoadDeferred(kDecl + body + "</b>", 1), plat::FormatError);
    EXPECT_THROW(LoadDeferred(kDecl + body + "</b>", 2), plat::FormatError);
}
