// The window's commands, one row each: a menu item, a key, or both. The table builds the
// menu's QActions and the window's QShortcuts, and every activation reaches the routing table
// as the row itself; nothing travels as a bare number. README.md's key table is checked
// against it.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/event.h"

class QAction;
class QMenuBar;
class QWidget;

namespace karvo {

class CanvasSession;
struct ExportFormat;

// What the scrolling keys do.
enum class ViewScroll { PageUp, PageDown, ToTheTop, ToTheEnd };

// What the rows run: the window, as the table sees it. Each runs through the routing table.
class CommandTarget {
  public:
    // The "file" menu.
    virtual void newPicture() = 0;
    virtual void openFile() = 0;
    virtual void saveFile() = 0;
    virtual void exportAs(const ExportFormat& format) = 0;
    virtual void openReference() = 0;
    virtual void dropReference() = 0;
    // The reference image turned into Steps where it lies: each Cell its own best look, or
    // with currentRamp a Step of the Ramp the selectors show.
    virtual void referenceToSteps(bool currentRamp) = 0;
    virtual void eraseTemporaryFile() = 0;
    virtual void quit() = 0;
    virtual void about() = 0;
    // Undo and redo; during a stroke they wait for its end.
    virtual void undo() = 0;
    virtual void redo() = 0;
    // A Step key, as a click on that tile of the strip; a tool key, the selector's item.
    virtual void chooseStep(int step) = 0;
    virtual void chooseTool(int item) = 0;
    // The view: one zoom level in (1) or out (-1), back to 1:1, the scrolling keys, the
    // reference image.
    virtual void zoomBy(int levels) = 0;
    virtual void zoomToOne() = 0;
    virtual void scrollView(ViewScroll how) = 0;
    virtual void toggleReferenceShown() = 0;
    virtual void cycleReferenceOpacity() = 0;
    // The brush, the blocks and the clipboard.
    virtual CanvasSession& session() = 0;

  protected:
    ~CommandTarget() = default;
};

// Where a command's menu item stands; a command with none is a key of the window alone.
enum class MenuPlace { None, File, Export };

struct Command {
    std::string name;   // how the table is searched: "undo", "step 7", "tool select", "open"
    int menuItem = -1;  // the menu item's fixed id (ids.h); -1 for a key alone
    QString label;      // the menu item's label
    MenuPlace place = MenuPlace::None;
    bool separatorBefore = false;  // in the menu, a separator before the item (or its submenu)
    QList<QKeySequence> keys;      // the row's own keys
    std::function<void(CommandTarget&)> run;
    // A key alone may also take every key the platform has for a standard action (undo,
    // zoom), before its own; README.md names the first of them.
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    // What the shortcut or the menu item takes.
    QList<QKeySequence> allKeys() const;
};

// The window's commands: the menu's items in its order, then the keys alone.
std::vector<Command> WindowCommands();

class CommandTable {
  public:
    explicit CommandTable(std::vector<Command> rows);
    CommandTable(const CommandTable&) = delete;
    CommandTable& operator=(const CommandTable&) = delete;
    // The "file" menu into the bar and a shortcut of the window for each key alone; each
    // activation is handed to activate with its row.
    void build(QWidget& window, QMenuBar& bar, const std::function<void(const Command&)>& activate);
    std::span<const Command> rows() const { return rows_; }
    // The row of a menu item or of a name, or null.
    const Command* menuItem(int id) const;
    const Command* named(std::string_view name) const;
    // The menu item's action once built, or null.
    QAction* action(int menuItem) const;

  private:
    std::vector<Command> rows_;
    std::vector<QAction*> actions_;  // by row; null for a key alone
};

// The event that runs the row through the routing table; without a row, an event of no kind.
Event CommandEvent(const Command* row);

}  // namespace karvo
