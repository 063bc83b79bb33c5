"""The host names that the private network resolves to the fake service.

The service's and the icon network's hosts are read from the build settings, so the network follows
the build. Names that only tests use (further subdomains, a foreign site) are listed here.
"""

import json
import pathlib

REPO = pathlib.Path(__file__).resolve().parents[3]
_SETTINGS = REPO / "config" / "build-settings.json"


def _settings():
    try:
        return json.loads(_SETTINGS.read_text(encoding="utf-8"))
    except (OSError, ValueError):
        return {}


_s = _settings()

SERVICE_HOST = _s.get("service_web_host", "www.morvopdf.com")
SERVICE_DOMAIN = _s.get("service_domain", "morvopdf.com")
ICON_CDN_HOST = _s.get("icon_cdn_host", "code.iconify.design")
SERVICE_ORIGIN = f"https://{SERVICE_HOST}"

# Subdomains of the service for pop-ups and frames, and a site that is not the service's.
SUBDOMAIN_HOSTS = tuple(f"{label}.{SERVICE_DOMAIN}" for label in ("a", "b", "deep.a"))
FOREIGN_HOST = "www.elsewhere.example"
# Ends like the service's domain without being under it.
LOOKALIKE_HOST = f"{SERVICE_DOMAIN}.elsewhere.example"

ALL_HOSTS = tuple(
    dict.fromkeys((SERVICE_HOST, SERVICE_DOMAIN, *SUBDOMAIN_HOSTS, ICON_CDN_HOST, FOREIGN_HOST, LOOKALIKE_HOST))
)


def hosts_file_text(address="127.0.0.1"):
    lines = ["127.0.0.1\tlocalhost", "::1\tlocalhost ip6-localhost ip6-loopback"]
    lines += [f"{address}\t{name}" for name in ALL_HOSTS]
    return "\n".join(lines) + "\n"
