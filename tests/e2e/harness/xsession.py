"""An X session for the tests: Xvfb with openbox, and the window queries the tests make.

Windows are read from the window manager's client list, so only managed top-level windows are
seen (no GTK helper windows). Properties come from xprop and xwininfo.
"""

import dataclasses
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import time

SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
_TOOL_ENV = {"LC_ALL": "C.UTF-8"}


@dataclasses.dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int


@dataclasses.dataclass(frozen=True)
class SizeHints:
    min_size: tuple | None
    max_size: tuple | None


def _parse_string_property(text):
    """The first quoted value of an xprop line, unescaped; "" for a property set empty (xprop
    then prints no value), None for one that is not set."""
    match = re.search(r'=\s*"((?:[^"\\]|\\.)*)"', text)
    if not match:
        return "" if text.rstrip().endswith(") =") else None
    raw = match.group(1)
    return re.sub(r"\\(.)", r"\1", raw)


def _parse_cardinals(text):
    """The numbers of an xprop line: "NAME(TYPE) = 1, 2" or "NAME(WINDOW): window id # 0x1, 0x2"."""
    match = re.match(r"[^(]*\([^)]*\)\s*[:=]\s*(?:window id #)?(.*)", text, re.S)
    if not match:
        return None
    return [int(v, 0) for v in re.findall(r"0x[0-9a-fA-F]+|\d+", match.group(1))]


class XSession:
    def __init__(self, artifacts_dir):
        self.artifacts_dir = pathlib.Path(artifacts_dir)
        self.display = None
        self._xvfb = None
        self._wm = None
        self._home = None

    # -- lifecycle

    def start(self, timeout=30):
        read_fd, write_fd = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
             "-nolisten", "tcp", "-noreset", "+extension", "RANDR"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        )
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self._home = tempfile.mkdtemp(prefix="morvo-e2e-wm-")
        wm_env = dict(self.env(), HOME=self._home, XDG_CONFIG_HOME=os.path.join(self._home, ".config"))
        self._wm = subprocess.Popen(
            ["openbox", "--sm-disable"], env=wm_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        deadline = time.monotonic() + timeout
        while "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in self._xprop("-root", "_NET_SUPPORTING_WM_CHECK"):
            if time.monotonic() > deadline or self._wm.poll() is not None:
                raise RuntimeError("openbox did not come up on " + self.display)
            time.sleep(0.05)
        return self

    def stop(self):
        for process in (self._wm, self._xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self._home:
            shutil.rmtree(self._home, ignore_errors=True)

    def env(self):
        return {"DISPLAY": self.display}

    # -- tools

    def _tool(self, *argv, check=False):
        result = subprocess.run(
            argv, env={**os.environ, **_TOOL_ENV, **self.env()}, capture_output=True, text=True, check=check
        )
        return result.stdout

    def _xprop(self, *args):
        return self._tool("xprop", *args)

    def prop(self, window, name):
        return self._xprop("-id", str(window), name).strip()

    # -- windows

    def client_windows(self):
        """Top-level windows that the window manager manages, in mapping order."""
        return _parse_cardinals(self._xprop("-root", "_NET_CLIENT_LIST")) or []

    def pid_of(self, window):
        values = _parse_cardinals(self.prop(window, "_NET_WM_PID"))
        return values[0] if values else None

    def title(self, window):
        return _parse_string_property(self.prop(window, "_NET_WM_NAME"))

    def windows_of(self, pid):
        return [w for w in self.client_windows() if self.pid_of(w) == pid]

    def windows_titled(self, title):
        return [w for w in self.client_windows() if self.title(w) == title]

    def geometry(self, window):
        """The inner area of the window in root coordinates."""
        text = self._tool("xwininfo", "-id", str(window))
        field = lambda label: int(re.search(rf"{label}:\s*(-?\d+)", text).group(1))  # noqa: E731
        return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def frame_extents(self, window):
        """(left, right, top, bottom) of the window manager's frame, None when unset."""
        values = _parse_cardinals(self.prop(window, "_NET_FRAME_EXTENTS"))
        return tuple(values) if values else None

    def motif_decorations(self, window):
        """The decorations field of _MOTIF_WM_HINTS, or None when the hint does not ask for any."""
        values = _parse_cardinals(self.prop(window, "_MOTIF_WM_HINTS"))
        if not values or len(values) < 3 or not values[0] & 2:
            return None
        return values[2]

    def states(self, window):
        """The _NET_WM_STATE atoms, without their prefix: {"MAXIMIZED_VERT", "HIDDEN", ...}."""
        text = self.prop(window, "_NET_WM_STATE")
        return set(re.findall(r"_NET_WM_STATE_([A-Z_]+)", text))

    def size_hints(self, window):
        text = self.prop(window, "WM_NORMAL_HINTS")

        def pair(label):
            match = re.search(rf"program specified {label} size:\s*(\d+) by (\d+)", text)
            return (int(match.group(1)), int(match.group(2))) if match else None

        return SizeHints(pair("minimum"), pair("maximum"))

    def active_window(self):
        values = _parse_cardinals(self._xprop("-root", "_NET_ACTIVE_WINDOW"))
        return values[0] if values else None

    def wait_for(self, probe, timeout=60, interval=0.1, what="condition"):
        """Polls probe() until it returns something true; returns that value."""
        deadline = time.monotonic() + timeout
        while True:
            value = probe()
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f"X session: no {what} within {timeout} s")
            time.sleep(interval)

    def wait_for_window(self, pid, title=None, timeout=60):
        def probe():
            for window in self.windows_of(pid):
                if title is None or self.title(window) == title:
                    return window
            return None

        return self.wait_for(probe, timeout, what=f"window of pid {pid} titled {title!r}")

    # -- actions

    def close_window(self, window):
        """Asks the window to close, as the window manager's close button does."""
        self._tool("wmctrl", "-i", "-c", hex(window), check=True)

    def xdotool(self, *args):
        return self._tool("xdotool", *map(str, args), check=True)

    def screenshot(self, name, settle=2.0):
        """Saves the whole screen under the artifacts folder as name.png.

        settle gives the web engine time to paint what the page reported it had done.
        """
        return self.screenshot_to(self.artifacts_dir / f"{re.sub(r'[^A-Za-z0-9_.-]+', '_', name)}.png", settle)

    def screenshot_to(self, path, settle=0.0):
        time.sleep(settle)
        path = pathlib.Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        self._tool("import", "-window", "root", str(path))
        return path


def eventually(probe, expected, timeout=15, interval=0.1):
    """probe()'s value once it equals expected, or its last value after timeout.

    For window properties that settle a moment after the window appears; assert on the result.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value == expected or time.monotonic() > deadline:
            return value
        time.sleep(interval)
