"""Walks the running reader through AT-SPI as a screen reader meets it.

Lists every control with its role and name and checks that each control the keyboard reaches is named;
types a novel's index address into the address entry, presses 阅读, picks the first chapter and presses
the novel-list tab through their actions, hearing the status line, the tabs, the title line and the
reading pane announce their changes; presses Ctrl+S and checks the download's save dialog and progress
window as a screen reader meets them, saving into BOOK_FOLDER; then presses the exit square.

    probe.py INDEX_ADDRESS BOOK_FOLDER
"""

import socket
import sys
import time
import urllib.parse

import pyatspi
from gi.repository import GLib

TIMEOUT_S = 20
NAME_CHANGED = "object:property-change:accessible-name"
SELECTED = "object:state-changed:selected"
TEXT_INSERTED = "object:text-changed:insert"
EVENTS = (NAME_CHANGED, "object:state-changed", "object:text-changed")

# What the reader must show, by role and name; each must be there exactly once.
EXPECTED = [
    ("push button", "阅读"),
    ("push button", "退出"),
    ("push button", "详情：打开主页"),
    ("page tab", "小说列表"),
    ("page tab", "章节列表"),
    ("text", "小说目录页面地址"),
    ("text", "章节内容"),
    ("text", "实际网页地址"),
    ("text", "当前章节地址"),
    ("list", "小说列表"),
    ("list", "章节列表"),
]


class ProbeFailure(Exception):
    pass


def fail(message):
    raise ProbeFailure(message)


def wait_for_port(address):
    parts = urllib.parse.urlsplit(address)

    def answers():
        try:
            socket.create_connection((parts.hostname, parts.port), timeout=1).close()
            return True
        except OSError:
            return False

    if not run_loop_until(answers, TIMEOUT_S):
        fail(f"the sample site at {parts.netloc} never answered")


def run_loop_until(condition, seconds):
    """Runs the AT-SPI event loop until condition() holds or the seconds pass; says whether it held."""
    if condition():
        return True
    loop = GLib.MainLoop()
    end = time.monotonic() + seconds
    raised = []

    def check():
        # An exception in a GLib callback would only be printed, and the loop would never end.
        try:
            held = condition()
        except Exception as error:  # pylint: disable=broad-except
            raised.append(error)
            held = True
        if held or time.monotonic() > end:
            loop.quit()
            return False
        return True

    GLib.timeout_add(20, check)
    loop.run()
    if raised:
        raise raised[0]
    return condition()


def reader_apps():
    apps = []
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.name == "mozhou-reader":
                apps.append(app)
        except GLib.GError:
            pass  # an application that ended while the desktop was being listed is gone
    return apps


def find_reader():
    if not run_loop_until(lambda: any(app.childCount > 0 for app in reader_apps()), TIMEOUT_S):
        fail("the reader never appeared on the accessibility bus")
    return reader_apps()[0]


def walk(node, depth=0):
    yield node, depth
    try:
        children = [child for child in node if child is not None]
    except GLib.GError:
        return  # gone while it was being listed: a row of a list that changes as a download goes on
    for child in children:
        yield from walk(child, depth + 1)


def actions_of(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return {}
    return {action.getName(i): action.getKeyBinding(i) for i in range(action.nActions)}


def describe(node, depth):
    states = node.getState()
    marks = [mark for state, mark in ((pyatspi.STATE_FOCUSABLE, "可聚焦"), (pyatspi.STATE_SELECTED, "已选中"))
             if states.contains(state)]
    if not states.contains(pyatspi.STATE_SHOWING):
        marks.append("不可见")
    actions = [f"{name}({keys})" if keys else name for name, keys in actions_of(node).items() if name != "SetFocus"]
    line = f"{'  ' * depth}{node.getRoleName()} “{node.name}”"
    if node.description:
        line += f" — {node.description}"
    if marks:
        line += f" [{' '.join(marks)}]"
    if actions:
        line += f" 动作: {', '.join(actions)}"
    return line


def list_controls(reader):
    controls = []
    for node, depth in walk(reader):
        try:
            # The list rows are the catalogue's titles; one line for each list says how many it holds.
            if node.getRoleName() == "list item":
                continue
            line = describe(node, depth)
            if node.getRoleName() == "list":
                line += f" ({node.childCount} 项)"
        except GLib.GError:
            continue  # gone since it was listed
        print(line)
        controls.append(node)
    return controls


def one(controls, role, name):
    matches = [c for c in controls if c.getRoleName() == role and c.name == name]
    if len(matches) != 1:
        fail(f"{len(matches)} controls with role {role!r} and name {name!r}, expected one")
    return matches[0]


def press(node, action_name="Press"):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == action_name:
            action.doAction(i)
            return
    fail(f"{node.getRoleName()} “{node.name}” has no {action_name} action")


def selected(node):
    return node.getState().contains(pyatspi.STATE_SELECTED)


def press_keys(modifiers, keysym):
    """Presses a key with modifiers held (an X modifier mask), as the keyboard would."""
    registry = pyatspi.Registry
    registry.generateKeyboardEvent(modifiers, None, pyatspi.KEY_LOCKMODIFIERS)
    registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    registry.generateKeyboardEvent(modifiers, None, pyatspi.KEY_UNLOCKMODIFIERS)


CONTROL_MASK = 4
KEYSYM_S = 0x73


def reader_window(roles, name_test):
    """The reader's top-level window of one of these roles whose name passes name_test, once it shows."""
    found = []

    def look():
        for app in reader_apps():
            for window in app:
                try:
                    if window is not None and window.getRoleName() in roles and name_test(window.name):
                        if window.getState().contains(pyatspi.STATE_SHOWING):
                            found[:] = [window]
                            return True
                except GLib.GError:
                    pass  # a window that closed while the windows were being listed
        return False

    if not run_loop_until(look, TIMEOUT_S):
        fail(f"no {roles} window came whose name fits; windows: "
             f"{[(w.getRoleName(), w.name) for app in reader_apps() for w in app if w is not None]}")
    return found[0]


def check_download_windows(window, controls, book_folder):
    """Ctrl+S on the listed book: the save dialog's title box is named, and the progress window is a window
    with its title whose progress bar and missing-chapter list have names."""
    # Keys go to the active window; with no window manager on this X server, a click in the reading
    # pane makes the reader's the active one, as a window manager would.
    pane = one(controls, "text", "章节内容").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(pane.x + pane.width // 2, pane.y + pane.height // 2, "b1c")
    if not run_loop_until(lambda: window.getState().contains(pyatspi.STATE_ACTIVE), TIMEOUT_S):
        fail("the reader's window never became active")
    press_keys(CONTROL_MASK, KEYSYM_S)
    print("\n按下 Ctrl+S")
    dialog = reader_window(("dialog", "file chooser"), lambda name: name == "下载全书")
    print(f"  出现 {dialog.getRoleName()} “{dialog.name}”")
    dialog_controls = list_controls(dialog)
    title_box = one(dialog_controls, "text", "书名")
    title = title_box.queryText().getText(0, -1)
    if not title:
        fail("the save dialog's 书名 box is empty")
    # Qt's own combo boxes hold a hidden list each, which shows only as their menu.
    unnamed = [c.getRoleName() for c in dialog_controls
               if c.getState().contains(pyatspi.STATE_FOCUSABLE) and c.getState().contains(pyatspi.STATE_SHOWING)
               and not c.name and c.getRoleName() != "list item"]
    if unnamed:
        fail(f"focusable controls of the save dialog without a name: {unnamed}")
    name_box = [c for c in dialog_controls if c.getRoleName() == "text" and c.name.startswith("文件名称")]
    if len(name_box) != 1:
        fail(f"the save dialog has {len(name_box)} file-name boxes")
    name_box[0].queryEditableText().setTextContents(f"{book_folder}/{title}.txt")
    save = [c for c in dialog_controls if c.getRoleName() == "push button" and c.name.startswith("保存")]
    if len(save) != 1:
        fail(f"the save dialog has {len(save)} save buttons")
    press(save[0])
    print(f"  书名 “{title}”，保存到 {book_folder}")

    progress = reader_window(("dialog", "window", "frame"), lambda name: name == f"下载全书 - 《{title}》")
    print(f"  出现 {progress.getRoleName()} “{progress.name}”")
    progress_controls = list_controls(progress)
    bar = one(progress_controls, "progress bar", "下载进度")
    one(progress_controls, "list", "未能下载的章节")
    one(progress_controls, "list", "内容可能不完整的章节")
    unnamed = [c.getRoleName() for c in progress_controls
               if c.getState().contains(pyatspi.STATE_FOCUSABLE) and not c.name and c.getRoleName() != "list item"]
    if unnamed:
        fail(f"focusable controls of the progress window without a name: {unnamed}")
    # The address band says that the book is downloading, and its line is a button that shows the window.
    line = [c for c, _ in walk(window) if c.getRoleName() == "push button" and c.name.startswith(f"正在下载 《{title}》")]
    if len(line) != 1:
        fail(f"{len(line)} lines in the reader's window say that the book is downloading")
    print(f"  听到地址栏：“{line[0].name}”")
    print(f"  下载进度：{bar.queryValue().currentValue:.0f}/{bar.queryValue().maximumValue:.0f}")
    cancel = one(progress_controls, "push button", "取消")
    if cancel.getState().contains(pyatspi.STATE_ENABLED):
        press(cancel)
        print("  按下 “取消”")
    press(one(progress_controls, "push button", "关闭"))
    if not run_loop_until(lambda: not progress.getState().contains(pyatspi.STATE_SHOWING), TIMEOUT_S):
        fail("the progress window still shows after 关闭")
    print("  按下 “关闭”")


def main():
    index_address = sys.argv[1]
    book_folder = sys.argv[2]
    reader = find_reader()
    window = reader[0]
    heard = []

    def on_event(event):
        try:
            heard.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
        except GLib.GError:
            pass  # from a control that went before it was asked about, as the file dialog's do

    def heard_event(kind, name, detail=None):
        return any(k == kind and n == name and detail in (None, d) for k, _, n, d in heard)

    # Before the listing, so that the reader has learnt of the listener by the time anything changes.
    pyatspi.Registry.registerEventListener(on_event, *EVENTS)

    print(f"应用程序 “{reader.name}”")
    controls = list_controls(window)
    for role, name in EXPECTED:
        one(controls, role, name)
    unnamed = [c.getRoleName() for c in controls if c.getState().contains(pyatspi.STATE_FOCUSABLE) and not c.name]
    if unnamed:
        fail(f"focusable controls without a name: {unnamed}")

    novel_tab = one(controls, "page tab", "小说列表")
    chapter_tab = one(controls, "page tab", "章节列表")
    if not selected(novel_tab) or selected(chapter_tab):
        fail("at start the novel-list tab must be the selected one")

    wait_for_port(index_address)
    entry = one(controls, "text", "小说目录页面地址")
    entry.queryEditableText().setTextContents(index_address)
    print(f"\n输入地址：{entry.queryText().getText(0, -1)}")
    press(one(controls, "push button", "阅读"))
    print("按下 “阅读”")
    status = one(controls, "label", "共计：小说16本")
    if not run_loop_until(lambda: any(k == NAME_CHANGED and n.startswith("共计：") and "文章" in n for k, _, n, _ in heard),
                          TIMEOUT_S):
        fail(f"no new status line was announced; heard {heard}")
    print(f"  听到状态栏：“{status.name}”")
    chapter_list = one(controls, "list", "章节列表")
    print(f"  章节列表现有 {chapter_list.childCount} 项")
    if chapter_list.childCount == 0:
        fail("the chapter list is empty after the open")
    if not heard_event(SELECTED, "章节列表", 1) or not selected(chapter_tab) or selected(novel_tab):
        fail(f"after 阅读 the chapter-list tab must be the selected one; heard {heard}")
    print("  听到 “章节列表” 标签已选中")

    first = chapter_list[0]
    press(first, "Toggle")
    print(f"选择章节 “{first.name}”")
    title = "本文章节内容标题：" + first.name
    if not run_loop_until(lambda: heard_event(NAME_CHANGED, title), TIMEOUT_S):
        fail(f"the title line did not announce the chapter; heard {heard}")
    print(f"  听到标题：“{title}”")
    if not heard_event(TEXT_INSERTED, "章节内容"):
        fail(f"the reading pane did not announce its new text; heard {heard}")
    pane = one(controls, "text", "章节内容").queryText()
    opening = " ".join(pane.getText(0, 40).split())
    print(f"  听到章节内容更新，共 {pane.characterCount} 字：“{opening}……”")

    check_download_windows(window, controls, book_folder)

    heard.clear()
    press(novel_tab)
    print("按下 “小说列表” 标签")
    if not run_loop_until(lambda: heard_event(SELECTED, "小说列表", 1), TIMEOUT_S):
        fail(f"the novel-list tab did not announce its selection; heard {heard}")
    if not selected(novel_tab) or selected(chapter_tab):
        fail("after its press the novel-list tab must be the selected one")
    print("  听到 “小说列表” 标签已选中")

    pyatspi.Registry.deregisterEventListener(on_event, *EVENTS)
    try:
        press(one(controls, "push button", "退出"))
    except GLib.GError:
        pass  # the reader ends at once, and may be gone before its answer is sent
    print("按下 “退出”")
    if not run_loop_until(lambda: not reader_apps(), TIMEOUT_S):
        fail("the reader is still there after its exit square was pressed")
    print("  阅读器已退出")


if __name__ == "__main__":
    try:
        main()
    except ProbeFailure as failure:
        print(f"AT-SPI probe failed: {failure}", file=sys.stderr)
        sys.exit(1)
