// What the PDF tests share: ANSI text from UTF-8, fonts, inflating streams, and a written document
// read back through its own cross-reference table.
#pragma once

#include <zlib.h>

#include <regex>
#include <string>
#include <vector>

#include "objects/persistent.h"
#include "pdf_image/pdf_file.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace pdftest {

using testsupport::A;

// A font by its UTF-8 face name, size in points, charset and style set.
inline TFont Font(const char* utf8Name, int32_t size, int32_t charset = 1, int32_t style = 0) {
    TFont f;
    f.SetName(A(utf8Name));
    f.SetSize(size);
    f.SetCharset(charset);
    f.SetStyle(style);
    return f;
}

inline std::string Inflate(const std::string& z) {
    std::string out(z.size() * 20 + 1024, '\0');
    for (;;) {
        uLongf size = out.size();
        int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                            reinterpret_cast<const Bytef*>(z.data()), z.size());
        if (rc == Z_BUF_ERROR) {
            out.resize(out.size() * 4);
            continue;
        }
        if (rc != Z_OK) return "<inflate failed>";
        out.resize(size);
        return out;
    }
}

// A written document, read back through its own cross-reference table.
struct Doc {
    std::string bytes;
    std::vector<long long> offsets;  // by object number; -1 = free

    explicit Doc(TvlmPDFFile& file) {
        file.Timestamp = "20240102030405";
        plat::MemoryStream s;
        file.SaveToStream(s);
        bytes = s.Data();
        size_t xref = static_cast<size_t>(std::stoll(bytes.substr(bytes.rfind("startxref\r\n") + 11)));
        std::smatch m;
        std::string tail = bytes.substr(xref);
        if (std::regex_search(tail, m, std::regex("^xref\r\n0 (\\d+)\r\n"))) {
            int n = std::stoi(m[1]);
            size_t at = xref + static_cast<size_t>(m.length(0));
            for (int i = 0; i < n; ++i, at += 20) {
                std::string e = bytes.substr(at, 20);
                offsets.push_back(e[17] == 'n' ? std::stoll(e.substr(0, 10)) : -1);
            }
        }
    }
    // The object's text from its object line to "endobj".
    std::string Object(int n) const {
        if (n < 0 || static_cast<size_t>(n) >= offsets.size() || offsets[static_cast<size_t>(n)] < 0)
            return {};
        size_t at = static_cast<size_t>(offsets[static_cast<size_t>(n)]);
        size_t end = bytes.find("\r\nendobj\r\n", at);
        return bytes.substr(at, end + 10 - at);
    }
    // Stream bytes by the object's /Length.
    std::string Stream(int n) const {
        std::string o = Object(n);
        std::smatch m;
        if (!std::regex_search(o, m, std::regex("/Length (\\d+)"))) return {};
        size_t from = o.find("stream\r\n") + 8;
        return o.substr(from, std::stoul(m[1]));
    }
    bool Free(int n) const {
        return static_cast<size_t>(n) < offsets.size() && offsets[static_cast<size_t>(n)] < 0;
    }
};

}  // namespace pdftest
