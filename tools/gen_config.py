#!/usr/bin/env python3
"""Turns the configuration in config/ into a header of compiled-in constants.

usage: gen_config.py build-settings.json app.json out/config.h

Every value the program uses from config/ becomes a constant here, so config/ stays the one
place to change them. Settings the program builds in code (windows, tray icon, plugin settings)
must stay empty in app.json; the generator refuses anything else rather than drop it silently.
"""
import json
import sys
from pathlib import Path

from permission_manifests import cxx_string


class ConfigError(Exception):
    pass


def cxx_bool(value: bool) -> str:
    return "true" if value else "false"


def field(obj: dict, key: str, kind, where: str):
    if key not in obj:
        raise ConfigError(f"{where}: missing key \"{key}\"")
    value = obj[key]
    kinds = kind if isinstance(kind, tuple) else (kind,)
    if not any(isinstance(value, k) if k is not None else value is None for k in kinds):
        raise ConfigError(f"{where}: \"{key}\" has the wrong type")
    return value


def text(obj, key, where):
    return field(obj, key, str, where)


def flag(obj, key, where):
    return field(obj, key, bool, where)


def optional_text(obj, key, where):
    return field(obj, key, (str, None), where)


def text_list(obj, key, where):
    values = field(obj, key, list, where)
    if not all(isinstance(v, str) for v in values):
        raise ConfigError(f"{where}: \"{key}\" must list texts only")
    return values


class Header:
    def __init__(self):
        self.lines = []

    def add(self, line: str = ""):
        self.lines.append(line)

    def string(self, name: str, value: str):
        self.add(f"inline constexpr std::string_view {name} = {cxx_string(value)};")

    def optional_string(self, name: str, value):
        init = "std::nullopt" if value is None else cxx_string(value)
        self.add(f"inline constexpr std::optional<std::string_view> {name} = {init};")

    def boolean(self, name: str, value: bool):
        self.add(f"inline constexpr bool {name} = {cxx_bool(value)};")

    def strings(self, name: str, values):
        items = ", ".join(cxx_string(v) for v in values)
        self.add(f"inline constexpr std::array<std::string_view, {len(values)}> {name}{{{items}}};")

    def string_pairs(self, name: str, pairs):
        items = ", ".join(f"std::pair{{std::string_view{{{cxx_string(k)}}}, "
                          f"std::string_view{{{cxx_string(v)}}}}}" for k, v in pairs)
        self.add(f"inline constexpr std::array<std::pair<std::string_view, std::string_view>, "
                 f"{len(pairs)}> {name}{{{{{items}}}}};")


BUILD_SETTINGS = {
    "service_site_address": "kServiceSiteAddress",
    "service_web_host": "kServiceWebHost",
    "service_domain": "kServiceDomain",
    "icon_cdn_host": "kIconCdnHost",
    "control_host": "kControlHost",
    "local_origin": "kLocalOrigin",
}

INSTALL_MODES = ("download_bootstrapper", "embed_bootstrapper", "offline_installer",
                 "fixed_runtime", "skip")


def require_empty(app: dict, key: str, empty):
    if key not in app:
        raise ConfigError(f"app.json: missing key \"{key}\"")
    if app[key] != empty:
        raise ConfigError(f"app.json: \"{key}\" must be {json.dumps(empty)}; "
                          "the program builds this setting in code")


def emit_build_settings(out: Header, settings: dict):
    out.add("namespace morvo::build_settings {")
    for key, name in BUILD_SETTINGS.items():
        out.string(name, text(settings, key, "build-settings.json"))
    out.add("}  // namespace morvo::build_settings")


def emit_app_config(out: Header, app: dict):
    where = "app.json"
    out.add("namespace morvo::app_config {")
    out.string("kProductName", text(app, "product_name", where))
    out.string("kVersion", text(app, "version", where))
    out.string("kIdentifier", text(app, "identifier", where))
    out.optional_string("kMainExecutableName", optional_text(app, "main_executable_name", where))
    out.string("kFrontendFolder", text(app, "frontend_folder", where))
    out.optional_string("kDevUrl", optional_text(app, "dev_url", where))
    out.boolean("kGlobalScriptApi", flag(app, "global_script_api", where))
    out.boolean("kMacosPrivateApi", flag(app, "macos_private_api", where))
    out.boolean("kLinuxWaylandOnly", flag(app, "linux_wayland_only", where))
    require_empty(app, "windows", [])
    require_empty(app, "tray_icon", None)
    require_empty(app, "plugin_settings", {})

    where = "app.json security"
    sec = field(app, "security", dict, "app.json")
    out.add()
    out.optional_string("kContentSecurityPolicy",
                        optional_text(sec, "content_security_policy", where))
    out.optional_string("kDevContentSecurityPolicy",
                        optional_text(sec, "dev_content_security_policy", where))
    out.boolean("kFreezePrototype", flag(sec, "freeze_prototype", where))
    out.boolean("kDangerousDisableAssetCspModification",
                flag(sec, "dangerous_disable_asset_csp_modification", where))
    asset_protocol = field(sec, "asset_protocol", dict, where)
    out.boolean("kAssetProtocolEnabled", flag(asset_protocol, "enabled", where + " asset_protocol"))
    out.strings("kAssetProtocolScope", text_list(asset_protocol, "scope", where + " asset_protocol"))
    pattern = text(sec, "pattern", where)
    if pattern not in ("brownfield", "isolation"):
        raise ConfigError(f"{where}: unknown pattern \"{pattern}\"")
    out.boolean("kIsolationPattern", pattern == "isolation")
    out.strings("kSecurityCapabilities", text_list(sec, "capabilities", where))
    headers = field(sec, "headers", (dict, None), where)
    if headers is not None and not all(isinstance(v, str) for v in headers.values()):
        raise ConfigError(f"{where}: header values must be texts")
    out.boolean("kHasSecurityHeaders", headers is not None)
    out.string_pairs("kSecurityHeaders", sorted((headers or {}).items()))

    where = "app.json bundle"
    bundle = field(app, "bundle", dict, "app.json")
    out.add()
    out.strings("kBundleIcons", text_list(bundle, "icons", where))
    win = field(bundle, "windows", dict, where)
    where += " windows"
    mode = text(win, "webview_install_mode", where)
    if mode not in INSTALL_MODES:
        raise ConfigError(f"{where}: unknown webview_install_mode \"{mode}\"")
    out.string("kWindowsWebviewInstallMode", mode)
    out.boolean("kWindowsWebviewInstallSilent", flag(win, "webview_install_silent", where))
    out.optional_string("kWindowsFixedRuntimePath", optional_text(win, "fixed_runtime_path", where))
    out.boolean("kWindowsAllowDowngrades", flag(win, "allow_downgrades", where))
    out.boolean("kWindowsTsp", flag(win, "tsp", where))
    out.optional_string("kWindowsCertificateThumbprint",
                        optional_text(win, "certificate_thumbprint", where))
    out.optional_string("kWindowsDigestAlgorithm", optional_text(win, "digest_algorithm", where))
    out.optional_string("kWindowsTimestampUrl", optional_text(win, "timestamp_url", where))

    where = "app.json package"
    pkg = field(app, "package", dict, "app.json")
    out.add()
    out.string("kAuthors", text(pkg, "authors", where))
    out.string("kDescription", text(pkg, "description", where))
    out.string("kPackageName", text(pkg, "package_name", where))
    out.add("}  // namespace morvo::app_config")


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    settings = json.loads(Path(sys.argv[1]).read_text(encoding="utf-8"))
    app = json.loads(Path(sys.argv[2]).read_text(encoding="utf-8"))
    out_path = Path(sys.argv[3])

    out = Header()
    out.add("// Generated by tools/gen_config.py from config/; do not edit.")
    out.add("#pragma once")
    out.add()
    out.add("#include <array>")
    out.add("#include <optional>")
    out.add("#include <string_view>")
    out.add("#include <utility>")
    out.add()
    try:
        emit_build_settings(out, settings)
        out.add()
        emit_app_config(out, app)
    except ConfigError as error:
        print(f"gen_config.py: {error}", file=sys.stderr)
        return 1
    out.add()

    out_path.parent.mkdir(parents=True, exist_ok=True)
    new = "\n".join(out.lines)
    if not out_path.exists() or out_path.read_text(encoding="utf-8") != new:
        out_path.write_text(new, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
