#pragma once
// The text of the terms-of-use dialog, window-free.
#include <QString>

namespace zan {

// An empty line, the disclaimer heading, an empty line, the disclaimer paragraph (one line,
// wrapped by the text box), an empty line, the rights heading, an empty line and the rights
// paragraph; lines are ended by CR LF.
QString BuildTermsText();

}  // namespace zan
