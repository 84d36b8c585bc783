// Helpers of the GUI tests: fixture reports on disk and a hand on the modal dialogs.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <string>

// Answers every modal window that comes up while it lives: message boxes are closed and
// their texts kept; other dialogs go to the handler (which accepts or rejects them).
class ModalHand {
  public:
    explicit ModalHand(std::function<void(QDialog*)> dialogs = {}) : handler_(std::move(dialogs)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w) return;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                messages << box->text();
                // A click, as the user's: the box's static helpers read the clicked button.
                if (QAbstractButton* b = box->button(answer))
                    b->click();
                else
                    box->done(answer);
            } else if (auto* d = qobject_cast<QDialog*>(w)) {
                if (handler_)
                    handler_(d);
                else
                    d->reject();
            }
        });
        timer_.start(20);
    }
    QStringList messages;
    // The button every message box is answered with.
    QMessageBox::StandardButton answer = QMessageBox::Ok;

  private:
    std::function<void(QDialog*)> handler_;
    QTimer timer_;
};

// A stand-in for the desktop's handler of a URL scheme: it keeps what it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    QStringList opened;
  public slots:
    void Open(const QUrl& url) { opened << url.toString(); }
};

// Writes text to name in dir and returns the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& text);
// A small prepared report: five A4 pages, links on page 2 (every 40 units from the top: page
// 4, an anchor, https, file, a page that is no number, mailto, javascript, a relative path),
// text on pages 1 and 3, an anchor and a two-level outline.
std::string LinkReportXml();
