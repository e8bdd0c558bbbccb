// Stands in for a folder of the platform layer that has no sources yet.
