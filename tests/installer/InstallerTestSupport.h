#pragma once

// The installer's window against real servers on 127.0.0.1: a family folder with the
// installer's folder in it, the demo web service (HTTPS), a demo control-panel server
// with plain setup programs, a file server with zip packages, and the dialogs answered
// through their real buttons or the message hook.

#include "AnaFormU.h"
#include "InstallerDemoSupport.h"
#include "OyGenelU.h"
#include "UDownThread.h"
#include "QStringPrinting.h"
#include "ScreenTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>

namespace installertest {

using Json = CompactJson::Json;

/// Answers modal dialogs as they open, one handler after the other: each handler gets
/// the dialog and answers whether it handled it (a handler that does not recognise the
/// dialog leaves it open and stays first). Every message box seen is recorded.
class DialogAnswerer : public QObject
{
public:
    using Handler = std::function<bool(QWidget *)>;

    DialogAnswerer()
    {
        m_poll.setInterval(2);
        connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start();
    }

    void Then(Handler handler) { m_handlers.push_back(std::move(handler)); }
    bool Done() const { return m_handlers.empty(); }
    /// The texts of the message boxes answered.
    QStringList messages;

private:
    void Poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || m_handlers.empty() || m_busy)
            return;
        m_busy = true;
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            m_lastBox = box->text();
        Handler handler = m_handlers.front();
        m_handlers.pop_front();
        if (handler(modal)) {
            if (qobject_cast<QMessageBox *>(modal))
                messages << m_lastBox;
            m_unexpectedSince.invalidate();
        } else {
            m_handlers.push_front(std::move(handler));
            // A dialog nobody expected would hold the test for ever: close it and say so.
            if (!m_unexpectedSince.isValid())
                m_unexpectedSince.start();
            else if (m_unexpectedSince.hasExpired(10000)) {
                ADD_FAILURE() << "an unexpected dialog stayed open: " << qPrintable(modal->metaObject()->className())
                              << " " << qPrintable(modal->windowTitle());
                m_unexpectedSince.invalidate();
                modal->close();
            }
        }
        m_busy = false;
    }

    QTimer m_poll;
    std::deque<Handler> m_handlers;
    QString m_lastBox;
    bool m_busy = false;
    QElapsedTimer m_unexpectedSince;
};

/// Runs actions while the window is busy in a nested event loop (the road loading, a run
/// waiting for a download or a setup): each action, in turn, once its condition holds.
/// A click on the start button returns only when the run is over, so whatever a test
/// does during the run goes through here.
class Meanwhile : public QObject
{
public:
    Meanwhile()
    {
        m_poll.setInterval(2);
        connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
        m_poll.start();
    }

    void When(std::function<bool()> condition, std::function<void()> action)
    {
        m_steps.push_back({std::move(condition), std::move(action)});
    }
    bool Done() const { return m_steps.empty(); }

private:
    void Poll()
    {
        if (m_steps.empty() || m_busy || !m_steps.front().first())
            return;
        m_busy = true;
        auto action = std::move(m_steps.front().second);
        m_steps.pop_front();
        action();
        m_busy = false;
    }

    QTimer m_poll;
    std::deque<std::pair<std::function<bool()>, std::function<void()>>> m_steps;
    bool m_busy = false;
};

/// A handler that clicks the named button of a dialog of class T.
template <class T>
DialogAnswerer::Handler Click(const char *buttonName, std::function<void(T *)> before = {})
{
    return [buttonName, before](QWidget *modal) {
        auto *dialog = qobject_cast<T *>(modal);
        if (!dialog)
            return false;
        if (before)
            before(dialog);
        auto *button = dialog->template findChild<QAbstractButton *>(QString::fromLatin1(buttonName));
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    };
}

/// A handler that presses a message box's only (or first accepting) button.
inline DialogAnswerer::Handler AnswerMessageBox()
{
    return [](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        QAbstractButton *button = box->button(QMessageBox::Ok);
        if (!button)
            button = box->buttons().value(0);
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    };
}

/// A handler that picks folder in the folder picker (an empty folder: cancels it).
inline DialogAnswerer::Handler PickFolder(const QString &folder)
{
    return [folder](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return false;
        if (folder.isEmpty()) {
            dialog->reject();
            return true;
        }
        dialog->setDirectory(folder);
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(folder);
        QMetaObject::invokeMethod(dialog, "accept");
        return true;
    };
}

/// What keeps the visible texts of container's children from showing whole, or lets two
/// of them overlap: one line a problem, naming the controls; none when all is well. A
/// label's text must fit its contents (wrapped ones: the height they need at their
/// width), a button's, check box's and list's size must reach its size hint, and no two
/// visible children (nor a child and the container's edge) may cross.
inline QStringList LayoutProblems(QWidget *container)
{
    QStringList problems;
    QList<QWidget *> shown;
    for (QObject *object : container->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow() || !child->isVisibleTo(container))
            continue;
        shown << child;
        const QString name = container->objectName() + u'.' + child->objectName();
        if (!container->rect().contains(child->geometry()))
            problems << name + QStringLiteral(" leaves its container");
        if (auto *label = qobject_cast<QLabel *>(child); label && !label->text().isEmpty()) {
            const QRect room = label->contentsRect();
            const QFontMetrics metrics(label->font());
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (needed > label->height())
                    problems << name + QStringLiteral(" needs %1 px height, has %2: \"%3\"")
                                           .arg(needed).arg(label->height()).arg(label->text());
            } else {
                const QSize needed = metrics.boundingRect(QRect(0, 0, 10000, 10000), 0, label->text()).size();
                if (needed.width() > room.width() || needed.height() > room.height())
                    problems << name + QStringLiteral(" needs %1x%2, has %3x%4: \"%5\"")
                                           .arg(needed.width()).arg(needed.height())
                                           .arg(room.width()).arg(room.height()).arg(label->text());
            }
        } else if (qobject_cast<QAbstractButton *>(child) || qobject_cast<QComboBox *>(child)) {
            const QSize hint = child->sizeHint();
            if (child->width() < hint.width() || child->height() < child->minimumSizeHint().height())
                problems << name + QStringLiteral(" is %1x%2, needs %3x%4").arg(child->width()).arg(child->height())
                                       .arg(hint.width()).arg(child->minimumSizeHint().height());
        } else if (auto *gauge = qobject_cast<QProgressBar *>(child)) {
            if (QFontMetrics(gauge->font()).horizontalAdvance(gauge->text()) > gauge->width())
                problems << name + QStringLiteral(" cuts its text");
        }
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                problems << container->objectName() + QStringLiteral(": ") + shown[i]->objectName()
                                + QStringLiteral(" overlaps ") + shown[j]->objectName();
    return problems;
}

using testsupport::RunOnScreen;

/// Runs this test program again with the fonts' resolution at dpi (text at 125 %: 120,
/// at 150 %: 144; the offscreen screen's logical resolution, without scaling anything
/// else) and only the tests of filter; answers the child's output when it failed, an
/// empty text when it passed. The child checks that the resolution took.
inline QString RunAtTextScale(int dpi, const QString &filter)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    environment.insert(QStringLiteral("NUVATO_TEST_FONT_DPI"), QString::number(dpi));
    return RunOnScreen(QStringLiteral("{\"name\":\"text\",\"x\":0,\"y\":0,\"width\":1280,\"height\":1024,"
                                      "\"logicalDpi\":%1,\"logicalBaseDpi\":96,\"dpr\":1}")
                           .arg(dpi),
                       environment, filter);
}

/// Runs this test program again on a screen of 1280 x 950 pixels at percent, and only
/// the tests of filter (testsupport::RunOnSmallScreen).
inline QString RunOnSmallScreen(int percent, const QString &filter)
{
    return testsupport::RunOnSmallScreen(percent, filter, QSize(1280, 950));
}

/// In a program run by RunAtTextScale: checks that the fonts' resolution is the one
/// asked for (a test at a text scale that did not take would prove nothing).
inline void ExpectAskedFontResolution()
{
    const QByteArray asked = qgetenv("NUVATO_TEST_FONT_DPI");
    if (asked.isEmpty())
        return;
    QWidget widget;
    EXPECT_EQ(widget.logicalDpiY(), asked.toInt()) << "the screen's resolution for fonts did not take";
}

/// A test of the layouts at a text scale (the parameter: the fonts' resolution, 120 for
/// 125 %, 144 for 150 %): Check runs the tests of filter again in a child at that scale.
class TextScaleRun : public testing::TestWithParam<int>
{
protected:
    void Check(const QString &filter)
    {
        if (!qEnvironmentVariableIsEmpty("NUVATO_TEST_FONT_DPI"))
            GTEST_SKIP() << "this run is itself at a text scale";
        testsupport::Application();
        EXPECT_EQ(RunAtTextScale(GetParam(), filter), QString());
    }
};

/// The text scales to run at, and their tests' names.
inline auto TextScales()
{
    return testing::Values(120, 144);
}
inline std::string TextScaleName(const testing::TestParamInfo<int> &info)
{
    return "Dpi" + std::to_string(info.param);
}

/// The family folder, the servers and the window of one test.
class InstallerFixture : public testing::Test, public DemoEnvironment
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(StartDemo(&error)) << qPrintable(error);
        qputenv("NUVATO_DEMO_SETUP_LOG", m_logs.toUtf8());
        TDownloadThread::SetDefaultRetryDelay(20);
    }

    void TearDown() override
    {
        m_window.reset();
        StopDemo();
    }

    /// The web service offers these products (code, version, package address).
    void OfferOnWeb(const QList<std::tuple<const char *, const char *, QString>> &offers)
    {
        Json list = Json::array();
        for (const auto &[code, version, url] : offers) {
            Json row = Json::object();
            row["PROG_KODU"] = code;
            row["VERSIYON"] = version;
            row["DOWNLOAD_URL"] = url.toStdString();
            list.push_back(std::move(row));
        }
        m_webService.SetVersions(list);
    }

    QString FileUrl(const QString &name) const { return m_fileServer->Url(QStringLiteral("/") + name); }
    QString PanelUrl(const QString &name) const { return m_panelServer->Url(QStringLiteral("/") + name); }

    /// Puts a product's executable carrying version in its folder, as its setup would.
    void InstallProduct(const QString &code, const QString &version)
    {
        QString error;
        const QString setup = m_dir.path() + QStringLiteral("/preinstall-") + code + QStringLiteral(".sh");
        ASSERT_TRUE(DemoSetups::WritePlainPackage(setup, code, version, {}, &error)) << qPrintable(error);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NUVATO_DEMO_SETUP_LOG"), m_dir.path() + QStringLiteral("/prelogs"));
        process.setProcessEnvironment(environment);
        process.start(setup, {QStringLiteral("/DIR=") + m_family});
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    }

    /// Creates and shows the window; the start-up road runs on its timer.
    TAnaFormF &OpenWindow()
    {
        m_window = std::make_unique<TAnaFormF>();
        m_window->OyGenel()->SetOnMessageHook(
            [this](bool &accept, TMesajHookType, const QString &text, int &result) {
                m_hookMessages << text;
                result = 1;
                accept = true;
            });
        m_window->show();
        return *m_window;
    }

    /// The window without its start-up road (the timer stopped before it ticks).
    TAnaFormF &QuietWindow()
    {
        TAnaFormF &window = OpenWindow();
        window.TimerProgramYukle->stop();
        return window;
    }

    /// Waits until the rows are shown; false when they are not within the deadline.
    bool WaitForRows(int milliseconds = 30000)
    {
        return QTest::qWaitFor([this] { return m_window && !m_window->Busy() && m_window->sScrollBox1->isVisible(); },
                               milliseconds);
    }

    /// Waits until the run in progress is over.
    bool WaitForRunEnd(int milliseconds = 60000)
    {
        return QTest::qWaitFor([] { return !InstallerList().Running(); }, milliseconds);
    }

    /// The row of a product code ("QCR"); null without one.
    TAppPanel *Row(const QString &code) const
    {
        return TInstallerList::RowOf(InstallerList().Find(code));
    }

    /// The rows in the order they stand in the window, as product codes.
    QStringList RowCodes() const
    {
        QStringList codes;
        QLayout *layout = m_window->RowsHost->layout();
        for (int i = 0; i < layout->count(); ++i)
            if (auto *row = qobject_cast<TAppPanel *>(layout->itemAt(i)->widget()))
                codes << row->App()->_Code();
        return codes;
    }

    /// Ticks a row's check box with a click, as a user does.
    static void Tick(TAppPanel *row, bool ticked = true)
    {
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->CheckProcess->isVisible());
        ASSERT_TRUE(row->CheckProcess->isEnabled());
        if (row->CheckProcess->isChecked() != ticked)
            QTest::mouseClick(row->CheckProcess, Qt::LeftButton, {}, QPoint(5, row->CheckProcess->height() / 2));
        ASSERT_EQ(row->CheckProcess->isChecked(), ticked);
    }

    /// What the setup of code was run with; none when it did not run.
    std::optional<QStringList> SetupRunWith(const QString &code) const
    {
        return DemoSetups::RecordedArguments(m_logs, code);
    }

    /// The arguments a setup is expected to get.
    QStringList ExpectedArguments(bool fast, const QString &target) const
    {
        return SetupArguments(fast, TUtils::FireBirdIsInstall(), target);
    }

    std::unique_ptr<TAnaFormF> m_window;
    QStringList m_hookMessages;
};

} // namespace installertest
