"""Services of the local cloud simulator, one module per remote service."""
