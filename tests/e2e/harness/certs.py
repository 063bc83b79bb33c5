"""A throw-away certificate authority and one server certificate for every test host.

Made with the openssl command at test time; nothing here is ever trusted outside the private mount
namespace, where the CA is appended to the system bundle.
"""

import pathlib
import subprocess

SYSTEM_BUNDLE = pathlib.Path("/etc/ssl/certs/ca-certificates.crt")


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_test_pki(folder, hostnames):
    """Writes ca.pem, server.pem and server.key into folder; returns their paths as a dict."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl(
        "req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "3",
        "-subj", "/O=MorvoPDF end-to-end tests/CN=Throw-away test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign",
        cwd=folder,
    )
    _openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", f"/CN={hostnames[0]}", cwd=folder)
    san = ",".join(f"DNS:{name}" for name in hostnames)
    (folder / "server.ext").write_text(
        f"subjectAltName={san}\n"
        "basicConstraints=critical,CA:FALSE\n"
        "keyUsage=critical,digitalSignature\n"
        "extendedKeyUsage=serverAuth\n"
    )
    _openssl(
        "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-days", "3", "-out", "server.pem", "-extfile", "server.ext",
        cwd=folder,
    )
    return {"ca": folder / "ca.pem", "cert": folder / "server.pem", "key": folder / "server.key"}


def write_trust_bundle(path, ca_pem):
    """The system's CA bundle with the test CA appended."""
    system = SYSTEM_BUNDLE.read_bytes() if SYSTEM_BUNDLE.exists() else b""
    if system and not system.endswith(b"\n"):
        system += b"\n"
    pathlib.Path(path).write_bytes(system + pathlib.Path(ca_pem).read_bytes())
