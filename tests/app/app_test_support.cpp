#include "app_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <atomic>

#include "app/program_style.h"

namespace karvo::test {

InFreshFolder::InFreshFolder() : previous_(std::filesystem::current_path()) {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("karvo-app-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
}

InFreshFolder::InFreshFolder(const std::filesystem::path& existing)
    : previous_(std::filesystem::current_path()), path_(existing), owned_(false) {
    std::filesystem::current_path(path_);
}

InFreshFolder::~InFreshFolder() {
    std::filesystem::current_path(previous_);
    if (!owned_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

StartedWindow::StartedWindow()
    : window(std::make_unique<MainWindow>(std::make_unique<FakeRequesters>(log))) {
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void StartedWindow::choose(int item, const QString& answer) {
    log->answers.push_back(answer);
    window->turn(Event{EventKind::Menu, item});
}

}  // namespace karvo::test

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(new karvo::ProgramStyle);  // as the program runs
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
