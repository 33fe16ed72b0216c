// Shared fixtures for tests; filled as the headless host lands.
