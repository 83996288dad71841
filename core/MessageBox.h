#pragma once
// Message boxes go through a small port: a console one (caption and text to
// standard error), a recording one for tests, and the Qt one of the status window.
#include <mutex>
#include <string>
#include <vector>

namespace Tavro {

enum class MessageButtons { OK, OKCancel, YesNo };
enum class MessageIcon { None, Information, Warning, Error, Question };

struct MessageBoxShown {
    std::string text;
    std::string caption;
    MessageButtons buttons = MessageButtons::OK;
    MessageIcon icon = MessageIcon::None;
};

class MessageBoxPort {
public:
    virtual ~MessageBoxPort() = default;
    virtual void Show(const MessageBoxShown& box) = 0;
    void Show(const std::string& text, const std::string& caption = {}, MessageButtons buttons = MessageButtons::OK,
              MessageIcon icon = MessageIcon::None) {
        Show(MessageBoxShown{text, caption, buttons, icon});
    }
};

class ConsoleMessageBox : public MessageBoxPort {
public:
    using MessageBoxPort::Show;
    void Show(const MessageBoxShown& box) override;
};

class RecordingMessageBox : public MessageBoxPort {
public:
    using MessageBoxPort::Show;
    void Show(const MessageBoxShown& box) override {
        std::lock_guard lock(m_);
        shown_.push_back(box);
    }
    std::vector<MessageBoxShown> Shown() const {
        std::lock_guard lock(m_);
        return shown_;
    }

private:
    mutable std::mutex m_;
    std::vector<MessageBoxShown> shown_;
};

const char* IconName(MessageIcon icon);

}  // namespace Tavro
