"""Starting the client (or another browser) in a per-test home, and watching it."""

import os
import pathlib
import signal
import subprocess
import time

from . import hostnames

REPO = hostnames.REPO
MINIBROWSER = pathlib.Path("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")


def client_binary():
    """The client under test: $MORVO_DESKTOP_BIN, else $BUILD_DIR/src/morvo-desktop, else ./build."""
    if os.environ.get("MORVO_DESKTOP_BIN"):
        return pathlib.Path(os.environ["MORVO_DESKTOP_BIN"])
    build_dir = pathlib.Path(os.environ.get("BUILD_DIR") or REPO / "build")
    return build_dir / "src" / "morvo-desktop"


class UserHome:
    """A private home with its own XDG folders and session bus, like a fresh user account.

    Every process started from one home shares its runtime folder and bus, as two starts of the
    program by the same user would.
    """

    def __init__(self, root, display_env, engine_cache=None):
        self.root = pathlib.Path(root)
        # GStreamer's plug-in registry and Mesa's shader cache cost a fresh home seconds at the
        # first start and say nothing about the program; homes may share them through this folder.
        self.engine_cache = pathlib.Path(engine_cache) if engine_cache else None
        self.home = self.root / "home"
        self.data = self.home / ".local" / "share"
        self.config = self.home / ".config"
        self.cache = self.home / ".cache"
        self.runtime = self.root / "runtime"
        self.desktop = self.home / "Desktop"
        self.downloads = self.home / "Downloads"
        self.tmp = self.root / "tmp"
        for folder in (self.data, self.config, self.cache, self.desktop, self.downloads, self.tmp):
            folder.mkdir(parents=True, exist_ok=True)
        self.runtime.mkdir(mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        (self.config / "user-dirs.dirs").write_text(
            f'XDG_DESKTOP_DIR="{self.desktop}"\nXDG_DOWNLOAD_DIR="{self.downloads}"\n'
        )
        self._display_env = dict(display_env)
        self._bus = None
        self.bus_address = None

    def start_bus(self):
        self._bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=1",
             f"--address=unix:path={self.runtime}/bus"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=self.env(with_bus=False),
        )
        self.bus_address = self._bus.stdout.readline().strip()
        if not self.bus_address:
            raise RuntimeError("dbus-daemon did not start")
        return self

    def stop(self):
        if self._bus and self._bus.poll() is None:
            self._bus.terminate()
            self._bus.wait(10)

    @property
    def app_data(self):
        """The client's per-user data folder, named by its identifier."""
        return self.data / "com.morvo.desktop"

    def env(self, with_bus=True):
        keep = ("PATH", "LANG", "LC_ALL", "TZ")
        env = {k: os.environ[k] for k in keep if k in os.environ}
        env.setdefault("LANG", "C.UTF-8")
        env.update(self._display_env)
        env.update(
            HOME=str(self.home),
            USER=os.environ.get("USER", "root"),
            XDG_DATA_HOME=str(self.data),
            XDG_CONFIG_HOME=str(self.config),
            XDG_CACHE_HOME=str(self.cache),
            XDG_RUNTIME_DIR=str(self.runtime),
            TMPDIR=str(self.tmp),
            GSETTINGS_BACKEND="memory",
            NO_AT_BRIDGE="1",
        )
        if self.engine_cache:
            env["GST_REGISTRY"] = str(self.engine_cache / "gstreamer-registry.bin")
            env["MESA_SHADER_CACHE_DIR"] = str(self.engine_cache / "mesa")
        if with_bus and self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env


class AppProcess:
    """One started program: its pid, its windows, its standard error and its end."""

    def __init__(self, argv, home, xsession, log_path, extra_env=None, cwd=None):
        self.argv = [str(a) for a in argv]
        self.home = home
        self.x = xsession
        self.log_path = pathlib.Path(log_path)
        self.log_path.parent.mkdir(parents=True, exist_ok=True)
        self._log = open(self.log_path, "wb")
        self.started_at = time.time()
        self.proc = subprocess.Popen(
            self.argv, env={**home.env(), **(extra_env or {})}, cwd=cwd or home.home,
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
            start_new_session=True,
        )
        self.pid = self.proc.pid

    def windows(self):
        return self.x.windows_of(self.pid)

    def wait_for_window(self, title=None, timeout=90):
        def probe():
            if self.proc.poll() is not None:
                raise AssertionError(f"{self.argv[0]} ended with {self.proc.returncode} before a window:\n"
                                     + self.output())
            for window in self.windows():
                if title is None or self.x.title(window) == title:
                    return window
            return None

        return self.x.wait_for(probe, timeout, what=f"window titled {title!r} of {self.argv[0]}")

    def wait_exit(self, timeout=60):
        """The exit code, once the process has ended (TimeoutError if it has not)."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"{self.argv[0]} still runs after {timeout} s") from None

    def running(self):
        return self.proc.poll() is None

    def output(self):
        """What the program wrote to standard output and standard error so far."""
        self._log.flush()
        return self.log_path.read_bytes().decode("utf-8", "replace")

    def stop(self):
        """Ends the program and whatever it started (web engine processes, scripts)."""
        if self.proc.poll() is None:
            _signal_group(self.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        _signal_group(self.pid, signal.SIGKILL)
        if self.proc.poll() is None:
            self.proc.wait(10)
        self._log.close()


def _signal_group(pgid, sig):
    try:
        os.killpg(pgid, sig)
    except (ProcessLookupError, PermissionError):
        pass

