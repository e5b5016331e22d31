// The first start after an install (--choose-common): the real, non-native file dialog asks for
// COMMON.FS, a refused file is named in its start-up message and asked again, the choice lands
// in config.ini and the named archive opens; Cancel writes nothing. In that mode the start-up
// messages name config.ini by its full path; the gamma label behind any first message shows
// the bar's gamma.
#include "AppTest.h"

#include "ListBox.h"
#include "QtUi.h"
#include "TIniFile.h"
#include "Windows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

// Answers the modal windows as a person would, one step for each as it comes up, and records
// the title and text of each.
class Person {
public:
    using Step = std::function<void(QWidget*)>;

    // Types the whole path of `path` and clicks Open, once the dialog's own file model lists
    // the file: the dialog reads its folder in a thread of its own and enables Open only for a
    // file its model knows, so a person looks until the file shows. A file not named COMMON.FS
    // is shown by choosing the type "All files" first.
    static Step choose(const QString& path) {
        return [path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr)
                << "not a file dialog: " << modal->windowTitle().toStdString();
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* model = dialog->findChild<QFileSystemModel*>();
            ASSERT_TRUE(name && types && model);
            if (QFileInfo(path).fileName().compare(QStringLiteral("COMMON.FS"),
                                                   Qt::CaseInsensitive) != 0) {
                types->setFocus();
                while (types->currentIndex() < types->count() - 1)
                    QTest::keyClick(types, Qt::Key_Down);
            }
            // Only a hang ends the wait: the file is there, and the dialog lists it in the end.
            EXPECT_TRUE(QTest::qWaitFor([&] { return model->index(path).isValid(); }, 600'000))
                << "the dialog never listed " << path.toStdString();
            // Set whole: typed key by key, the name's completer pops up and takes the Return.
            // In the field, as a person clicks there first: the dialog then leaves the name alone
            // when its list selects the file.
            name->setFocus();
            name->setText(path);
            if (name->completer() && name->completer()->popup()) name->completer()->popup()->hide();
            click(dialog, QDialogButtonBox::Open);
        };
    }
    static Step cancel() {
        return [](QWidget* modal) { click(modal, QDialogButtonBox::Cancel); };
    }
    static Step ok() {
        return [](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr) << "not a message box: " << modal->windowTitle().toStdString();
            click(box, QDialogButtonBox::Ok);
        };
    }

    explicit Person(std::deque<Step> steps) : steps_(std::move(steps)) { watch(); }

    std::vector<QString> titles;
    std::vector<QString> texts;        // a box's text, a dialog's empty
    std::vector<QString> gamma_labels; // the window's gamma label behind each

    bool done() const { return steps_.empty(); }

private:
    // A mouse click on the window's button, as a person answers.
    static void click(QWidget* modal, QDialogButtonBox::StandardButton which) {
        QPushButton* button = nullptr;
        for (auto* buttons : modal->findChildren<QDialogButtonBox*>())
            if (!button) button = buttons->button(which);
        ASSERT_NE(button, nullptr) << modal->windowTitle().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static std::string state(QWidget* modal) {
        std::string out;
        for (auto* buttons : modal->findChildren<QDialogButtonBox*>())
            for (auto* b : buttons->buttons())
                out += " [" + b->text().toStdString() + (b->isEnabled() ? " on]" : " off]");
        if (auto* d = qobject_cast<QFileDialog*>(modal))
            for (const QString& f : d->selectedFiles())
                out += " sel=" + f.toStdString();
        return out;
    }

    void watch() {
        QTimer::singleShot(20, &alive_, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != seen_) {
                seen_ = modal; // acted on at the next look, once its show is handled
            } else if (modal && modal->isVisible()) {
                if (modal != last_ && !steps_.empty()) {
                    last_ = modal;
                    titles.push_back(modal->windowTitle());
                    auto* box = qobject_cast<QMessageBox*>(modal);
                    texts.push_back(box ? box->text() : QString());
                    if (MForm) gamma_labels.push_back(MForm->LblGma->text());
                    const Step step = steps_.front();
                    steps_.pop_front();
                    step(modal);
                } else if (modal == last_) {
                    // Each answer closes its window at once: one still open refused it.
                    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ADD_FAILURE() << "still open: " << modal->windowTitle().toStdString()
                                  << " after " << titles.size() << " windows, named "
                                  << (name ? name->text().toStdString() : std::string("-"))
                                  << state(modal);
                    steps_.clear();
                    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                }
            }
            watch(); // until the person goes, so no window is ever left waiting
        });
    }

    std::deque<Step> steps_;
    QPointer<QWidget> last_;
    QPointer<QWidget> seen_;
    QObject alive_; // the pending look ends with the person
};

class FirstStart : public AppTest {
public:
    // Starts the window in first-start mode with the real dialogs and boxes, as the program does.
    TMForm& start_first(const std::string& archive = "") {
        form = std::make_unique<Windows>(real);
        MForm = form.get();
        form->installEventFilter(&counter);
        form->choose_common = true;
        extras().set_start_path(archive);
        form->show();
        QApplication::processEvents();
        return *form;
    }
    // The dialog starts in the home folder: the test's own, as small as a new user's.
    void SetUp() override {
        AppTest::SetUp();
        home_ = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(dir.string()));
    }
    void TearDown() override {
        MForm = nullptr;
        qputenv("HOME", home_);
        AppTest::TearDown();
    }
    std::string stored_common() const {
        return TIniFile(path("config.ini")).ReadString("PATH", "common_path", "?");
    }

    QtUi real;
    QByteArray home_;
};

TEST_F(FirstStart, AsksForCommonStoresItAndOpensTheNamedArchive) {
    write_common(288, 96, "MINE.FS");
    write_common(0, 96, "NOUNITS.FS");
    write_units(3);
    write_config("[PATH]\ncommon_path=\nexport_path=/exports\n[SETUP]\ngamma=1.5\n");
    Person person(
        {Person::choose(qpath("NOUNITS.FS")), Person::ok(), Person::choose(qpath("MINE.FS"))});
    TMForm& f = start_first(path("UNITS.FSU"));

    EXPECT_TRUE(person.done());
    ASSERT_EQ(person.titles.size(), 3u);
    EXPECT_EQ(person.titles[0], QStringLiteral("Choose the game's COMMON.FS"));
    EXPECT_TRUE(
        person.texts[1].startsWith(QStringLiteral("UNITS.PAL not found in COMMON.FS archive!\n")));
    EXPECT_EQ(person.titles[1], QStringLiteral("Error ..."));
    EXPECT_EQ(person.titles[2], QStringLiteral("Choose the game's COMMON.FS"));
    EXPECT_NE(f.pal, nullptr);
    EXPECT_EQ(closes(), 0);
    EXPECT_EQ(stored_common(), path("MINE.FS"));
    EXPECT_EQ(f.LBfsu->count(), 3);
    EXPECT_EQ(f.LblGma->text(), QStringLiteral("Gamma (1.50):"));

    f.close();
    EXPECT_EQ(stored_common(), path("MINE.FS"));
    EXPECT_EQ(TIniFile(path("config.ini")).ReadString("PATH", "export_path", "?"), "/exports");
}

TEST_F(FirstStart, ACommonPathNamingNothingIsAskedForAgain) {
    write_common();
    write_config("[PATH]\ncommon_path=" + path("gone/COMMON.FS") + "\n");
    Person person({Person::choose(qpath("COMMON.FS"))});
    TMForm& f = start_first();
    EXPECT_TRUE(person.done());
    EXPECT_NE(f.pal, nullptr);
    EXPECT_EQ(stored_common(), path("COMMON.FS"));
}

TEST_F(FirstStart, CancelEndsTheProgramAndWritesNothing) {
    const std::string text = "[PATH]\nlast_path=/games/UNITS.FSU\ncommon_path=\n"
                             "export_path=/exports\n[SETUP]\ngamma=1.93\nzoom=2\n";
    write_config(text);
    Person person({Person::cancel()});
    TMForm& f = start_first();
    EXPECT_TRUE(person.done());
    EXPECT_EQ(person.titles, std::vector<QString>{QStringLiteral("Choose the game's COMMON.FS")});
    EXPECT_EQ(closes(), 1);
    EXPECT_EQ(f.pal, nullptr);
    EXPECT_EQ(config(), text);
}

// In first-start mode the messages name config.ini by its full path; a configured COMMON.FS
// that exists but is no common archive is not asked for again, its message says where it is set.
TEST_F(FirstStart, MessagesNameTheFullPathOfConfigIni) {
    Person missing({Person::ok()});
    start_first();
    ASSERT_EQ(missing.texts.size(), 1u);
    EXPECT_EQ(missing.texts[0], QStringLiteral("Can't find \"%1\"!").arg(qpath("config.ini")));
    EXPECT_EQ(closes(), 1);

    write_common(288, 0);
    write_config("[PATH]\ncommon_path=" + path("COMMON.FS") + "\n");
    Person wrong({Person::ok()});
    start_first();
    ASSERT_EQ(wrong.texts.size(), 1u);
    EXPECT_EQ(wrong.texts[0], QStringLiteral("SYSTEM.PAL not found in COMMON.FS archive!\n"
                                             "(COMMON.FS is common_path in \"%1\")")
                                  .arg(qpath("config.ini")));
}

// The plain program keeps its messages; behind the first one the label shows the bar's gamma,
// the layout's before start-up has read one, the stored one after.
TEST_F(AppTest, TheGammaLabelBehindAStartupMessageShowsTheBarsGamma) {
    write_config("[PATH]\ncommon_path=\n");
    TMForm& f = start();
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0], QStringLiteral("COMMON.FS path not specified in \"config.ini\"!"));
    EXPECT_EQ(f.LblGma->text(), TMForm::gamma_label(TMForm::gamma_of(f.TBgma->value())));
    EXPECT_EQ(f.LblGma->text(), QStringLiteral("Gamma (1.30):"));

    write_config("[PATH]\ncommon_path=" + path("gone.fs") + "\n[SETUP]\ngamma=1.93\n");
    TMForm& again = start();
    EXPECT_EQ(again.TBgma->value(), 19);
    EXPECT_EQ(again.LblGma->text(), QStringLiteral("Gamma (1.95):"));
}

} // namespace
