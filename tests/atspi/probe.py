"""Walks the running reader through AT-SPI as a screen reader meets it.

Lists every control with its role and name and checks that each control the keyboard reaches is named;
types a novel's index address into the address entry, presses 阅读, picks the first chapter and presses
the novel-list tab through their actions, hearing the status line, the tabs, the title line and the
reading pane announce their changes; then presses the exit square.

    probe.py INDEX_ADDRESS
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

    def check():
        if condition() or time.monotonic() > end:
            loop.quit()
            return False
        return True

    GLib.timeout_add(20, check)
    loop.run()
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
    for child in node:
        if child is not None:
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
        # The list rows are the catalogue's titles; one line for each list says how many it holds.
        if node.getRoleName() == "list item":
            continue
        line = describe(node, depth)
        if node.getRoleName() == "list":
            line += f" ({node.childCount} 项)"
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


def main():
    index_address = sys.argv[1]
    reader = find_reader()
    window = reader[0]
    heard = []

    def on_event(event):
        heard.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))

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
