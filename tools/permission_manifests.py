"""The framework's permission manifests, read from pane/data/core_permissions.json.

The data file maps each group key ("core", "core:app", ...) to
    {"commands": [command names], "default": [default-set entries, in their stored order]}.
Every command c of a group yields two permissions: "allow-" + c' allowing c and "deny-" + c'
denying c, where c' is c with underscores turned into hyphens. A default-set entry is the
identifier of a permission of the same group, or, in the "core" group, "core:<group>:default".

Used by gen_permissions.py (the compiled-in tables) and resolve_capability.py (the capability),
so both read the same rule.
"""
import json
import re
from dataclasses import dataclass, field
from pathlib import Path

COMMAND_NAME = re.compile(r"[a-z][a-z0-9_]*\Z")
GROUP_KEY = re.compile(r"core(:[a-z][a-z0-9_-]*)?\Z")


class ManifestError(Exception):
    pass


@dataclass
class Permission:
    identifier: str
    allowed: list = field(default_factory=list)
    denied: list = field(default_factory=list)


@dataclass
class Manifest:
    key: str
    commands: list
    default_set: list
    # Ordered byte-wise by identifier, as the framework's map holds them.
    permissions: list


def byte_order(text: str) -> bytes:
    return text.encode("utf-8")


def permissions_of(commands) -> list:
    made = []
    for command in commands:
        spelled = command.replace("_", "-")
        made.append(Permission("allow-" + spelled, allowed=[command]))
        made.append(Permission("deny-" + spelled, denied=[command]))
    return sorted(made, key=lambda p: byte_order(p.identifier))


def load(path: Path) -> dict:
    """Group key -> Manifest, in byte-wise key order; raises ManifestError on a bad file."""
    raw = json.loads(Path(path).read_text(encoding="utf-8"))
    if not isinstance(raw, dict):
        raise ManifestError(f"{path}: expected an object of groups")
    manifests = {}
    for key in sorted(raw, key=byte_order):
        where = f"{path}: group \"{key}\""
        if not GROUP_KEY.match(key):
            raise ManifestError(f"{where}: not a group key")
        entry = raw[key]
        if not isinstance(entry, dict) or set(entry) != {"commands", "default"}:
            raise ManifestError(f"{where}: expected exactly \"commands\" and \"default\"")
        commands, default_set = entry["commands"], entry["default"]
        for name in commands:
            if not isinstance(name, str) or not COMMAND_NAME.match(name):
                raise ManifestError(f"{where}: bad command name {name!r}")
        if len(set(commands)) != len(commands):
            raise ManifestError(f"{where}: a command is listed twice")
        if not all(isinstance(e, str) for e in default_set):
            raise ManifestError(f"{where}: default-set entries must be texts")
        if len(set(default_set)) != len(default_set):
            raise ManifestError(f"{where}: a default-set entry is listed twice")
        manifests[key] = Manifest(key, list(commands), list(default_set), permissions_of(commands))
    for manifest in manifests.values():
        identifiers = {p.identifier for p in manifest.permissions}
        for entry in manifest.default_set:
            if entry in identifiers:
                continue
            if manifest.key == "core" and entry.endswith(":default") and entry[:-8] in manifests:
                continue
            raise ManifestError(f"{path}: \"{manifest.key}\" default set names unknown {entry!r}")
    return manifests


def resolve(manifests: dict, reference: str):
    """The (group key, command) pairs that a permission reference allows and denies.

    A reference is "<group>:default" (the group's default set, entries resolved in turn) or
    "<group>:<permission identifier>"; "core:default" names the "core" group's default set.
    """
    allowed, denied = [], []

    def visit(ref: str, trail: tuple):
        if ref in trail:
            raise ManifestError(f"permission {ref!r} names itself through {' -> '.join(trail)}")
        group, _, name = ref.rpartition(":")
        if group not in manifests:
            raise ManifestError(f"permission {ref!r}: no group \"{group}\"")
        manifest = manifests[group]
        if name == "default":
            for entry in manifest.default_set:
                visit(entry if ":" in entry else f"{group}:{entry}", trail + (ref,))
            return
        for permission in manifest.permissions:
            if permission.identifier == name:
                allowed.extend((group, c) for c in permission.allowed)
                denied.extend((group, c) for c in permission.denied)
                return
        raise ManifestError(f"permission {ref!r}: \"{group}\" has no permission \"{name}\"")

    visit(reference, ())
    return allowed, denied


def cxx_string(text: str) -> str:
    out = []
    for b in text.encode("utf-8"):
        if 0x20 <= b < 0x7F and chr(b) not in '"\\?':
            out.append(chr(b))
        else:
            out.append(f'\\x{b:02x}""')
    return '"' + "".join(out) + '"'
