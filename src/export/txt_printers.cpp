/*
 * Keeps a table of printer types whose commands carry byte sequences, and turns the ticked state
 * of one type into the string that sets up the printer. A template file stores that state by
 * position: the type's number, then a flag per command. The second half holds a single replaceable
 * printing service, reached through TextPrinting and swapped by ExchangeService. The system
 * version forwards a raw document to the current printer, in the order ReadyToPrint,
 * BeginRawDocument, WriteRaw, EndRawDocument.
 */
#include "export/txt_printers.h"

#include <stdexcept>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/stream.h"
#include "platform/temp_file.h"
#include "printing/printer.h"
#include "printing/printing_ui.h"

namespace {

// Kept apart from the letters that follow it: a hex escape takes in every hex digit after it, so
// "\x1bE" would be read as one character and not as ESC and E.
const std::string ESC = "\x1b";
const std::string SI = "\x0f";
const std::string DC2 = "\x12";
// Built by count because a string made from the literal "\0" would end at the NUL and be empty.
const std::string B0(1, '\0');
const std::string B1 = "\x01";

// Without an off sequence an unticked command adds nothing to the init string; with one, such as
// Bold's ESC G and ESC H, one of the two is sent either way.
TvlmInitCommand Cmd(std::string name, std::string on, std::string off = {}) {
    return TvlmInitCommand{std::move(name), std::move(on), std::move(off), false};
}

}  // namespace

// The order of types and of commands is part of the template format, which stores only positions.
// Inserting or moving an entry would make saved templates tick other commands.
TvlmPrinterTypes TvlmPrinterTypes::BuiltIn() {
    TvlmPrinterTypes t;
    t.Add({"NONE", {}});
    t.Add({"EPSON ESC/P2 Matrix/Stylus)",
           {Cmd("Reset", ESC + "@"), Cmd("Normal", ESC + "x" + B0),
            Cmd("Pica", ESC + "x" + B1 + ESC + "k" + B0), Cmd("Elite", ESC + "x" + B1 + ESC + "k" + B1),
            Cmd("Condensed", SI, DC2), Cmd("Bold", ESC + "G", ESC + "H"), Cmd("Italic", ESC + "4", ESC + "5"),
            Cmd("Wide", ESC + "W" + B1, ESC + "W" + B0), Cmd("12cpi", ESC + "M", ESC + "P"),
            Cmd("Linefeed 1/8\"", ESC + "0"), Cmd("Linefeed 7/72\"", ESC + "1"),
            Cmd("Linefeed 1/6\"", ESC + "2")}});
    t.Add({"HP PCL (LaserJet/DeskJet)",
           {Cmd("Reset", ESC + "E"), Cmd("Landscape orientation", ESC + "&l1O", ESC + "&l0O"),
            Cmd("Italic", ESC + "(s1S", ESC + "(s0S"), Cmd("Bold", ESC + "(s3B", ESC + "(s0B"),
            Cmd("Draft EconoMode", ESC + "(s1Q", ESC + "(s2Q"),
            Cmd("Condenced", ESC + "(s12H" + ESC + "&l8D", ESC + "(s10H")}});
    t.Add({"CANON/IBM (Matrix)",
           {Cmd("Reset", ESC + "@"), Cmd("Normal", ESC + "x" + B0), Cmd("Pica", ESC + "0I"),
            Cmd("Elite", ESC + "8I"), Cmd("Condensed", SI, DC2), Cmd("Bold", ESC + "G", ESC + "H"),
            Cmd("Italic", ESC + "4", ESC + "5"), Cmd("12cpi", ESC + "M", ESC + "P")}});
    return t;
}

bool TvlmPrinterTypes::Add(TvlmPrinterType type) {
    if (types_.size() >= kMaxTypes) return false;
    if (type.Commands.size() > kMaxCommands) type.Commands.resize(kMaxCommands);
    types_.push_back(std::move(type));
    return true;
}

std::string TvlmPrinterTypes::BuildInitString(int32_t selected, const std::string& current) const {
    if (!Valid(selected)) return current;
    std::string s;
    // Table order is sending order, so Reset stands first in the built-in lists; after the others
    // it would undo them.
    for (const TvlmInitCommand& c : types_[static_cast<size_t>(selected)].Commands)
        s += c.Checked ? c.OnSequence : c.OffSequence;
    return s;
}

void TvlmPrinterTypes::SaveTemplate(const std::string& path, int32_t selected) const {
    // Checked before the writer exists, so a bad number leaves an existing template alone.
    if (!Valid(selected)) throw plat::Error(plat::Text("exNoPrinterType", {std::to_string(selected)}));
    std::string text = std::to_string(selected) + "\r\n";
    for (const TvlmInitCommand& c : types_[static_cast<size_t>(selected)].Commands)
        text += c.Checked ? "True\r\n" : "False\r\n";
    plat::AtomicFileWriter writer(path);
    {
        // The stream is closed before Commit, and a failed write throws past Commit, so the target
        // never receives a half-written template.
        plat::FileStream f(writer.TempPath(), plat::FileStream::Mode::Create);
        f.Write(text);
        f.Close();
    }
    writer.Commit();
}

void TvlmPrinterTypes::LoadTemplate(const std::string& path, int32_t& selected) {
    std::string text = plat::ReadWholeFile(path);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        // CR LF, a lone CR and a lone LF each end one line. "1\r\nTrue\r\n" gives "1" and "True",
        // with no empty line at the end.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    if (lines.empty()) throw plat::ConversionError(plat::InvalidIntegerMessage(""));
    int32_t type = plat::TextToInt(lines[0]);
    if (!Valid(type)) throw plat::Error(plat::Text("exTemplatePrinterType", {path, std::to_string(type)}));
    selected = type;
    std::vector<TvlmInitCommand>& commands = types_[static_cast<size_t>(type)].Commands;
    for (size_t i = 0; i < commands.size() && i + 1 < lines.size(); ++i)
        commands[i].Checked = lines[i + 1].find("True") != std::string::npos;
}

namespace {
// Created on first use, so it is ready even for callers that run during static initialization. It
// is never null, because ExchangeService refuses null.
std::unique_ptr<TvlmTextPrinting>& PrintingSlot() {
    static std::unique_ptr<TvlmTextPrinting> p = std::make_unique<TvlmTextPrinting>();
    return p;
}
}  // namespace

TvlmTextPrinting& TextPrinting() {
    return *PrintingSlot();
}

std::unique_ptr<TvlmTextPrinting> ExchangeService(std::unique_ptr<TvlmTextPrinting> printing) {
    if (!printing) throw std::logic_error("TvlmTextPrinting is missing");
    // After the swap the parameter holds the previous service, which the caller now owns and can
    // put back later. References taken from TextPrinting before the swap still point to that old
    // object.
    std::swap(PrintingSlot(), printing);
    return printing;
}

bool TvlmSystemTextPrinting::HasPrinters() {
    return Printers().HasPhysicalPrinters();
}

bool TvlmSystemTextPrinting::ReadyToPrint() {
    std::vector<std::string> warnings;
    Printers().Printer().CheckReady(1, warnings);
    // The user is asked only when there are warnings.
    return warnings.empty() || PrintingUi().ConfirmPrinting(warnings);
}

void TvlmSystemTextPrinting::BeginRawDocument(const std::string& documentName) {
    TvlmCustomPrinter& printer = Printers().Printer();
    printer.Title = documentName;
    printer.BeginRAWDoc();
}

// The current printer is looked up anew on every call, so it must not change between
// BeginRawDocument and EndRawDocument.
void TvlmSystemTextPrinting::WriteRaw(const std::string& bytes) {
    Printers().Printer().WriteRAWDoc(bytes);
}

void TvlmSystemTextPrinting::EndRawDocument() {
    Printers().Printer().EndRAWDoc();
}
