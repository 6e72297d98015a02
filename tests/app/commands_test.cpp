// The command table against what README.md promises: every key of every row is in the
// README's table of keys (of a standard action's platform keys, the first).
#include "app/commands.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app_test_support.h"

namespace karvo {
namespace {

// The keys named in the first column of the README's table under "## Keys and buttons":
// "`L`, `D`, `P`" gives L, D and P, and "`1` ... `9`" every character from 1 to 9.
std::set<std::string> ReadmeKeys() {
    std::ifstream in(std::string(KARVO_SOURCE_DIR) + "/README.md");
    EXPECT_TRUE(in) << "README.md not found in " << KARVO_SOURCE_DIR;
    std::set<std::string> keys;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.starts_with("## ")) inSection = line == "## Keys and buttons";
        if (!inSection || !line.starts_with("| ")) continue;
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        std::stringstream items(cell);
        std::string item;
        while (std::getline(items, item, ',')) {
            std::erase(item, '`');
            const std::size_t first = item.find_first_not_of(' ');
            if (first == std::string::npos) continue;
            item = item.substr(first, item.find_last_not_of(' ') - first + 1);
            if (item.size() == 7 && item.substr(1, 5) == " ... ") {
                for (char c = item.front(); c <= item.back(); ++c) keys.insert(std::string(1, c));
            } else {
                keys.insert(item);
            }
        }
    }
    return keys;
}

// A key as the README writes it: Qt's "PgUp" is "PageUp", Enter and Return are one key.
std::string AsTheReadmeWritesIt(const QKeySequence& key) {
    std::string text = key.toString(QKeySequence::PortableText).toStdString();
    const std::pair<std::string, std::string> names[] = {
        {"PgUp", "PageUp"}, {"PgDown", "PageDown"}, {"Del", "Delete"},
        {"Esc", "Escape"},  {"Return", "Enter"},
    };
    for (const auto& [qt, readme] : names) {
        if (text == qt) return readme;
    }
    return text;
}

TEST(Commands, TheReadmeNamesEveryKeyOfTheTable) {
    const std::set<std::string> readme = ReadmeKeys();
    ASSERT_GT(readme.size(), 30u) << "the README's key table was not read";
    const CommandTable table(WindowCommands());
    int keys = 0;
    for (const Command& row : table.rows()) {
        QList<QKeySequence> own = row.keys;
        const QKeySequence first(row.standard);
        if (row.standard != QKeySequence::UnknownKey && !own.contains(first)) own.append(first);
        for (const QKeySequence& key : own) {
            ++keys;
            EXPECT_TRUE(readme.contains(AsTheReadmeWritesIt(key)))
                << row.name << ": " << AsTheReadmeWritesIt(key);
        }
    }
    EXPECT_GT(keys, 40);
}

TEST(Commands, RowsAreFoundByTheirNamesAndMenuItemsOnce) {
    const CommandTable table(WindowCommands());
    std::set<std::string> names;
    std::set<int> items;
    for (const Command& row : table.rows()) {
        EXPECT_TRUE(names.insert(row.name).second) << "two rows named " << row.name;
        if (row.menuItem >= 0) {
            EXPECT_TRUE(items.insert(row.menuItem).second) << "two rows of item " << row.menuItem;
            EXPECT_FALSE(row.label.isEmpty()) << row.name;
        }
        EXPECT_EQ(table.named(row.name), &row);
        EXPECT_TRUE(row.run) << row.name;
    }
    EXPECT_EQ(items, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 20, 21, 22, 23}));
    EXPECT_EQ(table.menuItem(-1), nullptr);
    EXPECT_EQ(CommandEvent(nullptr).kind, EventKind::None);
}

}  // namespace
}  // namespace karvo
