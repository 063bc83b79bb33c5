"""At each first start the client makes sure the user's desktop has a launcher for it, made by a
process that the start does not wait for: a desktop folder that cannot take it costs nothing."""

import shutil
import stat
import subprocess
import time

import pytest

ENTRY = "MorvoPDF.desktop"


def entry_fields(text):
    """The keys of the [Desktop Entry] group, their values unescaped."""
    lines = text.splitlines()
    assert lines[0] == "[Desktop Entry]"
    fields = {}
    for line in lines[1:]:
        if not line or line.startswith("#"):
            continue
        assert not line.startswith("["), "one group only"
        key, _, value = line.partition("=")
        assert key not in fields, f"{key} twice"
        fields[key] = value
    return fields


def unescape_string(value):
    out, chars = [], iter(value)
    for c in chars:
        if c == "\\":
            c = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(next(chars), None)
            assert c is not None, f"unknown escape in {value!r}"
        out.append(c)
    return "".join(out)


def exec_argv(value):
    """Exec's arguments as a launcher reads them: first the string escapes, then the quoting of
    the desktop entry format (in double quotes, a backslash escapes ", `, $ and \\), and "%%"
    stands for "%"."""
    text, words, word, quoted, i = unescape_string(value), [], None, False, 0
    while i < len(text):
        c = text[i]
        if quoted and c == "\\":
            assert text[i + 1] in '"`$\\', f"a backslash before {text[i + 1]!r} in a quoted argument"
            word += text[i + 1]
            i += 1
        elif c == '"':
            quoted = not quoted
            word = word or ""
        elif c == " " and not quoted:
            if word is not None:
                words.append(word)
            word = None
        else:
            assert quoted or c not in '\\"`$', f"{c!r} outside quotes"
            word = (word or "") + c
        i += 1
    assert not quoted, "an unclosed quote"
    if word is not None:
        words.append(word)
    return [w.replace("%%", "%") for w in words]


def wait_for_entry(path, timeout=30):
    deadline = time.monotonic() + timeout
    while not path.exists():
        assert time.monotonic() < deadline, f"no {path.name} within {timeout} s"
        time.sleep(0.1)
    time.sleep(0.3)  # the entry is moved into place whole; this only lets the writer finish
    return path


@pytest.fixture
def program(request, client_binary, tmp_path):
    """The program to start: the build's, or a copy of it in a folder with an awkward name."""
    if request.param == "build":
        return client_binary.resolve()
    folder = tmp_path / request.param
    folder.mkdir(parents=True)
    copy = folder / "morvo-desktop"
    shutil.copy2(client_binary, copy)
    return copy.resolve()


@pytest.mark.parametrize("program", ["build", "Morvo's PDF $HOME `x` \"q\" 100%"], indirect=True,
                         ids=["build-folder", "awkward-folder"])
def test_the_first_start_puts_a_launcher_on_the_desktop(service, launch, home, xsession, program):
    client = launch([program])
    main = client.wait_for_window()
    entry = wait_for_entry(home.desktop / ENTRY)

    fields = entry_fields(entry.read_text(encoding="utf-8"))
    assert fields["Type"] == "Application"
    assert fields["Name"] == "MorvoPDF"
    assert fields["Comment"] == "MorvoPDF - 在线PDF转换与处理工具"
    if "%" in str(program):
        # GIO would look for a file named with "%%": the path reaches the shell as an argument.
        assert exec_argv(fields["Exec"]) == ["/bin/sh", "-c", 'exec "$0"', str(program)]
    else:
        assert fields["Exec"].startswith('"'), "the program path is quoted"
        assert exec_argv(fields["Exec"]) == [str(program)]
    assert unescape_string(fields["Path"]) == str(program.parent)
    assert entry.stat().st_mode & stat.S_IXUSR, "the launcher is executable"
    validation = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True)
    assert validation.returncode == 0 and "error:" not in validation.stdout, validation.stdout
    assert sorted(p.name for p in home.desktop.iterdir()) == [ENTRY], "no temporary file is left"

    # The launcher works: started through GIO, the program shows its window again.
    xsession.close_window(main)
    assert client.wait_exit(60) == 0
    via_gio = launch(["gio", "launch", str(entry)])
    xsession.wait_for(lambda: next((w for w in xsession.client_windows() if xsession.title(w) == "MorvoPDF"),
                                   None), 90, what="the window of the program started through GIO")
    assert via_gio.wait_exit(30) == 0


def test_a_launcher_already_there_is_kept_and_a_removed_one_comes_back(service, launch_client, home, xsession,
                                                                        client_binary):
    mine = home.desktop / ENTRY
    mine.write_text("[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/true\n")
    first = launch_client()
    main = first.wait_for_window()
    service.wait_for_report("load")
    time.sleep(2.0)  # time for a launcher that the start would wrongly write
    assert mine.read_text() == "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/true\n"
    assert sorted(p.name for p in home.desktop.iterdir()) == [ENTRY]

    xsession.close_window(main)
    assert first.wait_exit(60) == 0
    mine.unlink()
    again = launch_client()
    again.wait_for_window()
    made = entry_fields(wait_for_entry(mine).read_text(encoding="utf-8"))
    assert exec_argv(made["Exec"]) == [str(client_binary.resolve())]


@pytest.fixture
def unusable_desktop(request, home):
    """The desktop folder made read-only (for root too, by a read-only mount), or absent."""
    if request.param == "missing":
        home.desktop.rmdir()
        yield
        return
    subprocess.run(["mount", "--bind", str(home.desktop), str(home.desktop)], check=True)
    subprocess.run(["mount", "-o", "remount,bind,ro", str(home.desktop)], check=True)
    try:
        yield
    finally:
        subprocess.run(["umount", str(home.desktop)], check=True)


@pytest.mark.parametrize("unusable_desktop", ["read-only", "missing"], indirect=True)
def test_a_desktop_that_cannot_take_the_launcher_does_not_hold_up_the_client(
        service, launch_client, home, unusable_desktop):
    client = launch_client()

    client.wait_for_window()
    service.wait_for_report("load")
    time.sleep(2.0)
    assert client.running()
    assert not (home.desktop / ENTRY).exists()
    if home.desktop.exists():
        assert list(home.desktop.iterdir()) == []
    # The client runs as ever: a second start hands over to it.
    assert launch_client().wait_exit(60) == 0
    assert client.running()
