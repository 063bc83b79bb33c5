"""The external programs and Python modules the end-to-end tests use, each with its Debian package.

A missing one fails the run before the first test, naming the package to install; a test must
never pass or skip because a tool is absent.
"""

import importlib.util
import shutil

PROGRAMS = {
    "Xvfb": "xvfb",
    "openbox": "openbox",
    "xdotool": "xdotool",
    "wmctrl": "wmctrl",
    "xprop": "x11-utils",
    "xwininfo": "x11-utils",
    "import": "imagemagick",
    "convert": "imagemagick",
    "desktop-file-validate": "desktop-file-utils",
    "openssl": "openssl",
    "dbus-daemon": "dbus-daemon",
    "unshare": "util-linux",
    "mount": "mount",
    "umount": "mount",
    "ip": "iproute2",
}

MODULES = {
    "pytest": "python3-pytest",
    "pytest_timeout": "python3-pytest-timeout",
}


def missing():
    """{name: Debian package} of every program not on PATH and every module not importable."""
    absent = {name: package for name, package in PROGRAMS.items() if shutil.which(name) is None}
    absent.update({name: package for name, package in MODULES.items() if importlib.util.find_spec(name) is None})
    return absent


def problem():
    """The message naming what is missing, or None when everything is there."""
    absent = missing()
    if not absent:
        return None
    packages = sorted(set(absent.values()))
    names = ", ".join(f"{name} ({package})" for name, package in absent.items())
    return (f"the end-to-end tests need {names}: install the Debian package(s) {' '.join(packages)}"
            " (scripts/setup-deps.sh installs them)")
