// Returns 0 without including or calling anything from another folder.
int midAlone() { return 0; }
