#include "server/qt/StatusDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "server/qt/StatusIcons.h"

namespace TavroServer {

namespace {

// The window's fonts; where the first family is missing the next stands in.
QFont WindowFont(double points, bool bold, const QString& family = QStringLiteral("Microsoft Sans Serif")) {
    QFont font;
    font.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit* ReadOnlyLine(QWidget* parent, const char* name) {
    auto* box = Named(new QLineEdit(parent), name);
    box->setReadOnly(true);
    return box;
}

QPlainTextEdit* ReadOnlyText(QWidget* parent, const char* name) {
    auto* box = Named(new QPlainTextEdit(parent), name);
    box->setReadOnly(true);
    return box;
}

// A flat, disabled button that only shows a colour and a text.
QPushButton* SignButton(QWidget* parent, const char* name, const char* text) {
    auto* sign = Named(new QPushButton(QString::fromLatin1(text), parent), name);
    sign->setEnabled(false);
    sign->setFlat(true);
    sign->setFont(WindowFont(8.25, true));
    sign->setFixedHeight(22);
    // A blinking sign keeps its place while hidden, so nothing around it jumps.
    QSizePolicy policy = sign->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    sign->setSizePolicy(policy);
    return sign;
}

QGroupBox* Group(QWidget* parent, const char* name, const char* title) {
    auto* group = Named(new QGroupBox(QString::fromLatin1(title), parent), name);
    return group;
}

// A group that holds one box filling it.
QGroupBox* BoxGroup(QWidget* parent, const char* name, const char* title, QWidget* box) {
    QGroupBox* group = Group(parent, name, title);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->addWidget(box);
    return group;
}

// Prerequisite and transaction boxes: large bold text, a vertical scroll bar.
QPlainTextEdit* DetailsBox(QWidget* parent, const char* name) {
    QPlainTextEdit* box = ReadOnlyText(parent, name);
    box->setFont(WindowFont(10, true));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

QSplitter* Pane(Qt::Orientation orientation, QWidget* parent, const char* name) {
    auto* splitter = Named(new QSplitter(orientation, parent), name);
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

// A pane's contents may shrink to nothing but where a minimum is given.
void MayShrink(QWidget* widget, int minimumHeight = 1) { widget->setMinimumSize(1, minimumHeight); }

}  // namespace

Qt::KeyboardModifiers ModifierButton::TakeClickModifiers() {
    const Qt::KeyboardModifiers modifiers = m_FromEvent ? m_Modifiers : QApplication::keyboardModifiers();
    m_FromEvent = false;
    return modifiers;
}

void ModifierButton::mouseReleaseEvent(QMouseEvent* event) {
    m_Modifiers = event->modifiers();
    m_FromEvent = true;
    QPushButton::mouseReleaseEvent(event);
}

void ModifierButton::keyReleaseEvent(QKeyEvent* event) {
    m_Modifiers = event->modifiers();
    m_FromEvent = true;
    QPushButton::keyReleaseEvent(event);
}

StatusDialog::StatusDialog()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmStatusWindow"));
    setWindowTitle(QStringLiteral("  Card Interface Controls"));
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(248, 248, 248));
    setPalette(background);
    setAutoFillBackground(true);
    setMinimumSize(748, 140);

    BuildCurrentTest();
    BuildControls();
    BuildPanes();

    timer1 = Named(new QTimer(this), "timer1");
    timer1->setInterval(750);

    resize(1016, 742);
    ArrangeChildren();
}

void StatusDialog::BuildCurrentTest() {
    grpCurrentTest = Group(this, "grpCurrentTest", "Current Test ");
    auto* grid = new QGridLayout(grpCurrentTest);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setVerticalSpacing(3);
    txtTestCase = ReadOnlyLine(grpCurrentTest, "txtTestCase");
    txtTestScript = ReadOnlyLine(grpCurrentTest, "txtTestScript");
    grid->addWidget(Named(new QLabel(QStringLiteral("Test Case"), grpCurrentTest), "lblTestCase"), 0, 0);
    grid->addWidget(txtTestCase, 0, 1, 1, 2);
    grid->addWidget(Named(new QLabel(QStringLiteral("Test Script"), grpCurrentTest), "lblTestScript"), 1, 0);
    grid->addWidget(txtTestScript, 1, 1, 1, 2);

    btnStatus = SignButton(grpCurrentTest, "btnStatus", "Downloading the Test Script");
    btnTerminalObs = SignButton(grpCurrentTest, "btnTerminalObs", "Terminal Observation Required");
    btnNoScript = SignButton(grpCurrentTest, "btnNoScript", "No Script. Press STOP when ready");
    btnStatus->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(220, 220, 220); color: black; border: none; }"));
    btnTerminalObs->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(255, 0, 0); color: white; border: none; }"));
    btnNoScript->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(65, 105, 225); color: white; border: none; }"));
    btnTerminalObs->hide();
    btnNoScript->hide();
    grid->addWidget(btnStatus, 2, 0, 1, 3);
    auto* signs = new QHBoxLayout;
    signs->setSpacing(4);
    signs->addWidget(btnTerminalObs, 1);
    signs->addWidget(btnNoScript, 1);
    grid->addLayout(signs, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
}

void StatusDialog::BuildControls() {
    grpControls = Group(this, "grpControls", "Controls");
    auto* row = new QHBoxLayout(grpControls);
    row->setContentsMargins(6, 4, 6, 6);
    row->setSpacing(4);

    auto* left = new QGridLayout;
    left->setVerticalSpacing(3);
    left->setHorizontalSpacing(4);
    btnStop = Named(new QPushButton(grpControls), "btnStop");
    btnStop->setToolTip(QStringLiteral("STOP all card interaction"));
    btnReplay = Named(new QPushButton(grpControls), "btnReplay");
    btnReplay->setToolTip(QStringLiteral("Return to Previous Script"));
    btnReplay->setEnabled(false);  // nothing in the tool offers a replay
    for (QPushButton* button : {btnStop, btnReplay}) {
        button->setFixedSize(36, 36);
        button->setIconSize(QSize(28, 28));
        button->setFont(WindowFont(8.25, true));
    }
    btnForce = Named(new ModifierButton(QStringLiteral("Force"), grpControls), "btnForce");
    btnForce->setToolTip(QStringLiteral("CTRL-click to Force log Upload"));
    btnForce->setFont(WindowFont(6.5, false));
    btnForce->setFixedSize(42, 22);
    txtPreviousScript = Named(new QLineEdit(grpControls), "txtPreviousScript");
    txtPreviousScript->setEnabled(false);
    left->addWidget(btnStop, 0, 0);
    left->addWidget(btnReplay, 0, 1);
    left->addWidget(btnForce, 0, 2, Qt::AlignBottom);
    left->addWidget(Named(new QLabel(QStringLiteral("Previous Script"), grpControls), "lblPreviousScript"), 1, 0, 1, 3);
    left->addWidget(txtPreviousScript, 2, 0, 1, 3);
    left->setRowStretch(3, 1);
    auto* leftColumn = new QWidget(grpControls);
    leftColumn->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    leftColumn->setFixedWidth(126);
    row->addWidget(leftColumn);

    auto* right = new QGridLayout;
    right->setVerticalSpacing(3);
    txtAction = ReadOnlyLine(grpControls, "txtAction");
    txtResult = ReadOnlyLine(grpControls, "txtResult");
    txtAdvice = ReadOnlyText(grpControls, "txtAdvice");
    right->addWidget(Named(new QLabel(QStringLiteral("Action:"), grpControls), "lblAction"), 0, 0);
    right->addWidget(txtAction, 0, 1);
    right->addWidget(Named(new QLabel(QStringLiteral("Result:"), grpControls), "lblResult"), 1, 0);
    right->addWidget(txtResult, 1, 1);
    right->addWidget(Named(new QLabel(QStringLiteral("Advice:"), grpControls), "lblAdvice"), 2, 0, Qt::AlignTop);
    right->addWidget(txtAdvice, 2, 1);
    right->setRowStretch(2, 1);
    row->addLayout(right, 1);
}

void StatusDialog::BuildPanes() {
    scTesting = Pane(Qt::Vertical, this, "scTesting");
    scTestingTop = Pane(Qt::Vertical, scTesting, "scTestingTop");
    scTestingTestplan = Pane(Qt::Horizontal, scTestingTop, "scTestingTestplan");
    scTestingPrereqs = Pane(Qt::Horizontal, scTestingTop, "scTestingPrereqs");

    txtTestPlan = Named(new QTextEdit(this), "txtTestPlan");
    txtTestPlan->setReadOnly(true);
    QGroupBox* testPlan = BoxGroup(scTestingTestplan, "grpTestPlan", "Test Plan", txtTestPlan);

    auto* column = new QWidget(scTestingTestplan);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    btnCardRequired = Named(new QPushButton(QStringLiteral("Required Card"), this), "btnCardRequired");
    btnCardRequired->setFont(WindowFont(10, true));
    btnCardRequired->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(255, 235, 205); border: 1px solid rgb(160, 160, 160); }"));
    btnCardRequired->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QGroupBox* cardRequired = BoxGroup(column, "grpCardRequired", "Test Card Required", btnCardRequired);
    cardRequired->setFixedHeight(80);
    txtTestScriptDetails = ReadOnlyText(this, "txtTestScriptDetails");
    txtTestScriptDetails->setFont(WindowFont(8.25, false, QStringLiteral("Arial")));
    txtTestScriptDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtTestScriptDetails->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtTestScriptDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QGroupBox* details = BoxGroup(column, "grpTestScriptDetails", "Test Script Details", txtTestScriptDetails);
    columnLayout->addWidget(cardRequired);
    columnLayout->addWidget(details, 1);

    txtTerminalConfig = DetailsBox(this, "txtTerminalConfig");
    txtHostConfig = DetailsBox(this, "txtHostConfig");
    txtTransactionDetails = DetailsBox(this, "txtTransactionDetails");
    QGroupBox* terminal = BoxGroup(scTestingPrereqs, "grpTerminalConfig", "Test Prerequisites - Terminal Configuration",
                                   txtTerminalConfig);
    QGroupBox* host =
        BoxGroup(scTestingPrereqs, "grpHostConfig", "Test Prerequisites - Host Configuration", txtHostConfig);
    QGroupBox* transaction = BoxGroup(scTesting, "grpTransactionDetails", "Transaction Details", txtTransactionDetails);

    for (QWidget* widget : {static_cast<QWidget*>(testPlan), column, static_cast<QWidget*>(terminal),
                            static_cast<QWidget*>(host), static_cast<QWidget*>(scTestingTestplan)})
        MayShrink(widget);
    // The lower pane of each top-over-bottom split keeps at least 75 pixels.
    MayShrink(scTestingPrereqs, 75);
    MayShrink(transaction, 75);
    MayShrink(scTestingTop);

    // Where the window's designer put the dividers, for a window of 1016 x 742;
    // a window of another size gets the same proportions.
    scTestingTestplan->setSizes({690, 1004 - 690 - 4});
    scTestingPrereqs->setSizes({503, 1004 - 503 - 4});
    scTestingTop->setSizes({440, 530 - 440 - 4});
    scTesting->setSizes({530, 602 - 530 - 4});
}

void StatusDialog::SetControlsGeometry(int width, bool stretch) {
    m_ControlsWidth = width;
    m_ControlsStretch = stretch;
    ArrangeChildren();
}

// Placed by hand rather than by a layout: the top groups keep their size
// whatever the window's height, and the panes below are cut off by a short
// window rather than squeezing the groups (at the minimum height only the
// groups show).
void StatusDialog::ArrangeChildren() {
    const int groupHeight = kTopHeight - 6;
    grpCurrentTest->setGeometry(6, 3, 516, groupHeight);
    const int controlsWidth = m_ControlsStretch ? width() - 534 : m_ControlsWidth;
    grpControls->setGeometry(528, 3, std::max(controlsWidth, 1), groupHeight);
    scTesting->setGeometry(6, kTopHeight, std::max(width() - 12, 1), std::max(height() - kTopHeight, 1));
}

void StatusDialog::closeEvent(QCloseEvent* event) {
    // Closing is the card action's to do (done() hides without this event):
    // the close button asks for it as STOP does.
    event->ignore();
    if (onCloseRequested) onCloseRequested();
}

void StatusDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (onResized) onResized();
    ArrangeChildren();
}

}  // namespace TavroServer
