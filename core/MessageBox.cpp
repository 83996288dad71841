#include "core/MessageBox.h"

#include <cstdio>

namespace Tavro {

const char* IconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return "information";
        case MessageIcon::Warning: return "warning";
        case MessageIcon::Error: return "error";
        case MessageIcon::Question: return "question";
        case MessageIcon::None: break;
    }
    return "message";
}

void ConsoleMessageBox::Show(const MessageBoxShown& box) {
    std::string text;
    text.reserve(box.text.size());
    for (char c : box.text)
        if (c != '\r') text += c;  // the tool's boxes use CR LF line ends
    std::fprintf(stderr, "[%s] %s: %s\n", IconName(box.icon), box.caption.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace Tavro
