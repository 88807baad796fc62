// The shell's resources: command identifiers, the string table, menus 128 and 129, the
// accelerator table and the toolbar, as data the frames build their Qt objects from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <QKeySequence>
#include <QList>
#include <QString>

// Command identifiers keep the numbers the resources and stored settings know them by.
inline constexpr int32_t ID_SEPARATOR = 0;
inline constexpr int32_t ID_VIEW_TEXT = 32772;
inline constexpr int32_t ID_VIEW_RAW = 32773;
inline constexpr int32_t ID_VIEW_HTML = 32774;
inline constexpr int32_t ID_VIEW_RENDERED = 32775;
inline constexpr int32_t ID_VIEW_ZOOM_IN = 32776;
inline constexpr int32_t ID_VIEW_ZOOM_OUT = 32777;
inline constexpr int32_t ID_VIEW_ZOOM_RESET = 32778;
inline constexpr int32_t ID_EDIT_FIND_NEXT = 32779;
inline constexpr int32_t ID_EDIT_FIND_PREVIOUS = 32780;
inline constexpr int32_t ID_FILE_SAVE_ATTACHMENT = 32781;
inline constexpr int32_t ID_FILE_SAVE_ALL_ATTACHMENTS = 32782;
inline constexpr int32_t ID_ATTACHMENT_OPEN = 32783;
// The Character Set submenu of the View menu, its Automatic row and one row per character set.
inline constexpr int32_t ID_VIEW_CHARSET = 32784;
inline constexpr int32_t ID_VIEW_CHARSET_AUTO = 32785;
inline constexpr int32_t ID_VIEW_CHARSET_FIRST = 32786;
inline constexpr int32_t ID_VIEW_CHARSET_LAST = 32802;
// Wraps the body pane's long lines at the pane's edge, or lets them run on.
inline constexpr int32_t ID_VIEW_WRAP = 32803;
// Selects the bytes of the tree pane's item in the Raw view, switching to it.
inline constexpr int32_t ID_VIEW_SHOW_IN_RAW = 32804;
// Lists the messages of a Maildir or a folder tree.
inline constexpr int32_t ID_FILE_OPEN_FOLDER = 32850;
inline constexpr int32_t ID_FILE_NEW = 57600;
inline constexpr int32_t ID_FILE_OPEN = 57601;
inline constexpr int32_t ID_FILE_CLOSE = 57602;
inline constexpr int32_t ID_FILE_SAVE = 57603;
inline constexpr int32_t ID_FILE_SAVE_AS = 57604;
inline constexpr int32_t ID_FILE_PRINT = 57607;
inline constexpr int32_t ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int32_t ID_FILE_MRU_FILE1 = 57616;
inline constexpr int32_t ID_FILE_MRU_LAST = 57631;
inline constexpr int32_t ID_EDIT_COPY = 57634;
inline constexpr int32_t ID_EDIT_CUT = 57635;
inline constexpr int32_t ID_EDIT_FIND = 57636;
inline constexpr int32_t ID_EDIT_PASTE = 57637;
inline constexpr int32_t ID_EDIT_UNDO = 57643;
inline constexpr int32_t ID_WINDOW_NEW = 57648;
inline constexpr int32_t ID_WINDOW_ARRANGE = 57649;
inline constexpr int32_t ID_WINDOW_CASCADE = 57650;
inline constexpr int32_t ID_WINDOW_TILE_HORZ = 57651;
inline constexpr int32_t ID_WINDOW_SPLIT = 57653;
inline constexpr int32_t ID_APP_ABOUT = 57664;
inline constexpr int32_t ID_APP_EXIT = 57665;
inline constexpr int32_t ID_NEXT_PANE = 57680;
inline constexpr int32_t ID_PREV_PANE = 57681;
inline constexpr int32_t ID_INDICATOR_CAPS = 59137;
inline constexpr int32_t ID_INDICATOR_NUM = 59138;
inline constexpr int32_t ID_INDICATOR_SCRL = 59139;
inline constexpr int32_t ID_VIEW_TOOLBAR = 59392;
inline constexpr int32_t ID_VIEW_STATUS_BAR = 59393;

inline constexpr int32_t IDR_MAINFRAME = 128;
inline constexpr int32_t IDR_QUORLENTYPE = 129;
inline constexpr int32_t IDD_ABOUTBOX = 100;
inline constexpr int32_t AFX_IDS_APP_TITLE = 57344;
inline constexpr int32_t AFX_IDS_IDLEMESSAGE = 57345;
inline constexpr int32_t IDP_OLE_INIT_FAILED = 100;

inline constexpr int32_t kRecentFileCount = 16;

// One entry of a menu: a command and its text as the menu shows it ("&New\tCtrl+N"), or a
// separator (ID_SEPARATOR).
struct MenuItem {
    int32_t id;
    const char* text;
};

// A row of the Character Set submenu: the character set the text is read in instead of the
// one the message names.
struct CharsetChoice {
    int32_t id;
    const char* text;
    uint32_t codePage;
};

struct MenuPopup {
    const char* title;
    std::span<const MenuItem> items;
};

namespace resources {

// The text of a string-table entry, or an empty text for an identifier the table lacks.
QString LoadString(int32_t id);

// The status-bar prompt of a command (its string before "\n") and its tooltip (the text after
// "\n"; empty where the string has none).
QString CommandPrompt(int32_t id);
QString CommandTooltip(int32_t id);

// The menu bar while no document is open (IDR_MAINFRAME) and while a document window is
// (IDR_QUORLENTYPE).
std::span<const MenuPopup> Menu(int32_t menuId);

// The keys that invoke a command, the first being the one the menus show.
QList<QKeySequence> Accelerators(int32_t id);
// The commands of accelerator table 128, in table order, without repeats.
std::span<const int32_t> AcceleratedCommands();
// The keys of the viewer's later commands (view modes, find, zoom, print), which accelerator
// table 128 does not hold; the menus show them beside the command's text.
QList<QKeySequence> ViewerKeys(int32_t id);

// The rows of the Character Set submenu after Automatic, in menu order.
std::span<const CharsetChoice> CharsetChoices();
// The code page of a Character Set command; none for Automatic and for any other command.
std::optional<uint32_t> CharsetCodePage(int32_t id);
inline bool IsCharsetCommand(int32_t id) {
    return id >= ID_VIEW_CHARSET_AUTO && id <= ID_VIEW_CHARSET_LAST;
}

// Toolbar 128: its buttons in order, ID_SEPARATOR between groups.
std::span<const int32_t> ToolbarButtons();
// The image of a toolbar button, from the application's resources.
QString ToolbarImage(int32_t id);

// The fields of the message documents' description (window title, document name, new-file name,
// filter name, extension, type identifier, type name).
enum class DocString {
    WindowTitle,
    DocName,
    FileNewName,
    FilterName,
    FilterExt,
    RegFileTypeId,
    RegFileTypeName
};
QString DocTemplateString(DocString index);

}  // namespace resources
