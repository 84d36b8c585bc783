// The clear button of a line edit, put in when the box is first shown. The toolkit looks its
// icon up in the desktop's icon themes, thousands of file checks on a plain desktop; boxes
// that start hidden (the find bar, the outline's filter) then cost nothing while a report
// opens.
#pragma once

#include <QString>

class QLineEdit;

// From the first time edit is shown on, it has its clear button, named accessibleName for
// screen readers when one is given.
void EnableClearButtonWhenShown(QLineEdit& edit, const QString& accessibleName = {});
