/*
 * Builds the window's commands as rows (a name, a menu id, a label, a place, a separator flag,
 * keys and what to run) and turns them into Qt's actions and shortcuts. WindowCommands lists the
 * file menu's rows first, the export rows in the middle, then the keys that have no menu item.
 * CommandTable::build walks the rows in that order: menu rows become QActions in the "file" menu
 * or its "export" submenu, the others become QShortcuts on the window. Lookups by menu id or name
 * return pointers into the table's own rows, and CommandEvent wraps such a pointer in an Event.
 */
#include "app/commands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

#include "app/canvas_session.h"
#include "app/canvas_tools.h"
#include "app/ids.h"
#include "app/tooltips.h"
#include "files/export_formats.h"

namespace karvo {
namespace {

using BrushChange = CanvasSession::BrushChange;

// The formats the window exports, each an item of the "export" submenu with its fixed id and
// key; the format's own texts come from its row of the format table.
struct ExportItem {
    std::string_view format;
    int menuItem;
    QKeyCombination key;
};
// Their order here is their order in the export submenu; an entry whose format the table lacks
// makes no row.
const ExportItem kExportItems[] = {
    {"ans", kMenuExportAnsi, Qt::CTRL | Qt::Key_E},
    {"png", kMenuExportPng, Qt::CTRL | Qt::SHIFT | Qt::Key_E},
};

// The length is passed explicitly, so the view need not end in a null character.
QString QStringOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A key that is a character of the keyboard: a digit, '-', '=' or a capital letter.
QKeySequence CharacterKey(char c) {
    // Qt's key codes for digits and capital letters equal their ASCII codes ('B' is 0x42,
    // Qt::Key_B), so the cast is exact only for those; a lowercase letter would give a different
    // key.
    return QKeySequence(QKeyCombination(static_cast<Qt::Key>(c)));
}

}  // namespace

// The platform's keys for the standard action, with the row's own added where it lacks them.
QList<QKeySequence> Command::allKeys() const {
    // A row with no standard action has only its own keys.
    if (standard == QKeySequence::UnknownKey) return keys;
    // The platform's bindings come first, so the first of them is the primary key shown in a menu;
    // a row key already among them is not added twice (zoom in: ZoomIn's keys, then Ctrl++ and
    // Ctrl+= where missing).
    QList<QKeySequence> all = QKeySequence::keyBindings(standard);
    for (const QKeySequence& k : keys) {
        if (!all.contains(k)) all.append(k);
    }
    return all;
}

std::vector<Command> WindowCommands() {
    using W = CommandTarget;
    const MenuPlace file = MenuPlace::File;
    std::vector<Command> rows = {
        {"new", kMenuNew, "new", file, false, {QKeySequence(QKeySequence::New)}, &W::newPicture},
        {"open", kMenuOpen, "open", file, false, {QKeySequence(QKeySequence::Open)}, &W::openFile},
        {"save", kMenuSave, "save", file, false, {QKeySequence(QKeySequence::Save)}, &W::saveFile},
    };
    // Only the first export row carries separatorBefore, which build reads once, when it creates
    // the submenu.
    bool firstExport = true;
    for (const ExportItem& item : kExportItems) {
        const ExportFormat* format = FindExportFormat(item.format);
        // A skipped format leaves its menu id with no row, so menuItem and action find nothing for
        // it.
        if (!format) continue;
        rows.push_back({"export " + std::string(item.format),
                        item.menuItem,
                        QStringOf(format->menu.label),
                        MenuPlace::Export,
                        firstExport,
                        {QKeySequence(item.key)},
                        [format](CommandTarget& w) { w.exportAs(*format); }});
        firstExport = false;
    }
    // The rest of the file menu; quit and about, like erase temporary file, each get a separator
    // before them.
    rows.insert(
        rows.end(),
        {
            {"reference image",
             kMenuReferenceImage,
             "reference image\u2026",
             file,
             false,
             {},
             &W::openReference},
            {"drop reference image",
             kMenuDropReferenceImage,
             "drop reference image",
             file,
             false,
             {},
             &W::dropReference},
            {"reference image to steps",
             kMenuReferenceToSteps,
             "reference image to steps",
             file,
             false,
             {QKeySequence(Qt::CTRL | Qt::Key_I)},
             [](W& w) { w.referenceToSteps(false); }},
            {"reference image to steps of the ramp",
             kMenuReferenceToRampSteps,
             "reference image to steps of the ramp",
             file,
             false,
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
             [](W& w) { w.referenceToSteps(true); }},
            {"erase temporary file",
             kMenuEraseTemporaryFile,
             "erase temporary file",
             file,
             true,
             {},
             &W::eraseTemporaryFile},
            {"quit", kMenuQuit, "quit", file, true, {QKeySequence(Qt::CTRL | Qt::Key_Q)}, &W::quit},
            {"about", kMenuAbout, "about", file, true, {}, &W::about},
        });

    // The keys of the window alone.
    const auto key = [&rows](std::string name, QList<QKeySequence> keys,
                             std::function<void(CommandTarget&)> run,
                             QKeySequence::StandardKey standard = QKeySequence::UnknownKey) {
        // Menu id -1 keeps these rows out of menuItem and action, and MenuPlace::None makes build
        // give them a QShortcut instead of a menu item.
        rows.push_back({std::move(name),
                        -1,
                        {},
                        MenuPlace::None,
                        false,
                        std::move(keys),
                        std::move(run),
                        standard});
    };
    // No own keys: allKeys gives undo the platform's Undo bindings alone.
    key("undo", {}, &W::undo, QKeySequence::Undo);
    key("redo", {QKeySequence(Qt::CTRL | Qt::Key_Y)}, &W::redo, QKeySequence::Redo);
    key("brush larger", {QKeySequence(Qt::Key_BracketRight)},
        [](W& w) { w.session().changeBrush(BrushChange::Larger); });
    key("brush smaller", {QKeySequence(Qt::Key_BracketLeft)},
        [](W& w) { w.session().changeBrush(BrushChange::Smaller); });
    key("brush shape", {QKeySequence(Qt::Key_B)},
        [](W& w) { w.session().changeBrush(BrushChange::Shape); });
    key("mirror", {QKeySequence(Qt::Key_M)},
        [](W& w) { w.session().changeBrush(BrushChange::Mirror); });
    key("symmetry", {QKeySequence(Qt::SHIFT | Qt::Key_M)},
        [](W& w) { w.session().changeBrush(BrushChange::Symmetry); });
    key("axis left", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)},
        [](W& w) { w.session().moveAxes(-1, 0); });
    key("axis right", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)},
        [](W& w) { w.session().moveAxes(1, 0); });
    key("axis up", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)},
        [](W& w) { w.session().moveAxes(0, -1); });
    key("axis down", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)},
        [](W& w) { w.session().moveAxes(0, 1); });
    // One row per step, named "step 0" up to "step kStepCount-1", each keyed by the character at
    // its index in kStepKeys.
    for (int step = 0; step < kStepCount; ++step) {
        key("step " + std::to_string(step),
            {CharacterKey(kStepKeys[static_cast<std::size_t>(step)])},
            [step](W& w) { w.chooseStep(step); });
    }
    const std::span<const ToolDescriptor> tools = Tools();
    // A tool is chosen by its position in Tools(), captured as an int, so the order of that list
    // decides which index each key sends.
    for (std::size_t item = 0; item < tools.size(); ++item) {
        key("tool " + std::string(tools[item].name), {CharacterKey(tools[item].key)},
            [item = static_cast<int>(item)](W& w) { w.chooseTool(item); });
    }
    // The blocks, the fill and the gradient's smoothing.
    key("fill", {QKeySequence(Qt::Key_F)}, [](W& w) { w.session().toggleFill(); });
    key("smoothing", {QKeySequence(Qt::Key_T)}, [](W& w) { w.session().toggleSmoothing(); });
    key("escape", {QKeySequence(Qt::Key_Escape)}, [](W& w) { w.session().escape(); });
    key("enter", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
        [](W& w) { w.session().enter(); });
    key("delete", {QKeySequence(Qt::Key_Delete)}, [](W& w) { w.session().erase(); });
    key("flip left to right", {QKeySequence(Qt::Key_H)},
        [](W& w) { w.session().flip(FlipAxis::LeftRight); });
    key("flip top to bottom", {QKeySequence(Qt::Key_V)},
        [](W& w) { w.session().flip(FlipAxis::TopBottom); });
    key("select all", {QKeySequence(Qt::CTRL | Qt::Key_A)}, [](W& w) { w.session().selectAll(); });
    key("copy", {QKeySequence(Qt::CTRL | Qt::Key_C)}, [](W& w) { w.session().copy(); });
    key("cut", {QKeySequence(Qt::CTRL | Qt::Key_X)}, [](W& w) { w.session().cut(); });
    key("paste", {QKeySequence(Qt::CTRL | Qt::Key_V)}, [](W& w) { w.session().paste(); });
    // The view.
    key(
        "zoom in", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [](W& w) { w.zoomBy(1); }, QKeySequence::ZoomIn);
    key(
        "zoom out", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [](W& w) { w.zoomBy(-1); },
        QKeySequence::ZoomOut);
    key("zoom 1:1", {QKeySequence(Qt::CTRL | Qt::Key_0)}, &W::zoomToOne);
    key("page up", {QKeySequence(Qt::Key_PageUp)}, [](W& w) { w.scrollView(ViewScroll::PageUp); });
    key("page down", {QKeySequence(Qt::Key_PageDown)},
        [](W& w) { w.scrollView(ViewScroll::PageDown); });
    key("top", {QKeySequence(Qt::Key_Home)}, [](W& w) { w.scrollView(ViewScroll::ToTheTop); });
    key("end", {QKeySequence(Qt::Key_End)}, [](W& w) { w.scrollView(ViewScroll::ToTheEnd); });
    key("reference opacity", {QKeySequence(Qt::Key_O)}, &W::cycleReferenceOpacity);
    key("reference shown", {QKeySequence(Qt::Key_R)}, &W::toggleReferenceShown);
    return rows;
}

// One action slot per row, all null until build; slots of shortcut-only rows stay null.
CommandTable::CommandTable(std::vector<Command> rows)
    : rows_(std::move(rows)), actions_(rows_.size(), nullptr) {}

void CommandTable::build(QWidget& window, QMenuBar& bar,
                         const std::function<void(const Command&)>& activate) {
    // Rows are added in table order, so the export submenu lands in the file menu where the first
    // export row stands.
    QMenu* file = bar.addMenu("file");
    QMenu* exports = nullptr;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Command& row = rows_[i];
        // The row is captured by reference into rows_, so activate receives the table's own row,
        // the same pointer that menuItem and named return.
        const auto run = [&row, activate] { activate(row); };
        if (row.place == MenuPlace::None) {
            auto* shortcut = new QShortcut(&window);
            shortcut->setKeys(row.allKeys());
            // The shortcut fires while the window is active, whichever child has focus.
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, &window, run);
            continue;
        }
        QMenu* menu = file;
        if (row.place == MenuPlace::Export) {
            if (!exports) {
                // A later export row's separatorBefore is never read, since the submenu already
                // exists.
                if (row.separatorBefore) file->addSeparator();
                exports = file->addMenu("export");
            }
            menu = exports;
        } else if (row.separatorBefore) {
            file->addSeparator();
        }
        QAction* action = menu->addAction(row.label, &window, run);
        action->setShortcuts(row.allKeys());
        action->setShortcutContext(Qt::WindowShortcut);
        // Kept at the row's index so that action() can pair a row with its QAction.
        actions_[i] = action;
    }
}

// Linear search returning the first match; the id check skips rows with -1, so a negative id finds
// nothing.
const Command* CommandTable::menuItem(int id) const {
    for (const Command& row : rows_) {
        if (row.menuItem >= 0 && row.menuItem == id) return &row;
    }
    return nullptr;
}

// Linear search; with two rows of one name the first is returned.
const Command* CommandTable::named(std::string_view name) const {
    for (const Command& row : rows_) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// Null before build has run, and for any id no menu row holds.
QAction* CommandTable::action(int menuItem) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].menuItem >= 0 && rows_[i].menuItem == menuItem) return actions_[i];
    }
    return nullptr;
}

// A null row gives a default Event; otherwise the event carries the pointer into the table's rows,
// not a copy of the row.
Event CommandEvent(const Command* row) {
    if (!row) return Event{};
    Event event{EventKind::Command};
    event.command = row;
    return event;
}

}  // namespace karvo
