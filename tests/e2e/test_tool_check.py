"""The run refuses to start without the programs it calls, naming their Debian packages, and makes
the mount points a minimal system lacks."""

import os
import pathlib
import subprocess
import sys

from harness import netns, tools

NETNS = pathlib.Path(netns.__file__)


def _path_with(folder, programs):
    """A PATH folder holding stand-ins for programs only."""
    folder.mkdir()
    for name in programs:
        stub = folder / name
        stub.write_text("#!/bin/sh\nexit 0\n")
        stub.chmod(0o755)
    return str(folder)


def test_missing_programs_are_named_with_their_packages(tmp_path, monkeypatch):
    absent = {"desktop-file-validate", "xprop", "openssl"}
    monkeypatch.setenv("PATH", _path_with(tmp_path / "bin", set(tools.PROGRAMS) - absent))
    message = tools.problem()
    for name in absent:
        assert f"{name} ({tools.PROGRAMS[name]})" in message
    assert "desktop-file-utils openssl x11-utils" in message
    assert "xdotool" not in message


def test_nothing_missing_is_no_problem(tmp_path, monkeypatch):
    monkeypatch.setenv("PATH", _path_with(tmp_path / "bin", tools.PROGRAMS))
    assert tools.problem() is None


def test_entering_the_namespace_stops_before_the_command(tmp_path):
    """netns.py, as scripts/e2e.sh starts it, fails naming the package instead of running pytest."""
    ran = tmp_path / "ran"
    bin_dir = _path_with(tmp_path / "bin", set(tools.PROGRAMS) - {"desktop-file-validate"})
    env = {**os.environ, "PATH": bin_dir, netns.MARKER: ""}
    result = subprocess.run([sys.executable, str(NETNS), "--", "/bin/touch", str(ran)],
                            env=env, capture_output=True, text=True, timeout=60)
    assert result.returncode != 0
    assert "desktop-file-validate (desktop-file-utils)" in result.stderr
    assert not ran.exists()


def test_missing_mount_points_are_made_and_removed_again(tmp_path):
    present = tmp_path / "present"
    present.write_text("kept")
    target = tmp_path / "etc" / "ssl" / "bundle.crt"
    made = []
    netns._mount_point(present, made)
    netns._mount_point(target, made)
    assert target.is_file()
    assert made == [tmp_path / "etc", tmp_path / "etc" / "ssl", target]
    netns._unmake(made)
    assert sorted(tmp_path.iterdir()) == [present]
    assert present.read_text() == "kept"
