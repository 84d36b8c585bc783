/*
 * Switches on a line edit's clear button, at once if the edit is visible, else from an event
 * filter that waits for its first Show event. The filter object is a child of the edit, so an edit
 * that is never shown takes it along when destroyed.
 */
#include "ui/clear_button.h"

#include <QEvent>
#include <QLineEdit>
#include <QToolButton>

namespace {

void Enable(QLineEdit& edit, const QString& accessibleName) {
    edit.setClearButtonEnabled(true);
    if (accessibleName.isEmpty()) return;
    // The button exists only after the call above, so the name has to be set second.
    for (QToolButton* clear : edit.findChildren<QToolButton*>()) clear->setAccessibleName(accessibleName);
}

// Lives on the edit until its first show, then goes.
class ClearButtonOnShow : public QObject {
  public:
    ClearButtonOnShow(QLineEdit& edit, const QString& accessibleName)
        : QObject(&edit), edit_(edit), accessibleName_(accessibleName) {
        edit.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &edit_ && event->type() == QEvent::Show) {
            edit_.removeEventFilter(this);
            Enable(edit_, accessibleName_);
            // Deferred, because this object is still running its own event handler.
            deleteLater();
        }
        return false;
    }

  private:
    QLineEdit& edit_;
    QString accessibleName_;
};

}  // namespace

void EnableClearButtonWhenShown(QLineEdit& edit, const QString& accessibleName) {
    if (edit.isVisible())
        Enable(edit, accessibleName);
    else
        new ClearButtonOnShow(edit, accessibleName);
}
