// The wait cursor over the whole application for the lifetime of this object.
#pragma once

#include <QApplication>

class TvlmWaitCursor {
  public:
    TvlmWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TvlmWaitCursor() { QApplication::restoreOverrideCursor(); }
    TvlmWaitCursor(const TvlmWaitCursor&) = delete;
    TvlmWaitCursor& operator=(const TvlmWaitCursor&) = delete;
};
