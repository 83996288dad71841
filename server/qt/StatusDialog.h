#pragma once
// The widgets of the status window: the "Current Test " and "Controls" groups
// across the top, the four split panes below. Only what a window toolkit
// must do is here (building, geometry, keeping the window open until its
// owner closes it); what the window shows and when is QtStatusView's.
#include <functional>

#include <QDialog>
#include <QPushButton>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTextEdit;
class QTimer;

namespace TavroServer {

// A button that tells which keys were held during the click that pressed it:
// the click's own mouse or key event knows; the keyboard state of the moment
// is the fallback for a click made by the program.
class ModifierButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Keys of the last click, then forgotten.
    Qt::KeyboardModifiers TakeClickModifiers();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    Qt::KeyboardModifiers m_Modifiers;
    bool m_FromEvent = false;
};

class StatusDialog : public QDialog {
public:
    StatusDialog();

    // The top groups keep their height; the panes take the rest of the window.
    static constexpr int kTopHeight = 140;

    // The Controls group: fixed from the left, or stretching to the right edge.
    void SetControlsGeometry(int width, bool stretch);
    void ArrangeChildren();

    std::function<void()> onResized;
    // The window's close button was pressed (the card action closes the window).
    std::function<void()> onCloseRequested;

    QGroupBox* grpCurrentTest;
    QLineEdit* txtTestCase;
    QLineEdit* txtTestScript;
    QPushButton* btnStatus;
    QPushButton* btnTerminalObs;
    QPushButton* btnNoScript;

    QGroupBox* grpControls;
    QPushButton* btnStop;
    QPushButton* btnReplay;
    ModifierButton* btnForce;
    QLineEdit* txtPreviousScript;
    QLineEdit* txtAction;
    QLineEdit* txtResult;
    QPlainTextEdit* txtAdvice;

    QSplitter* scTesting;
    QSplitter* scTestingTop;
    QSplitter* scTestingTestplan;
    QSplitter* scTestingPrereqs;
    QTextEdit* txtTestPlan;
    QPushButton* btnCardRequired;
    QPlainTextEdit* txtTestScriptDetails;
    QPlainTextEdit* txtTerminalConfig;
    QPlainTextEdit* txtHostConfig;
    QPlainTextEdit* txtTransactionDetails;

    QTimer* timer1;

protected:
    // No close box: neither Escape nor the window manager closes the window;
    // only the end of the card action does.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildCurrentTest();
    void BuildControls();
    void BuildPanes();

    int m_ControlsWidth = 482;
    bool m_ControlsStretch = true;
};

}  // namespace TavroServer
