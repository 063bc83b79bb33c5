"""The build-time capability resolver and manifest loader refuse bad input instead of guessing."""
import json
import os
import tempfile
import unittest
from pathlib import Path

import permission_manifests
import resolve_capability

SOURCE = Path(os.environ.get("MORVO_SOURCE_DIR", Path(__file__).resolve().parents[3]))
MANIFESTS = SOURCE / "pane" / "data" / "core_permissions.json"


class ResolveTest(unittest.TestCase):
    def setUp(self):
        self.manifests = permission_manifests.load(MANIFESTS)

    def test_window_permissions_resolve_to_their_commands(self):
        keys = resolve_capability.command_keys(
            self.manifests, ["core:window:allow-close", "core:event:default"])
        self.assertEqual(keys, ["plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen",
                                "plugin:event|unlisten", "plugin:window|close"])

    def test_unknown_references_are_refused(self):
        for reference in ["core:window:allow-fly", "core:nothing:default", "default", "core:window"]:
            with self.subTest(reference=reference), self.assertRaises(
                    permission_manifests.ManifestError):
                resolve_capability.command_keys(self.manifests, [reference])

    def test_denials_are_refused(self):
        with self.assertRaises(resolve_capability.CapabilityError):
            resolve_capability.command_keys(self.manifests, ["core:window:deny-close"])

    def test_placeholders_come_from_the_build_settings(self):
        settings = {"service_domain": "example.com"}
        self.assertEqual(resolve_capability.fill("https://*.${service_domain}", settings),
                         "https://*.example.com")
        for text in ["https://${service_web_host}", "https://${service_domain"]:
            with self.subTest(text=text), self.assertRaises(resolve_capability.CapabilityError):
                resolve_capability.fill(text, settings)


class LoadTest(unittest.TestCase):
    def load(self, groups):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "m.json"
            path.write_text(json.dumps(groups), encoding="utf-8")
            return permission_manifests.load(path)

    def test_permission_rule_and_order(self):
        manifests = self.load({"core:g": {"commands": ["b_c", "a"], "default": ["allow-b-c"]}})
        ids = [p.identifier for p in manifests["core:g"].permissions]
        self.assertEqual(ids, ["allow-a", "allow-b-c", "deny-a", "deny-b-c"])

    def test_bad_manifests_are_refused(self):
        for groups in [
            {"core:g": {"commands": ["a"], "default": ["allow-b"]}},
            {"core:g": {"commands": ["a", "a"], "default": []}},
            {"core:g": {"commands": ["A-b"], "default": []}},
            {"core:g": {"commands": [], "default": [], "extra": 1}},
            {"core": {"commands": [], "default": ["core:missing:default"]}},
        ]:
            with self.subTest(groups=groups), self.assertRaises(permission_manifests.ManifestError):
                self.load(groups)


if __name__ == "__main__":
    unittest.main()
