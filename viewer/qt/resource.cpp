/*
 * Holds the shell's texts, menus, keys, character sets and toolbar as constant tables, and answers
 * lookups in them by command identifier. Menus, toolbar and character sets are handed out as spans
 * over the tables themselves, which live as long as the program, while texts and key lists are
 * built anew on each call. Prompts, tooltips and the document description are all cut from one
 * string table, where newlines separate the fields. A command is tied together only by its
 * identifier, so adding one can mean a row in several tables.
 */
#include "viewer/qt/resource.h"

#include <algorithm>
#include <array>

namespace resources {
namespace {

// For a command the text is the status-bar prompt, then optionally a newline and the tooltip.
// Lookup does not depend on the order of rows, but each identifier should stand only once, as the
// first match wins.
struct StringEntry {
    int32_t id;
    const char* text;
};

// The string table; the prompts of the standard commands are the framework's English ones.
constexpr StringEntry kStrings[] = {
    {IDP_OLE_INIT_FAILED,
     "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {IDR_MAINFRAME, "Quorlen"},
    {IDR_QUORLENTYPE,
     "\nQuorlen\nQuorlen\nEmail Files (*.eml)\n.eml\nQuorlen.Document\nQuorlen.Document"},
    {ID_VIEW_TEXT, "View the Text body of the message, if any"},
    {ID_VIEW_RAW, "View the Raw message text"},
    {ID_VIEW_HTML, "View the HTML body of  the message, if any"},
    {ID_VIEW_RENDERED,
     "View the HTML body of the message as a page, without remote content\nRendered"},
    {ID_VIEW_ZOOM_IN, "Make the message text larger\nZoom In"},
    {ID_VIEW_ZOOM_OUT, "Make the message text smaller\nZoom Out"},
    {ID_VIEW_ZOOM_RESET, "Show the message text at its normal size\nReset Zoom"},
    {ID_VIEW_WRAP, "Wrap long lines at the edge of the pane\nWrap Lines"},
    {ID_VIEW_SHOW_IN_RAW, "Select the bytes of this item in the Raw view\nShow in Raw View"},
    {ID_VIEW_CHARSET_AUTO, "Read the message in the character sets it names\nAutomatic"},
    {ID_EDIT_FIND_NEXT, "Find the next occurrence of the text\nFind Next"},
    {ID_EDIT_FIND_PREVIOUS, "Find the previous occurrence of the text\nFind Previous"},
    {ID_FILE_PRINT, "Print the active document\nPrint"},
    {ID_FILE_SAVE_ATTACHMENT, "Save the selected attachment to a file\nSave Attachment As"},
    {ID_FILE_SAVE_ALL_ATTACHMENTS, "Save every attachment into a folder\nSave All Attachments"},
    {ID_ATTACHMENT_OPEN, "Open the attachment with its application\nOpen Attachment"},
    {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
    {AFX_IDS_APP_TITLE, "Quorlen"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_OPEN_FOLDER, "List the messages of a Maildir or a folder\nOpen Folder"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {57632, "Erase the selection\nErase"},
    {57633, "Erase everything\nErase All"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {57636, "Find the specified text\nFind"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {57640, "Repeat the last action\nRepeat"},
    {57641, "Replace specific text with different text\nReplace"},
    {57642, "Select the entire document\nSelect All"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {57644, "Redo the previously undone action\nRedo"},
    {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {57652, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {59136, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {59140, "OVR"},
    {59141, "REC"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {61184, "Change the window size"},
    {61185, "Change the window position"},
    {61186, "Reduce the window to an icon"},
    {61187, "Enlarge the window to full size"},
    {61188, "Switch to the next document window"},
    {61189, "Switch to the previous document window"},
    {61190, "Close the active window and prompts to save the documents"},
    {61202, "Restore the window to normal size"},
    {61203, "Activate Task List"},
};

// In a menu text '&' marks the mnemonic and a tab sets off the key shown beside it. That key is
// only text here; the key that works comes from the accelerator table, so the two must be changed
// together.
constexpr MenuItem kFile128[] = {
    {ID_FILE_NEW, "&New\tCtrl+N"},
    {ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {ID_FILE_OPEN_FOLDER, "Open &Folder..."},
    {ID_SEPARATOR, nullptr},
    {ID_FILE_MRU_FILE1, "Recent File"},
    {ID_SEPARATOR, nullptr},
    {ID_FILE_CLOSE, "&Close"},
    {ID_APP_EXIT, "E&xit"},
};
constexpr MenuItem kView128[] = {
    {ID_VIEW_TOOLBAR, "&Toolbar"},
    {ID_VIEW_STATUS_BAR, "&Status Bar"},
    {ID_WINDOW_SPLIT, "S&plit"},
};
// Both menu bars use this one popup, so a row added here shows up with and without an open
// document.
constexpr MenuItem kHelp[] = {
    {ID_APP_ABOUT, "&About Quorlen..."},
};

constexpr MenuItem kFile129[] = {
    {ID_FILE_NEW, "&New\tCtrl+N"},
    {ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {ID_FILE_OPEN_FOLDER, "Open &Folder..."},
    {ID_FILE_CLOSE, "&Close"},
    {ID_FILE_SAVE, "&Save\tCtrl+S"},
    {ID_FILE_SAVE_AS, "Save &As..."},
    {ID_SEPARATOR, nullptr},
    {ID_FILE_MRU_FILE1, "Recent File"},
    {ID_SEPARATOR, nullptr},
    {ID_APP_EXIT, "E&xit"},
    {ID_SEPARATOR, nullptr},
    {ID_FILE_PRINT, "&Print..."},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
    {ID_SEPARATOR, nullptr},
    {ID_FILE_SAVE_ATTACHMENT, "Save A&ttachment As..."},
    {ID_FILE_SAVE_ALL_ATTACHMENTS, "Save A&ll Attachments..."},
};
// The find rows carry no key text, because their keys stand in kViewerKeys and reach the menu
// through the commands' shortcuts.
constexpr MenuItem kEdit129[] = {
    {ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
    {ID_SEPARATOR, nullptr},
    {ID_EDIT_CUT, "Cu&t\tCtrl+X"},
    {ID_EDIT_COPY, "&Copy\tCtrl+C"},
    {ID_EDIT_PASTE, "&Paste\tCtrl+V"},
    {ID_SEPARATOR, nullptr},
    {ID_EDIT_FIND, "&Find..."},
    {ID_EDIT_FIND_NEXT, "Find &Next"},
    {ID_EDIT_FIND_PREVIOUS, "Find Pre&vious"},
};
// The last row stands for a whole submenu; its entries come from kCharsetChoices and not from this
// table.
constexpr MenuItem kView129[] = {
    {ID_VIEW_TOOLBAR, "&Toolbar"},
    {ID_VIEW_STATUS_BAR, "&Status Bar"},
    {ID_WINDOW_SPLIT, "S&plit"},
    {ID_SEPARATOR, nullptr},
    {ID_VIEW_TEXT, "T&ext"},
    {ID_VIEW_HTML, "&HTML"},
    {ID_VIEW_RENDERED, "Ren&dered"},
    {ID_VIEW_RAW, "&Raw"},
    {ID_VIEW_WRAP, "&Wrap Lines"},
    {ID_SEPARATOR, nullptr},
    {ID_VIEW_ZOOM_IN, "Zoom &In"},
    {ID_VIEW_ZOOM_OUT, "Zoom &Out"},
    {ID_VIEW_ZOOM_RESET, "Reset &Zoom"},
    {ID_SEPARATOR, nullptr},
    {ID_VIEW_CHARSET, "&Character Set"},
};
constexpr MenuItem kWindow129[] = {
    {ID_WINDOW_NEW, "&New Window"}, {ID_WINDOW_CASCADE, "&Cascade"},
    {ID_WINDOW_TILE_HORZ, "&Tile"}, {ID_WINDOW_ARRANGE, "&Arrange Icons"},
    {ID_WINDOW_SPLIT, "S&plit"},
};

constexpr MenuPopup kMenu128[] = {
    {"&File", kFile128},
    {"&View", kView128},
    {"&Help", kHelp},
};
constexpr MenuPopup kMenu129[] = {
    {"&File", kFile129},     {"&Edit", kEdit129}, {"&View", kView129},
    {"&Window", kWindow129}, {"&Help", kHelp},
};

// The row order is the menu order. Identifiers run on from ID_VIEW_CHARSET_FIRST without a gap,
// since IsCharsetCommand accepts the whole range by its two ends.
constexpr CharsetChoice kCharsetChoices[] = {
    {ID_VIEW_CHARSET_FIRST + 0, "UTF-8", 65001},
    {ID_VIEW_CHARSET_FIRST + 1, "ISO-8859-1", 28591},
    {ID_VIEW_CHARSET_FIRST + 2, "ISO-8859-2", 28592},
    {ID_VIEW_CHARSET_FIRST + 3, "ISO-8859-5", 28595},
    {ID_VIEW_CHARSET_FIRST + 4, "ISO-8859-15", 28605},
    {ID_VIEW_CHARSET_FIRST + 5, "KOI8-R", 20866},
    {ID_VIEW_CHARSET_FIRST + 6, "KOI8-U", 21866},
    {ID_VIEW_CHARSET_FIRST + 7, "windows-1250", 1250},
    {ID_VIEW_CHARSET_FIRST + 8, "windows-1251", 1251},
    {ID_VIEW_CHARSET_FIRST + 9, "windows-1252", 1252},
    {ID_VIEW_CHARSET_FIRST + 10, "windows-874", 874},
    {ID_VIEW_CHARSET_FIRST + 11, "Shift_JIS", 932},
    {ID_VIEW_CHARSET_FIRST + 12, "EUC-JP", 20932},
    {ID_VIEW_CHARSET_FIRST + 13, "ISO-2022-JP", 50220},
    {ID_VIEW_CHARSET_FIRST + 14, "GB18030", 54936},
    {ID_VIEW_CHARSET_FIRST + 15, "Big5", 950},
    // CP949 holds all of EUC-KR, as Windows reads it.
    {ID_VIEW_CHARSET_FIRST + 16, "EUC-KR", 949},
};
// Ties the row count to the identifier range: 32802 - 32786 + 1 = 17 rows. It checks the count
// only, not the identifiers in the rows. The next number, 32803, already belongs to ID_VIEW_WRAP,
// so the range cannot simply grow at its end.
static_assert(std::size(kCharsetChoices) == ID_VIEW_CHARSET_LAST - ID_VIEW_CHARSET_FIRST + 1);

// One key for one command; a command with several keys has several rows.
struct Accelerator {
    int32_t id;
    QKeyCombination key;
};

// Where a command has two keys, the earlier row is the one the menus show, so Ctrl+Z has to stay
// before Alt+Backspace for ID_EDIT_UNDO.
constexpr Accelerator kAccelerators[] = {
    {ID_FILE_NEW, Qt::CTRL | Qt::Key_N},         {ID_FILE_OPEN, Qt::CTRL | Qt::Key_O},
    {ID_FILE_SAVE, Qt::CTRL | Qt::Key_S},        {ID_EDIT_UNDO, Qt::CTRL | Qt::Key_Z},
    {ID_EDIT_CUT, Qt::CTRL | Qt::Key_X},         {ID_EDIT_COPY, Qt::CTRL | Qt::Key_C},
    {ID_EDIT_PASTE, Qt::CTRL | Qt::Key_V},       {ID_EDIT_UNDO, Qt::ALT | Qt::Key_Backspace},
    {ID_EDIT_CUT, Qt::SHIFT | Qt::Key_Delete},   {ID_EDIT_COPY, Qt::CTRL | Qt::Key_Insert},
    {ID_EDIT_PASTE, Qt::SHIFT | Qt::Key_Insert}, {ID_NEXT_PANE, QKeyCombination(Qt::Key_F6)},
    {ID_PREV_PANE, Qt::SHIFT | Qt::Key_F6},
};

// The distinct commands of kAccelerators in order of first appearance, 9 for its 13 rows. The list
// is kept by hand and nothing checks it against that table, so a new command there needs an entry
// here too.
constexpr int32_t kAcceleratedCommands[] = {
    ID_FILE_NEW,  ID_FILE_OPEN,  ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_CUT,
    ID_EDIT_COPY, ID_EDIT_PASTE, ID_NEXT_PANE, ID_PREV_PANE,
};

// Keys of the later commands: the menus list them from the commands' shortcuts.
constexpr Accelerator kViewerKeys[] = {
    {ID_VIEW_TEXT, Qt::CTRL | Qt::Key_1},
    {ID_VIEW_HTML, Qt::CTRL | Qt::Key_2},
    {ID_VIEW_RAW, Qt::CTRL | Qt::Key_3},
    {ID_VIEW_RENDERED, Qt::CTRL | Qt::Key_4},
    {ID_EDIT_FIND, Qt::CTRL | Qt::Key_F},
    {ID_EDIT_FIND_NEXT, QKeyCombination(Qt::Key_F3)},
    {ID_EDIT_FIND_PREVIOUS, Qt::SHIFT | Qt::Key_F3},
    {ID_VIEW_ZOOM_IN, Qt::CTRL | Qt::Key_Plus},
    {ID_VIEW_ZOOM_IN, Qt::CTRL | Qt::Key_Equal},
    {ID_VIEW_ZOOM_OUT, Qt::CTRL | Qt::Key_Minus},
    {ID_VIEW_ZOOM_RESET, Qt::CTRL | Qt::Key_0},
    {ID_FILE_PRINT, Qt::CTRL | Qt::Key_P},
};

// Every entry other than a separator has a row in kToolbarImages; a new button needs one as well,
// or its image path comes back empty.
constexpr int32_t kToolbar[] = {
    ID_FILE_NEW,  ID_FILE_OPEN,  ID_FILE_SAVE, ID_SEPARATOR,  ID_EDIT_CUT,
    ID_EDIT_COPY, ID_EDIT_PASTE, ID_SEPARATOR, ID_FILE_PRINT, ID_APP_ABOUT,
    ID_SEPARATOR, ID_VIEW_HTML,  ID_VIEW_TEXT, ID_VIEW_RAW,
};

struct ToolbarImageEntry {
    int32_t id;
    const char* path;
};

// The ":/" prefix makes Qt read these from the resources built into the program, not from the
// disk.
constexpr ToolbarImageEntry kToolbarImages[] = {
    {ID_FILE_NEW, ":/toolbar/new.png"},     {ID_FILE_OPEN, ":/toolbar/open.png"},
    {ID_FILE_SAVE, ":/toolbar/save.png"},   {ID_EDIT_CUT, ":/toolbar/cut.png"},
    {ID_EDIT_COPY, ":/toolbar/copy.png"},   {ID_EDIT_PASTE, ":/toolbar/paste.png"},
    {ID_FILE_PRINT, ":/toolbar/print.png"}, {ID_APP_ABOUT, ":/toolbar/about.png"},
    {ID_VIEW_HTML, ":/toolbar/html.png"},   {ID_VIEW_TEXT, ":/toolbar/text.png"},
    {ID_VIEW_RAW, ":/toolbar/raw.png"},
};

// Compares numbers, so the row written as 57636 serves ID_EDIT_FIND too. Gives null when no row
// matches, which LoadString turns into an empty text.
const char* FindString(int32_t id) {
    const auto* it = std::find_if(std::begin(kStrings), std::end(kStrings),
                                  [id](const StringEntry& e) { return e.id == id; });
    return it == std::end(kStrings) ? nullptr : it->text;
}

}  // namespace

QString LoadString(int32_t id) {
    const char* text = FindString(id);
    // The table is read as Latin-1, so a character beyond ASCII typed into a UTF-8 source would
    // come out as several wrong ones.
    return text ? QString::fromLatin1(text) : QString();
}

// The recent-file slots share one prompt, which has no tooltip line.
QString CommandPrompt(int32_t id) {
    // The slots run from 57616 to 57631, 16 in all, the same number as kRecentFileCount.
    if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) {
        return QStringLiteral("Open this document");
    }
    // Field 0 is all that stands before the first newline, or the whole string when there is none.
    return LoadString(id).section(QLatin1Char('\n'), 0, 0);
}

QString CommandTooltip(int32_t id) {
    if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) {
        return {};
    }
    // Field 1 ends at a second newline, if any. ID_FILE_OPEN_FOLDER gives "Open Folder";
    // ID_VIEW_RAW has no newline and so gives an empty tooltip.
    return LoadString(id).section(QLatin1Char('\n'), 1, 1);
}

std::span<const MenuPopup> Menu(int32_t menuId) {
    // Any other identifier gets the menu for no open document, so the result is never an empty
    // menu bar.
    if (menuId == IDR_QUORLENTYPE) {
        return kMenu129;
    }
    return kMenu128;
}

namespace {

// Collects every matching row in table order, which is what lets callers take the first key as the
// one to show. A command without a row gives an empty list.
QList<QKeySequence> KeysOf(std::span<const Accelerator> table, int32_t id) {
    QList<QKeySequence> keys;
    for (const Accelerator& a : table) {
        if (a.id == id) {
            keys.append(QKeySequence(a.key));
        }
    }
    return keys;
}

}  // namespace

// ID_EDIT_COPY, for example, gives Ctrl+C and then Ctrl+Insert.
QList<QKeySequence> Accelerators(int32_t id) {
    return KeysOf(kAccelerators, id);
}

// No command stands in both key tables, so asking only one of them misses the other's commands.
// ID_VIEW_ZOOM_IN gives Ctrl with Plus, then Ctrl with Equal.
QList<QKeySequence> ViewerKeys(int32_t id) {
    return KeysOf(kViewerKeys, id);
}

std::span<const int32_t> AcceleratedCommands() {
    return kAcceleratedCommands;
}

std::span<const CharsetChoice> CharsetChoices() {
    return kCharsetChoices;
}

// ID_VIEW_CHARSET_FIRST + 7 gives 1250, for example. Automatic has no row and so gives nothing,
// although IsCharsetCommand accepts it; a caller that must tell it from an unrelated command needs
// that test as well.
std::optional<uint32_t> CharsetCodePage(int32_t id) {
    for (const CharsetChoice& choice : kCharsetChoices) {
        if (choice.id == id) {
            return choice.codePage;
        }
    }
    return std::nullopt;
}

std::span<const int32_t> ToolbarButtons() {
    return kToolbar;
}

// Separators and commands without a button give an empty path.
QString ToolbarImage(int32_t id) {
    for (const ToolbarImageEntry& e : kToolbarImages) {
        if (e.id == id) {
            return QString::fromLatin1(e.path);
        }
    }
    return {};
}

// The enumerator's value is the field number, so DocString must keep the order of the fields in
// the string. That string begins with a newline, which makes field 0, WindowTitle, empty;
// FilterName is field 3, "Email Files (*.eml)", and FilterExt field 4, ".eml".
QString DocTemplateString(DocString index) {
    return LoadString(IDR_QUORLENTYPE)
        .section(QLatin1Char('\n'), static_cast<int>(index), static_cast<int>(index));
}

}  // namespace resources
