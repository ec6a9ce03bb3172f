// What a screen reader is told of each window, read through QAccessible as an assistive
// technology reads it: every control and every frame with a caption has a name, the frames carry
// their captions, and no two controls of a window share a name and the frames they lie in (the
// settings window's two フォント設定 and two 背景色 buttons are told apart by their frames).
#include "core/shared.h"
#include "support/fake_desktop.h"
#include "support/test_main.h"
#include "ui/list_box.h"
#include "ui/main_window.h"
#include "ui/title_strip.h"
#include "ui/windows/about_window.h"
#include "ui/windows/progress_window.h"
#include "ui/windows/save_confirm_window.h"
#include "ui/windows/settings_window.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <memory>

namespace {

// One node of a window's accessible tree, with the names of the nodes it lies in.
struct Node {
    QString path; // the names from the window down to this node, "設定/表示設定/スクロール部分/背景色"
    QAccessible::Role role;
    QString name;
    QObject* object;
    bool focusable;
};

void collect(QAccessibleInterface* node, const QString& within, std::vector<Node>& nodes, int depth = 0) {
    if (!node || !node->isValid() || depth > 32)
        return;
    const QString name = node->text(QAccessible::Name);
    const QString path = within.isEmpty() ? name : within + QLatin1Char('/') + name;
    nodes.push_back({path, node->role(), name, node->object(), bool(node->state().focusable)});
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), path, nodes, depth + 1);
}

std::vector<Node> tree(QWidget* window) {
    std::vector<Node> nodes;
    collect(QAccessible::queryAccessibleInterface(window), QString(), nodes);
    return nodes;
}

// What a user acts on or reads as a control: it needs a name of its own.
bool isControl(const Node& node) {
    switch (node.role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ProgressBar:
        return true;
    default:
        return node.focusable;
    }
}

const Node* nodeOf(const std::vector<Node>& nodes, const QObject* object) {
    for (const Node& node : nodes) {
        if (node.object == object)
            return &node;
    }
    return nullptr;
}

enum class Window { Main, Settings, About, SaveQuestion, Progress };

} // namespace

Q_DECLARE_METATYPE(Window)

class TestAccessibleNames : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeDesktop> fake_;
    std::unique_ptr<Main> main_;

    QWidget* open(Window which) {
        switch (which) {
        case Window::Main:
            return main_.get();
        case Window::Settings:
            main_->propaty_Click();
            return main_->findChild<Form2*>();
        case Window::About:
            main_->ver_Click();
            return main_->findChild<frmAbout*>();
        case Window::SaveQuestion:
            main_->Shared().ListModified = kTrue;
            main_->closebtm_Click();
            return main_->SaveQuestion();
        case Window::Progress:
            main_->Progress().Reset();
            main_->Progress().Show();
            return main_->findChild<Form3*>();
        }
        return nullptr;
    }

  private slots:
    void init() {
        fake_ = std::make_unique<FakeDesktop>();
        main_ = std::make_unique<Main>();
        testenv::FreshSettingsFile(main_->Shared().settings);
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    }
    void cleanup() {
        main_->Progress().Unload();
        main_.reset();
        fake_.reset();
    }

    void everyControlNamed_data() {
        QTest::addColumn<Window>("which");
        QTest::newRow("Main") << Window::Main;
        QTest::newRow("Form2") << Window::Settings;
        QTest::newRow("frmAbout") << Window::About;
        QTest::newRow("saved") << Window::SaveQuestion;
        QTest::newRow("Form3") << Window::Progress;
    }
    void everyControlNamed() {
        QFETCH(Window, which);
        QWidget* window = open(which);
        QVERIFY(window);
        const std::vector<Node> nodes = tree(window);
        QVERIFY(nodes.size() > 1);
        QStringList faults;
        QMap<QString, int> controlsAt;
        for (const Node& node : nodes) {
            if (!isControl(node))
                continue;
            if (node.name.trimmed().isEmpty())
                faults << QStringLiteral("%1 (a %2) has no name")
                              .arg(node.path, QString::fromLatin1(node.object->metaObject()->className()));
            ++controlsAt[node.path];
        }
        for (auto at = controlsAt.cbegin(); at != controlsAt.cend(); ++at) {
            if (at.value() > 1)
                faults << QStringLiteral("%1 controls are read as %2").arg(at.value()).arg(at.key());
        }
        // A frame is read by its caption, not by the frame around it.
        const QList<QGroupBox*> frames = window->findChildren<QGroupBox*>();
        for (const QGroupBox* frame : frames) {
            const Node* node = nodeOf(nodes, frame);
            if (!node)
                faults << QStringLiteral("the frame %1 is not in the tree").arg(frame->title());
            else if (node->name != frame->title())
                faults << QStringLiteral("the frame %1 is read as %2").arg(frame->title(), node->name);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The controls whose name comes from no caption of their own.
    void uncaptionedControls() {
        const std::vector<Node> mainNodes = tree(main_.get());
        QCOMPARE(nodeOf(mainNodes, main_->Pic)->name, QStringLiteral("スクロール部分"));
        QCOMPARE(nodeOf(mainNodes, main_->List1)->name, QStringLiteral("リスト部分"));
        auto* about = static_cast<frmAbout*>(open(Window::About));
        QVERIFY(about);
        // The address box is read by its label, which is tied to it.
        QCOMPARE(about->Label2->buddy(), about->Text1);
        QCOMPARE(nodeOf(tree(about), about->Text1)->name, QStringLiteral("メール："));
    }
};

LYSTREL_TEST_MAIN(TestAccessibleNames)
#include "tst_accessible_names.moc"
