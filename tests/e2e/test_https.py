"""The installer over https: fetched from a server the machine trusts, and nothing taken
from one whose certificate chains to no trusted root or that sends the request back to
plain http; the built-in address is then tried, as after any failed attempt."""

import unittest

from install_scenario import INSTALLER_PATH, InstallPath, skinned_config

from harness import signed_installer


class HttpsInstaller(InstallPath):
    def configure_installer_at(self, url):
        self.serve_config(general=skinned_config(self.server).replace(self.server.url(INSTALLER_PATH), url))

    def built_in_requests(self):
        return [r["host"] for r in self.server.requests(INSTALLER_PATH) if r["host"] == "update.example.com"]

    def test_a_configured_https_address_is_fetched(self):
        secure = self.https_server()
        secure.route(INSTALLER_PATH, file=str(signed_installer("publisher")))
        self.configure_installer_at(secure.url(INSTALLER_PATH))
        self.assertEqual(self.run_to_end(), 0)
        self.assert_installed_and_handed_off()
        self.assertEqual(len(secure.requests(INSTALLER_PATH)), 1)
        self.assertEqual(self.built_in_requests(), [])
        self.assertNotIn("Download dazarad.exe failed", self.log_lines())

    def test_a_certificate_that_chains_to_no_trusted_root_yields_nothing(self):
        untrusted = self.https_server(trusted=False)
        untrusted.route(INSTALLER_PATH, file=str(signed_installer("publisher")))
        self.configure_installer_at(untrusted.url(INSTALLER_PATH))
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(untrusted.requests(), [], "no request goes past the refused handshake")
        self.assertEqual(self.built_in_requests(), ["update.example.com"])
        self.assert_installed_and_handed_off()

    def test_a_redirect_from_https_to_plain_http_is_not_followed(self):
        secure = self.https_server()
        plain = self.server.url("/plain/dazarad.exe")
        secure.route(INSTALLER_PATH, status=302, headers={"Location": plain})
        self.server.route("/plain/dazarad.exe", file=str(signed_installer("publisher")))
        self.configure_installer_at(secure.url(INSTALLER_PATH))
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(len(secure.requests(INSTALLER_PATH)), 1)
        self.assertEqual(self.server.requests("/plain/dazarad.exe"), [])
        self.assertEqual(self.built_in_requests(), ["update.example.com"])
        self.assert_installed_and_handed_off()

    def test_a_redirect_from_http_to_https_is_followed(self):
        secure = self.https_server()
        secure.route(INSTALLER_PATH, file=str(signed_installer("publisher")))
        self.server.route("/old/dazarad.exe", status=301, headers={"Location": secure.url(INSTALLER_PATH)})
        self.configure_installer_at(self.server.url("/old/dazarad.exe"))
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(len(secure.requests(INSTALLER_PATH)), 1)
        self.assertEqual(self.built_in_requests(), [])
        self.assert_installed_and_handed_off()


if __name__ == "__main__":
    unittest.main()
