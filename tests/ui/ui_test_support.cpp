/*
 * Supplies the report fixtures of the GUI tests. One half assembles a prepared report as XML text
 * out of small memo fragments, the other puts such text into a file in a test's temporary folder,
 * from where the viewer can open it. Nothing is escaped on the way, so the texts and links joined
 * here must already be valid inside an XML attribute.
 */
#include "ui_test_support.h"

#include <QFile>

QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& text) {
    QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

namespace {
// An empty url leaves the attribute out altogether, which makes a plain text memo.
std::string Memo(int left, int top, const std::string& text, const std::string& url = "") {
    return "<TvlmMemoView Left=\"" + std::to_string(left) + "\" Top=\"" + std::to_string(top) +
           "\" Width=\"200\" Height=\"20\" GroupIndex=\"0\" Memo.Text=\"" + text + "\"" +
           (url.empty() ? "" : " URL=\"" + url + "\"") + "/>";
}
}  // namespace

std::string LinkReportXml() {
    std::string xml = "<?xml version=\"1.0\"?><preparedreport><previewpages>";
    const std::string page =
        "<TvlmReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"256\">";
    xml += page + Memo(100, 100, "abc one") + Memo(100, 200, "xABCx two") + "</TvlmReportPage>";
    xml += page + Memo(0, 0, "to page 4", "@4") + Memo(0, 40, "to anchor", "#there") +
           Memo(0, 80, "web", "https://example.com/") + Memo(0, 120, "file", "file:///etc/passwd") +
           Memo(0, 160, "bad page", "@x") + Memo(0, 200, "mail", "mailto:someone@example.com") +
           Memo(0, 240, "script", "javascript:alert(1)") + Memo(0, 280, "relative", "notes/page.html") +
           "</TvlmReportPage>";
    xml += page + Memo(300, 500, "abc three") + "</TvlmReportPage>";
    xml += page + "</TvlmReportPage>" + page + "</TvlmReportPage>";
    // Page numbers in the outline count from 0, so page 2 is the third page.
    xml += "</previewpages><anchors><item text=\"there\" page=\"2\" top=\"300\"/></anchors>";
    xml +=
        "<outline><item text=\"One\" page=\"0\" top=\"0\"><item text=\"One.a\" page=\"0\" "
        "top=\"200\"/></item>";
    xml += "<item text=\"Three\" page=\"2\" top=\"0\"/></outline></preparedreport>";
    return xml;
}
