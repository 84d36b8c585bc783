// Style records of laid-out text: the small set of HTML-like tags memos may carry, parsed
// out of the text into one record per remaining character, and the syllable hyphenation
// that wrapping uses. Text is Unicode (one element per character).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Style of one character of a wrapped line.
struct TvlmHTMLTag {
    int32_t SourcePos = 0;  // 1-based position in the engine's PlainText (tags and CR LF counted)
    int32_t FontSize = 0;   // points
    int32_t Lowered = 0;    // 1 for subscript
    int32_t FontStyle = 0;  // bits: bold 1, italic 2, underline 4, strike-out 8
    int32_t FontColor = 0;  // TColor
    bool SameAsPrevious = false;
    bool Reduced = false;  // FontSize differs from the default size
};

// The records of one wrapped line.
using TvlmHTMLTags = std::vector<TvlmHTMLTag>;

class TvlmHTMLTagsList {
  public:
    // Records per wrapped line, in WrappedLines order.
    std::vector<TvlmHTMLTags> Lines;

    bool AllowTags = false;
    int32_t DefColor = 0, DefSize = 10, DefStyle = 0;
    int32_t CurColor = 0, CurSize = 10, CurStyle = 0, CurLowered = 0;
    int32_t Position = 1;

    // Resets the parser state to these defaults and drops all records.
    void Init(int32_t color, int32_t size, int32_t style);
    // Starts a new record list for the next source line. Every call adds one, the first
    // included, so that the lists stay in step with the wrapped lines even when a source line
    // is nothing but tags. (Records added with no list at all open the first one.)
    void NewLine();
    // Removes the recognised tags from text and appends a record per remaining character to
    // the last list; Position advances by each removed tag's length and by 1 per kept
    // character. A quoted "#..." colour whose digits are not a hexadecimal number of at most
    // 32 bits (low three bytes RRGGBB) leaves its tag in the text as ordinary characters.
    void ParseLine(std::u32string& text);
    // Moves the records after the first count to a new list (with hyphen, the old list gets
    // a copy of its last record for the "-").
    void SplitLine(int count, bool hyphen);
    // One break of the last list: the records before Count stay, with Hyphen the kept part
    // repeats its last record.
    struct Split {
        int Count = 0;
        bool Hyphen = false;
    };
    // As SplitLine for each split in turn, in one pass over the records: wrapping a long
    // line costs its length, not its length times its number of breaks.
    void SplitLines(const std::vector<Split>& splits);

  private:
    void AddRecord();
};

// Break positions of an upper-case word (Cyrillic syllable rules; other alphabets none).
std::vector<int> Hyphenate(const std::u32string& upperWord);
// The part of the word starting at from (1-based) that fits before a hyphen when upto is
// the first character that does not fit; empty when the word cannot be hyphenated there.
std::u32string BreakWord(const std::u32string& s, int from, int upto);

// Colour of a "cl..." name (case-insensitive); false when unknown.
bool ColorByName(const std::string& name, int32_t& color);
