"""End-to-end harness: a private network, a fake service over HTTPS, an X session and the client."""
