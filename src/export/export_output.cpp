/*
 * Buffers export output in memory, passes it to a temporary file and gives that file its final
 * name on commit; the free functions below produce the colour, number, markup and path text that
 * exporters write. Bytes go from Write to the buffer, from there through Flush to the stream, and
 * Commit drains the buffer before it closes and renames. A caller must therefore finish with
 * Commit, since destruction alone drops what was written. Platform file errors are caught here and
 * thrown again with the target path in the message.
 */
#include "export/export_output.h"

#include <charconv>
#include <cstdio>

#include "platform/errors.h"
#include "platform/graphics_types.h"
#include "platform/markup_entity.h"
#include "platform/stream.h"
#include "platform/temp_file.h"

namespace {
constexpr size_t kBufferSize = 1 << 16;
}

TvlmExportFile::TvlmExportFile(const std::string& path, bool sideFile) : path_(path) {
    try {
        writer_ = std::make_unique<plat::AtomicFileWriter>(
            path, sideFile ? plat::AtomicFileWriter::Links::Replace : plat::AtomicFileWriter::Links::Follow);
        stream_ = std::make_unique<plat::FileStream>(writer_->TempPath(), plat::FileStream::Mode::Create);
    } catch (const plat::FileError& e) {
        // The stream is released before the writer, as in the destructor, so the temporary file is
        // closed by the time the writer removes it.
        stream_.reset();
        writer_.reset();
        throw plat::FileError(plat::Text("exCannotCreate", {path, e.what()}));
    }
    buffer_.reserve(kBufferSize);
}

TvlmExportFile::~TvlmExportFile() {
    stream_.reset();
    writer_.reset();  // removes the temporary file unless committed
}

void TvlmExportFile::Flush() {
    if (buffer_.empty()) return;
    try {
        stream_->Write(buffer_);
    } catch (const plat::FileError& e) {
        throw plat::FileError(plat::Text("exCannotWrite", {path_, e.what()}));
    }
    // Reached only after a successful write; if the stream throws, the buffer keeps its bytes.
    buffer_.clear();
}

void TvlmExportFile::Write(std::string_view bytes) {
    buffer_ += bytes;
    // The limit is checked after appending, so one large write may take the buffer past 65536
    // bytes before it is drained.
    if (buffer_.size() >= kBufferSize) Flush();
}

void TvlmExportFile::Line(std::string_view text) {
    if (text.empty()) return;
    Write(text);
    Write("\r\n");
}

const std::string& TvlmExportFile::TempPath() const {
    return writer_->TempPath();
}

bool TvlmExportFile::Direct() const {
    return writer_->Direct();
}

void TvlmExportFile::Commit() {
    // The order matters: bytes still buffered must reach the stream, and the stream must be
    // closed, before the file takes the target's name.
    Flush();
    try {
        stream_->Close();
        writer_->Commit();
    } catch (const plat::FileError& e) {
        throw plat::FileError(plat::Text("exCannotWrite", {path_, e.what()}));
    }
}

void WritePictureFile(const std::string& path, std::string_view bytes) {
    // Not synced one by one: a page holds hundreds of pictures, and waiting for the disk
    // after each of them would take most of the export's time.
    try {
        plat::WriteSideFile(path, bytes);
    } catch (const plat::FileError& e) {
        throw plat::FileError(plat::Text("exCannotWritePicture", {path, e.what()}));
    }
}

std::string HtmlColor(int32_t color) {
    const plat::Rgb rgb = plat::ColorToRgb(color);
    // Room for "#", six hex digits and the terminating NUL.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%.2x%.2x%.2x", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return buf;
}

std::string GeneralFloat(double v) {
    char buf[64];
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 comes out as "0.3". The longest such
    // text fits well within the buffer.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

void AppendEscapedMarkup(std::string& out, char c, bool quotes) {
    if (c == '"' && !quotes)
        out += c;
    else if (const char* entity = plat::MarkupEntity(c))
        out += entity;
    else if (!IsStrayControl(static_cast<unsigned char>(c)))
        out += c;
}

std::string EscapeMarkup(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendEscapedMarkup(out, c, quotes);
    return out;
}

std::string CleanExportText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\x01') out += c;
    // One pair goes at most, so "a\r\n\r\n" becomes "a\r\n".
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
    return out;
}

std::string TrimText(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

std::string FileStem(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // The folder is cut off first, so a dot in a folder name is not taken for an extension:
    // "/x.d/report" gives "report", and "a.tar.gz" gives "a.tar".
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FileFolder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
