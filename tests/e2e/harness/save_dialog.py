"""The client's save dialog, driven as a person would: found by its title, answered with the
keyboard. Typing a bare name saves into the folder the dialog shows, so where a file lands tells
where the dialog opened; a full path saves there.
"""

import os
import pathlib
import subprocess
import time

DIALOG_TITLE = "保存下载文件"


class SaveDialogs:
    def __init__(self, xsession, pid=None):
        self.x = xsession
        self.pid = pid

    def _search(self):
        result = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", f"^{DIALOG_TITLE}$"],
            env={**os.environ, "LC_ALL": "C.UTF-8", **self.x.env()}, capture_output=True, text=True,
        )
        return [int(w) for w in result.stdout.split()]

    def open_dialogs(self):
        """The dialogs on screen (of the client's process, when one was given), oldest first."""
        managed = self.x.client_windows()
        found = set(self._search())
        return [w for w in managed if w in found and (self.pid is None or self.x.pid_of(w) == self.pid)]

    def wait_open(self, timeout=90, besides=()):
        """The dialog that is open, waiting for one; `besides` are dialogs already answered."""
        def probe():
            fresh = [w for w in self.open_dialogs() if w not in besides]
            return fresh[0] if fresh else None

        window = self.x.wait_for(probe, timeout, what=f"save dialog {DIALOG_TITLE!r}")
        # The file list and the name field fill in a moment after the window maps.
        time.sleep(1.0)
        return window

    def wait_closed(self, window, timeout=30):
        self.x.wait_for(lambda: window not in self.open_dialogs(), timeout, what="save dialog to close")

    def assert_none_opens(self, within=3.0):
        deadline = time.monotonic() + within
        while time.monotonic() < deadline:
            assert self.open_dialogs() == [], "a save dialog opened"
            time.sleep(0.1)

    def _focus(self, window):
        self.x.xdotool("windowactivate", "--sync", window)
        self.x.wait_for(lambda: self.x.active_window() == window, 10, what="save dialog to take the focus")

    def accept(self, window):
        """Saves under the proposed name in the dialog's current folder."""
        self._focus(window)
        self.x.xdotool("key", "--clearmodifiers", "Return")

    def save_as(self, window, name):
        """Replaces the name field with `name` (a bare name or a full path) and saves."""
        self._focus(window)
        self.x.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.x.xdotool("type", "--delay", "15", str(name))
        time.sleep(0.3)
        self.x.xdotool("key", "--clearmodifiers", "Return")

    def cancel(self, window):
        self._focus(window)
        self.x.xdotool("key", "--clearmodifiers", "Escape")

    def confirm_question(self, dialog, known=(), timeout=30):
        """The question that the dialog asks before it replaces an existing file."""
        def probe():
            for window in self.x.client_windows():
                if window != dialog and window not in known and self.x.pid_of(window) == self.pid:
                    return window
            return None

        question = self.x.wait_for(probe, timeout, what="question whether to replace the file")
        time.sleep(0.5)
        return question

    def press(self, window, key):
        self._focus(window)
        self.x.xdotool("key", "--clearmodifiers", key)


def wait_for_file(path, content, timeout=30):
    """Waits until the file at path holds exactly content; returns what it holds at the end."""
    path = pathlib.Path(path)
    deadline = time.monotonic() + timeout
    while True:
        data = path.read_bytes() if path.is_file() else None
        if data == content or time.monotonic() > deadline:
            return data
        time.sleep(0.1)
