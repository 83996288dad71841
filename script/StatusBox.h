#pragma once
// One of the status window's three boxes (Action, Result, Advice) as the script
// layer writes it. The window gives its own boxes, which carry the text over to
// the window's thread; until then a script object writes to stand-alone ones.
#include <mutex>
#include <string>

namespace TavroServer {

class StatusBox {
public:
    virtual ~StatusBox() = default;
    // The whole text of the box, in bold or regular type. Called from the card
    // action's worker thread.
    virtual void SetText(const std::string& text, bool bold) = 0;
};

// A box of its own, readable from any thread (tests and a console host read it).
class StandaloneStatusBox : public StatusBox {
public:
    void SetText(const std::string& text, bool bold) override {
        std::lock_guard lock(m_Mutex);
        m_Text = text;
        m_Bold = bold;
    }
    std::string Text() const {
        std::lock_guard lock(m_Mutex);
        return m_Text;
    }
    bool Bold() const {
        std::lock_guard lock(m_Mutex);
        return m_Bold;
    }

private:
    mutable std::mutex m_Mutex;
    std::string m_Text;
    bool m_Bold = false;
};

}  // namespace TavroServer
