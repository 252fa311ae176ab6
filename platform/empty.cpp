// Placeholder translation unit for a stand-in that has no sources yet.
